// Cloud storage as folders: drives rclone (the connections it keeps in its
// own configuration file, which the screens call connections) and mounts a
// connection through FUSE (`rclone mount`) into "~/Korvane Drives/<name>".
// Holds the catalogue of the providers the add-connection form offers.
//
// Stateless. Every operation that runs a child blocks its caller until the
// child ends or its time-out passes (then the child is killed), so callers
// run them off the main thread. The long-lived `rclone mount` child belongs
// to CloudState; this file only builds its arguments.
//
// Secrets never reach a command line: the values of a connection's secret
// fields go to rclone through its standard input (to be obscured) and into
// its owner-only configuration file, never as arguments, and nothing here
// logs them.
#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "Platform/MountTable.h"

#include <atomic>
#include <memory>
#include <optional>

namespace CloudMount {

struct Field {
    QString key;         // the rclone parameter
    QString label;
    bool secret = false; // masked in the form, never on a command line
    QString placeholder;
    bool operator==(const Field&) const = default;
};

struct Provider {
    QString type;   // the rclone backend; the identity
    QString name;   // "Google Drive"
    QString symbol; // icon name
    bool oauth = false; // connects by browser sign-in (no fields)
    QList<Field> fields;
    bool operator==(const Provider&) const = default;
};

struct Remote {
    QString name;
    QString type;
    bool operator==(const Remote&) const = default;
};

struct SharedDrive {
    QString id;
    QString name;
    bool operator==(const SharedDrive&) const = default;
};

// The eleven providers, in the form's order.
const QList<Provider>& providers();
std::optional<Provider> provider(const QString& type);

// Where rclone is: $KORVANE_RCLONE when it names an executable (tests and
// packagers), "<data folder>/bin/rclone", then /usr/local/bin, /usr/bin and
// /bin. Looked up afresh on every call.
std::optional<QString> rclonePath();
// "<data folder>/bin" (not created here).
QString appSupportBin();
// "~/Korvane Drives" and "~/Korvane Drives/<name>".
QString drivesFolder();
QString connectionFolder(const QString& name);
// The connection's own rclone cache ("<cache folder>/rclone/<name>"): the
// files written through the mount wait there until they are uploaded.
QString connectionCache(const QString& name);

// A name that may become a folder and an argument: ASCII letters, digits,
// "_" and "-", not starting with "-" (so never "." or "..").
bool isValidName(const QString& name);

// How long the short rclone commands may take.
inline constexpr int commandTimeoutMs = 30'000;

struct RunResult {
    bool ok = false;       // started, ended by itself, exit status 0
    bool timedOut = false; // killed after its time-out (or cancelled)
    QString output;        // standard output and error together (UTF-8)
};
// Runs a program with `arguments`; `environment` adds to (or replaces
// entries of) the inherited environment; `input` goes to its standard input.
// A missing program gives failure with the text "tool not found". A child
// still running after `timeoutMs` (none when 0 or less) or once `cancel` is
// set is killed.
RunResult runStatus(const QString& program, const QStringList& arguments,
                    const QMap<QString, QString>& environment = {}, int timeoutMs = commandTimeoutMs,
                    const QByteArray& input = {}, std::shared_ptr<std::atomic_bool> cancel = {});
// Standard output only; nothing on failure.
std::optional<QString> runOut(const QString& program, const QStringList& arguments,
                              int timeoutMs = commandTimeoutMs);

// The configured connections, in rclone's order ("listremotes --long").
QList<Remote> listRemotes();
// The lines of "listremotes --long": "name: type"; names outside
// [A-Za-z0-9_.+-] and lines without a name are skipped.
QList<Remote> parseRemotes(const QString& listing);
// rclone's configuration file ("config file"); nothing without rclone.
std::optional<QString> configFile();
// Adds `entries` (key, value as stored) to the section [name] of the
// configuration file at `configPath`, replacing earlier values of the same
// keys; the file stays owner-only. An error text, or nothing on success.
std::optional<QString> writeSection(const QString& configPath, const QString& name,
                                    const QList<std::pair<QString, QString>>& entries);
// Creates a connection with fields; an error text, or nothing on success.
std::optional<QString> createRemote(const QString& name, const QString& type, const QMap<QString, QString>& params);
// Creates a connection by browser sign-in (rclone opens the browser and
// waits for the user; no time-out, but `cancel` ends it).
std::optional<QString> createOAuthRemote(const QString& name, const QString& type,
                                         std::shared_ptr<std::atomic_bool> cancel = {});
// Removes a connection from rclone's configuration; false when rclone refused.
bool deleteRemote(const QString& name);
std::optional<QString> remoteType(const QString& name);
// The first "type = x" line of "config show".
std::optional<QString> parseRemoteType(const QString& show);
QList<SharedDrive> sharedDrives(const QString& name);
// A JSON array of {id, name} objects; anything else gives nothing.
QList<SharedDrive> parseSharedDrives(const QByteArray& json);
// A value of an rclone connection string ("remote,key=value:"), quoted with
// `quote` (' or "), in which that quote is doubled: no ",", ":" or quote in
// it ends the value.
QString quotedConfigValue(const QString& value, QChar quote);
// An entry of a space-separated list of rclone's configuration (read with CSV
// rules): as it is, or in double quotes with each double quote doubled when it
// holds a space, a double quote, a tab or a line break.
QString spaceListEntry(const QString& entry);
// The combined Google Drive view of a connection: My Drive, Shared with me
// and each shared drive under a label of its own.
QString combineSource(const QString& name, const QList<SharedDrive>& drives);
// What to mount for a connection (Google Drive: My Drive, Shared with me and
// every shared drive combined).
QString mountSource(const QString& name);
QString sanitizeUpstreamName(const QString& name);
// The arguments of the `rclone mount` child for a connection.
QStringList mountArgs(const QString& name);
// Reads the top folder of `source` (a connection as `mountSource` gives it)
// once, as a new mount first would: some backends (WebDAV, S3, …) mount
// without reaching their server, and only then fail every read. None when
// it answered; otherwise why not in rclone's own words (empty when rclone
// gave none or did not end within `timeoutMs`).
std::optional<QString> unreachable(const QString& source, int timeoutMs);
// The reason in the last line of rclone's output: the line without its
// time stamp, and from "last error was: " on only what follows it.
QString rcloneReason(const QString& output);

// The connection's folder is a mount point (/proc/self/mountinfo). Never
// for a name isValidName refuses.
bool isMounted(const QString& name);
bool isMountedIn(const QList<MountTable::Mount>& mounts, const QString& name);
// Files written through the connection's mount still wait for upload.
bool hasPendingUploads(const QString& name);

enum class UnmountResult { unmounted, notMounted, busy, failed };
// Unmounts the connection's folder: gracefully (`fusermount3 -u`); with
// `force`, lazily when the graceful way found it busy. Removes the folder
// when it is left empty.
UnmountResult unmount(const QString& name, bool force = false);

// FUSE can be used here: /dev/fuse and fusermount3.
bool fuseAvailable();

} // namespace CloudMount

Q_DECLARE_METATYPE(CloudMount::Provider)
Q_DECLARE_METATYPE(CloudMount::Remote)
