// The ".korvane" bundle: a zip of a staging folder holding `files/` (a
// transfer bundle only), "korvane.sqlite", "manifest.json", "README.txt",
// "settings.plist" and "files-root.txt". This file holds the rules writer and
// reader share: names, the files root and the relative paths below it, the
// manifest, the two READMEs and the settings snapshot with its checked
// read-back.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Settings;

namespace BundleFormat {

inline const QString kFiles = QStringLiteral("files");
inline const QString kDatabase = QStringLiteral("korvane.sqlite");
inline const QString kManifest = QStringLiteral("manifest.json");
inline const QString kReadme = QStringLiteral("README.txt");
inline const QString kSettings = QStringLiteral("settings.plist");
inline const QString kFilesRoot = QStringLiteral("files-root.txt");
inline const QString kExtension = QStringLiteral("korvane");

// "yyyyMMdd-HHmm" of the moment in its own time zone.
QString stamp(const QDateTime& when);
QString transferName(const QString& stamp); // "Korvane-<stamp>.korvane"
QString migrationName(const QString& stamp); // "Korvane-Migration-<stamp>.korvane"

// The files root of a package: the parent folders' longest shared leading
// components without the last one, "/"-joined with a leading "/"; empty
// when nothing is left or for no paths.
QString stripPrefix(const QStringList& paths);
// Where a file goes below `files/`: without the root and its "/", or without
// the leading "/" when the root is empty.
QString relativePath(const QString& path, const QString& root);

struct ManifestFile {
    bool enriched = false;
    QString ext;
    QString name;
    QString path;
    qint64 size = 0;
};
struct ManifestMeta {
    qint64 bytes = 0;
    QString created;
    qint64 failed = 0;
    qint64 fileCount = 0;
    bool includesEnrichedDB = false;
    QString sourceMac;
};
// Pretty-printed JSON, keys sorted, "/" written as "\/".
QByteArray manifestJson(const QList<ManifestFile>& files, const ManifestMeta& meta);

// The README of a transfer bundle (lines joined by "\n", no final line end);
// `sizeText` is the byte text of `ManifestMeta::bytes`.
QString transferReadme(const QString& stamp, const QString& host, qint64 copied, qint64 failed,
                       const QString& sizeText, bool includesIndex);
QString migrationReadme(const QString& stamp, const QString& host);

// "files-root.txt" of a bundle folder, trimmed; empty when missing or unreadable.
QString readFilesRoot(const QString& bundleFolder);

// The five settings a bundle carries, in order.
const QStringList& settingsKeys();
// The stored value of each of them that has one, as the property list holds
// it (the custom groups as the UTF-8 bytes of their JSON array).
QVariantMap settingsSnapshot(const Settings& settings);
// The property list of "settings.plist"; none when missing, unreadable or not
// a dictionary.
std::optional<QVariantMap> readSettings(const QString& bundleFolder);

// The settings of a bundle after checking: only the five keys, each of its
// own type and shape. The bridge switch is kept apart: switching it on is
// the user's decision, never the bundle's.
struct CheckedSettings {
    QJsonObject values;      // ready to write, without the bridge switch
    std::optional<bool> bridge; // the bundle's "korvane.httpEnabled"
    QStringList refused;     // keys present but of the wrong type or shape
    bool isEmpty() const { return values.isEmpty() && !bridge; }
};
CheckedSettings checkSettings(const QVariantMap& snapshot);

} // namespace BundleFormat
