// The image-caption model's files as Korvane fetches them: one fixed revision
// of the model's repository on the hub, and each file's size and SHA-256, all
// kept here and never read from the hub. A branch that moves, or a listing
// that changes, cannot change what reaches the machine: a file that does not
// match is not put in place.
//
// The two files are the 8-bit language model and its 8-bit image projector,
// the pair the caption runtime loads (one "mmproj*.gguf" beside one other
// ".gguf").
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace CaptionModelFiles {

struct File {
    QString path;      // inside the repository, "/"-separated
    qint64 size = 0;   // bytes
    QByteArray sha256; // lower-case hex
    bool operator==(const File&) const = default;
};

// The commit of the model's repository the files are fetched from.
inline const QString revision = QStringLiteral("ccd7aae53bcb1997355c2f094959e72b3642ce17");

inline const QList<File>& files()
{
    static const QList<File> pinned = {
        {QStringLiteral("SmolVLM2-500M-Video-Instruct-Q8_0.gguf"), 436808704,
         QByteArrayLiteral("6f67b8036b2469fcd71728702720c6b51aebd759b78137a8120733b4d66438bc")},
        {QStringLiteral("mmproj-SmolVLM2-500M-Video-Instruct-Q8_0.gguf"), 108785184,
         QByteArrayLiteral("921dc7e259f308e5b027111fa185efcbf33db13f6e35749ddf7f5cdb60ef520b")},
    };
    return pinned;
}

} // namespace CaptionModelFiles
