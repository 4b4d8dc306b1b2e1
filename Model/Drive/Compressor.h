// Single-file compression through the outside tools: a smaller copy of one
// file beside it as zip, zstd or (for tabular text) Parquet, its integrity
// test, and the lookup of the tools. Every operation blocks until its tools
// exit, so callers run it off the main thread; none throws or shows anything.
//
// The copy is written under a hidden work folder in the file's own folder and
// renamed into place only once the tool succeeded, never over an existing
// file: a name already taken (a "report.parquet" the user made) gives the copy
// the next free name instead, and a failed run leaves nothing behind.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace Compressor {

enum class Codec { zip, zstd, parquet };

// What the Glacier register stores in its `codec` column ("Zip", "Zstd",
// "Parquet · ZSTD"); part of the stored format.
QString rawValue(Codec codec);
std::optional<Codec> codecFromRaw(const QString& raw);

// Where the tools are looked for, and how long one tool run may take.
struct Toolbox {
    // Folders searched in order for `zstd` and `duckdb`.
    QStringList folders;
    // A tool still running after this long is killed and counts as failed.
    int timeoutMs = 60 * 60 * 1000;
    // Raised by whoever started the work: a tool still running is killed and
    // counts as failed. None: the tools run to their end.
    std::shared_ptr<const std::atomic_bool> stop = nullptr;

    // The application's own "bin" folder and its folder, then the absolute
    // folders of PATH, /usr/local/bin, /usr/bin and /bin (never the working folder).
    static Toolbox system();
};

// The first `folder/name` that is an executable file, folder by folder.
QString binary(const QStringList& names, const Toolbox& tools);

// The codec of a compression run: Parquet when duckdb is found, else zstd
// when zstd is found, else zip. Looked up afresh on every call.
Codec bestTabular(const Toolbox& tools);

// The codec for copies whose original goes to the Trash: only the lossless
// ones (zstd when found, else zip). Parquet rewrites the text (separators,
// quoting, inferred types), so it stays an explicit conversion that keeps
// the original.
Codec bestLossless(const Toolbox& tools);

// Whether the codec takes a file with that extension (Parquet only tabular text).
bool applies(Codec codec, const QString& ext);

// The name the copy of `source` gets: "report.csv.zip", "report.csv.zst",
// "report.parquet".
QString outputName(const QString& sourceName, Codec codec);

// Compresses the file into a copy beside it; the copy's path, or nothing.
// `writing`, when given, learns the path the tool is writing to as it starts
// (the progress reads that file's growing size).
std::optional<QString> compress(const QString& source, Codec codec, const Toolbox& tools,
                                const std::function<void(const QString& path)>& writing = {});

// Writes the original of `copy` to `destination`, which must not exist yet
// (nothing is ever replaced); the bytes go to a work file beside it first.
// Parquet comes back as comma-separated text with a header line.
bool decompress(const QString& copy, Codec codec, const QString& destination, const Toolbox& tools);

// The integrity test of a copy `compress` wrote: zstd -t, unzip -tqq, or
// reading the Parquet file back.
bool verify(const QString& copy, Codec codec, const Toolbox& tools);

// Runs `program` with `args` (no shell), output to the null device; true when
// it started and exited with status 0 within the time-out and before `stop`
// was raised.
bool run(const QString& program, const QStringList& args, int timeoutMs,
         const QString& workingFolder = QString(), const std::atomic_bool* stop = nullptr);

// Waits for a started process to end; false (the process killed) when it is
// still running after `timeoutMs` or once `stop` is raised.
bool waitOrStop(QProcess& process, int timeoutMs, const std::atomic_bool* stop);

} // namespace Compressor
