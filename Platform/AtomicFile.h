// Replacing a file in one step: the new bytes go to a temporary file beside
// it (QSaveFile), which then takes the old file's name. A reader, or a crash
// part-way, sees the old file or the new one, never a mix; a file that is a
// link is written through to its target, and an existing file keeps its
// permissions.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QSaveFile;

namespace AtomicFile {

struct Options {
    // Readable and writable by the owner only (0600).
    bool ownerOnly = false;
    // Runs when every byte is in the temporary file, just before it takes the
    // file's place; returning false abandons the write (tests stand in a
    // failure or a crash here).
    std::function<bool(QSaveFile& pending)> beforeCommit;
};

// Writes `bytes` as the whole file at `path`; the reason when it could not
// (the file is then as it was).
std::optional<QString> write(const QString& path, const QByteArray& bytes, const Options& options = {});

} // namespace AtomicFile
