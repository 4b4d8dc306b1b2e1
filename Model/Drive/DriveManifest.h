// The recovery record a drive carries in ".korvane/manifest.json": every file
// move of a reorganise (so the previous layout can be put back exactly) and
// every cold archive written to the drive with the files inside it.
//
// The file is pretty-printed JSON with sorted keys, " : " between key and
// value, "/" written as "\/", dates as ISO 8601 UTC without fractions, and
// plain integers. Every key is required when reading; unknown keys are
// ignored. Saving is atomic, and a file that exists but cannot be read is
// moved aside ("manifest.json.unreadable-<time>") before a new one takes its
// place, so an earlier record is never silently dropped.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct DriveManifest {
    enum class State { clean, reorganized, glacierized };

    struct Move {
        QString fromRel;
        QString toRel;
        QString type;
        qint64 size = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };

    struct Entry {
        QString entryPath;
        QString origRel;
        qint64 size = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Archive {
        QString archiveRel;
        QString label;
        qint64 origBytes = 0;
        qint64 compBytes = 0;
        QList<Entry> entries;
        friend bool operator==(const Archive&, const Archive&) = default;
    };

    int version = 1;
    QString driveName;
    QDateTime createdAt;
    QDateTime updatedAt;
    State state = State::clean;
    QList<Move> reorg;
    QList<Archive> archives;

    friend bool operator==(const DriveManifest&, const DriveManifest&) = default;

    // A new record for the drive at `driveRoot`: named after its folder,
    // both dates `now`, clean, no moves, no archives.
    static DriveManifest fresh(const QString& driveRoot, const QDateTime& now);

    // Empties `reorg`; reorganized becomes clean (glacierized stays).
    void clearReorg(const QDateTime& now);
    // Removes the entries for `origRel` from the first archive named
    // `archiveRel` (and the archive once it is empty); nothing at all changes
    // when no archive has that name.
    void removeEntry(const QString& archiveRel, const QString& origRel, const QDateTime& now);

    QByteArray encode() const;
    static std::optional<DriveManifest> decode(const QByteArray& json);

    static QString stateName(State state);
};

namespace DriveManifestStore {

// "<driveRoot>/.korvane/manifest.json".
QString filePath(const QString& driveRoot);

// `path` relative to `driveRoot` ("Photos/a.jpg"); a path outside it stays whole.
QString relative(const QString& driveRoot, const QString& path);

enum class Status { missing, loaded, unreadable };

struct Loaded {
    DriveManifest manifest; // a fresh record unless `loaded`
    Status status = Status::missing;
};

// Reads the drive's record; never writes.
Loaded read(const QString& driveRoot, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The record, or a fresh one when the file is missing or unreadable.
DriveManifest load(const QString& driveRoot, const QDateTime& now = QDateTime::currentDateTimeUtc());

// Writes the record atomically (creating ".korvane" when needed). An existing
// file that does not decode is first moved aside under a free
// "manifest.json.unreadable-<yyyyMMdd-HHmmss>" name; when that fails nothing
// is written. False, with the reason in `error`, when the record was not saved.
// `overOwnSave`: the file there is one this caller saved itself (a run saving
// again and again under the drive's claim), so it is not read back first.
bool save(const DriveManifest& manifest, const QString& driveRoot, QString* error = nullptr,
          const QDateTime& now = QDateTime::currentDateTimeUtc(), bool overOwnSave = false);

} // namespace DriveManifestStore
