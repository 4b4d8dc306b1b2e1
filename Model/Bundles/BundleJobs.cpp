/*
 * Builds bundles from files, index and settings, and takes them in again. Both exports fill a
 * scratch folder and hand it to packInto(), which zips it beside the destination and renames it
 * into place. On import openBundle() comes first: it unpacks the archive or accepts a folder, and
 * refuses one without an index file. placeFiles() then copies from the bundle folder, and
 * readFacts() queries an index file without changing it. The index export is a callback from the
 * caller, and the packing fraction of a transfer is reported from a second thread.
 */
#include "Model/Bundles/BundleJobs.h"

#include "Model/Bundles/BinaryPlist.h"
#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/Format.h"
#include "Model/AssistantTools/AssistantPackage.h"
#include "Platform/FolderScope.h"
#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace BundleJobs {

namespace {

QString tempBase(const QString& folder) { return folder.isEmpty() ? QDir::tempPath() : folder; }

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
// write leaves no half-written file under this name.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// When the snapshot holds a type the format cannot carry, no file is written, and readSettings()
// later reports none.
void writeSettings(const QString& folder, const QVariantMap& settings)
{
    if (const auto bytes = BinaryPlist::write(settings))
        writeFile(folder + QLatin1Char('/') + BundleFormat::kSettings, *bytes);
}

// The size of the zip being written for `bundle`: the archive engine writes it
// as "part.zip" in a hidden work folder beside its target.
qint64 packedSoFar(const QString& bundle)
{
    qint64 size = 0;
    const QFileInfo target(bundle);
    // The work folders start with a dot, so they are listed only with QDir::Hidden.
    const QStringList work = QDir(target.absolutePath())
                                 .entryList({QStringLiteral(".korvane-archive-*")},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // A zip that does not exist yet has size 0, and of several work folders the largest zip
    // counts.
    for (const QString& w : work)
        size = std::max(size, QFileInfo(target.absolutePath() + QLatin1Char('/') + w + QStringLiteral("/part.zip")).size());
    return size;
}

// Packs `staging` into `bundle`, replacing a file of that name only once the
// new one is complete. The zip is written under a hidden unique name first.
bool packInto(const QString& staging, const QString& bundle, const Compressor::Toolbox& tools)
{
    // The hidden file sits in the target's own folder, hence normally on the same volume, where a
    // rename swaps it in as one step instead of copying.
    const QFileInfo target(bundle);
    const QString hidden = target.absolutePath() + QStringLiteral("/.korvane-bundle-")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') + target.fileName();
    // Recorded as this run's, so a run killed mid-pack leaves nothing for good.
    const Leftovers::Claim claim(hidden);
    if (!KorvaneArchive::pack(staging, hidden, tools))
        return false;
    // std::rename replaces an existing file, which QFile::rename would refuse to do. A folder of
    // that name is never replaced; then, or when the rename fails, the finished zip is removed.
    if (QFileInfo(bundle).isDir() || std::rename(QFile::encodeName(hidden).constData(),
                                                 QFile::encodeName(bundle).constData()) != 0) {
        QFile::remove(hidden);
        return false;
    }
    return true;
}

} // namespace

// Lets callers append "/" and a name without doubling the slash: "/Users/a/" becomes "/Users/a",
// and "/" becomes empty, so that the joined path is "/name".
QString destinationPrefix(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

// ---- transfer --------------------------------------------------------------------

TransferResult buildTransfer(const TransferInput& in, const TransferProgress& progress)
{
    TransferResult result;
    // The X's are filled in to make the folder unique, so two runs with the same stamp do not
    // share one.
    Leftovers::ScratchFolder staging(tempBase(in.tempFolder) + QStringLiteral("/korvane-pkg-") + in.stamp
                          + QStringLiteral("-XXXXXX"));
    if (!staging.isValid()) {
        result.message = QStringLiteral("Compression failed.");
        return result;
    }
    const QString root = staging.path();
    const QString files = root + QLatin1Char('/') + BundleFormat::kFiles;
    QDir().mkpath(files);

    QStringList paths;
    for (const Item& i : in.items)
        paths << i.path;
    // Taken over the paths of all items, including those that fail to copy later, so the root does
    // not depend on how the copying goes.
    const QString filesRoot = BundleFormat::stripPrefix(paths);

    QList<BundleFormat::ManifestFile> manifest;
    qint64 bytes = 0;
    const qint64 total = in.items.size();
    for (const Item& item : in.items) {
        const QString rel = BundleFormat::relativePath(item.path, filesRoot);
        bool ok = false;
        // A relative path that the archive would not accept as a member is not copied and counts
        // as failed.
        if (KorvaneArchive::safeMemberPath(rel)) {
            const QString target = files + QLatin1Char('/') + rel;
            QDir().mkpath(QFileInfo(target).path());
            const QFileInfo source(item.path);
            // A file is copied with its contents (a link by what it points at);
            // a folder item with its whole tree. Nothing replaces a copy already made.
            if (source.isDir())
                ok = SafeMove::copy(item.path, target);
            else if (source.isFile())
                ok = QFile::copy(item.path, target);
        }
        if (ok) {
            ++result.copied;
            bytes += item.size;
        } else {
            ++result.failed;
        }
        // Items that failed are listed too, while the byte and file counts in `meta` cover only
        // what was copied.
        manifest << BundleFormat::ManifestFile{in.enrichFirst || item.enriched, item.ext, item.name, item.path,
                                               item.size};
        const qint64 processed = result.copied + result.failed;
        // Reports every tenth item and the last one: 25 items give calls at 10, 20 and 25.
        if ((processed % 10 == 0 || processed == total) && progress.copying)
            progress.copying(processed, item.name);
    }

    const QString database = root + QLatin1Char('/') + BundleFormat::kDatabase;
    if (in.includeIndex) {
        if (progress.exportingIndex)
            progress.exportingIndex();
        // The exporter may be unset, may fail, or may claim success without leaving a file, so all
        // three are tested. Otherwise the manifest and README would promise an index that is not
        // there.
        result.includedIndex = in.exportIndex && in.exportIndex(paths, database) && QFileInfo(database).isFile();
        // A failed export may have left part of a database behind, which must not be packed.
        if (!result.includedIndex)
            QFile::remove(database);
    }

    BundleFormat::ManifestMeta meta;
    meta.bytes = bytes;
    meta.created = in.stamp;
    meta.failed = result.failed;
    meta.fileCount = result.copied;
    meta.includesEnrichedDB = result.includedIndex;
    meta.sourceMac = in.host;
    writeFile(root + QLatin1Char('/') + BundleFormat::kManifest, BundleFormat::manifestJson(manifest, meta));
    writeFile(root + QLatin1Char('/') + BundleFormat::kReadme,
              BundleFormat::transferReadme(in.stamp, in.host, result.copied, result.failed,
                                           byteSizeOrDash(bytes),
                                           result.includedIndex)
                  .toUtf8());
    writeSettings(root, in.settings);
    // Without a root no file is written, and readFilesRoot() returns the same empty root for a
    // missing file.
    if (!filesRoot.isEmpty())
        writeFile(root + QLatin1Char('/') + BundleFormat::kFilesRoot, filesRoot.toUtf8());

    const QString bundle = QDir(in.destination).filePath(BundleFormat::transferName(in.stamp));
    // At least 1, so that a transfer with no copied bytes does not divide by zero.
    const double denominator = double(std::max<qint64>(bytes, 1));
    if (progress.compressing)
        progress.compressing();

    // The packing progress: the growing zip against the copied bytes, every
    // 350 ms, held below 1 until packing has really ended.
    std::mutex lock;
    // `lock` guards `done`, and `wake` ends the sampler's pause early. The sampler uses these
    // locals by reference, so it has to be joined before they go out of scope.
    std::condition_variable wake;
    bool done = false;
    // `compressFraction` is called on this second thread while packInto() blocks the calling one,
    // so the callback must cope with that.
    std::thread sampler([&] {
        std::unique_lock guard(lock);
        while (!done) {
            // The lock is released while the disk is read and the callback runs; otherwise the
            // packing thread would wait for both before it could set `done`.
            guard.unlock();
            // With 10 MB copied and a zip of 4 MB so far this gives 0.4. The index is not part of
            // the copied bytes, so the zip can outgrow them, and the cap holds the value at 0.99.
            const double fraction = std::min(double(packedSoFar(bundle)) / denominator, 0.99);
            if (progress.compressFraction)
                progress.compressFraction(fraction);
            guard.lock();
            // The predicate covers a wake-up sent before the wait begins: `done` is already true
            // then and the wait returns at once.
            wake.wait_for(guard, std::chrono::milliseconds(350), [&] { return done; });
        }
    });
    const bool packed = packInto(root, bundle, in.tools);
    {
        // Set under the lock, so the sampler cannot miss the change between testing `done` and
        // going to sleep.
        std::lock_guard guard(lock);
        done = true;
    }
    wake.notify_all();
    // After the join no sampled fraction can arrive any more, so the 1.0 below is the last one
    // reported. It is sent after a failed packing too; the outcome is in the result.
    sampler.join();
    if (progress.compressFraction)
        progress.compressFraction(1.0);

    if (!packed) {
        // The staging folder goes with `staging`; no partial bundle is offered.
        result.message = QStringLiteral("Compression failed.");
        return result;
    }
    const qint64 size = QFileInfo(bundle).size();
    QString message = QStringLiteral("Done — ") + countText(result.copied, QStringLiteral("file"), QStringLiteral("files"));
    if (result.includedIndex)
        message += QStringLiteral(" + index");
    // A size of zero, as for a file that cannot be looked up, leaves the size text out.
    message += QStringLiteral(" · ") + (size >= 1 ? byteSizeText(size) : QString()) + QStringLiteral(" .korvane");
    if (result.failed > 0)
        message += QStringLiteral(" · ") + QString::number(result.failed) + QStringLiteral(" skipped");
    result.message = message;
    result.path = bundle;
    return result;
}

// ---- migration -------------------------------------------------------------------

MigrationResult exportMigration(const MigrationInput& in)
{
    MigrationResult result;
    Leftovers::ScratchFolder staging(tempBase(in.tempFolder) + QStringLiteral("/korvane-mig-") + in.stamp
                          + QStringLiteral("-XXXXXX"));
    if (!staging.isValid()) {
        result.message = QStringLiteral("Export failed.");
        return result;
    }
    const QString root = staging.path();
    const QString database = root + QLatin1Char('/') + BundleFormat::kDatabase;
    // As in buildTransfer(), the exporter's word is not enough: the database file has to exist as
    // well.
    const bool exported = in.exportIndex && in.exportIndex(database) && QFileInfo(database).isFile();
    writeSettings(root, in.settings);
    writeFile(root + QLatin1Char('/') + BundleFormat::kReadme,
              BundleFormat::migrationReadme(in.stamp, in.host).toUtf8());
    if (in.compressing)
        in.compressing();
    // The bundle goes straight into the destination folder; the scratch folder only holds what is
    // packed.
    const QString bundle = QDir(in.destination).filePath(BundleFormat::migrationName(in.stamp));
    const bool packed = packInto(root, bundle, in.tools);
    if (packed)
        result.path = bundle;
    result.message = exported && packed ? QStringLiteral("Migration .korvane exported.") : QStringLiteral("Export failed.");
    return result;
}

// ---- import ----------------------------------------------------------------------

OpenedBundle openBundle(const QString& chosen, const Compressor::Toolbox& tools, const QString& tempFolder)
{
    OpenedBundle out;
    const QFileInfo info(chosen);
    // A plain folder is taken as a bundle already unpacked and used in place. A folder whose own
    // name ends in .korvane goes the other way and fails there, as it is not a file.
    if (info.isDir() && info.suffix().toLower() != BundleFormat::kExtension) {
        out.folder = info.absoluteFilePath();
    } else {
        auto work = std::make_shared<Leftovers::ScratchFolder>(tempBase(tempFolder) + QStringLiteral("/korvane-import-")
                                                    + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                    + QStringLiteral("-XXXXXX"));
        // The archive engine opens zips by their name: a link named so stands
        // for the chosen file inside the private folder.
        const QString link = work->path() + QStringLiteral("/bundle.zip");
        const QString unpacked = work->path() + QStringLiteral("/bundle");
        KorvaneArchive::Limits limits;
        // Never more than the temporary folder's volume can take, and never
        // more than a bundle plausibly holds.
        const qint64 room = QStorageInfo(work->path()).bytesAvailable();
        limits.maxTotalBytes = std::min<qint64>(room > 0 ? room : 0, qint64(512) << 30);
        // The tests run left to right and stop at the first failure: the link is made only in a
        // valid work folder and for a real file, and unpacking needs the link.
        if (!work->isValid() || !info.isFile()
            || !QFile::link(info.absoluteFilePath(), link)
            || !KorvaneArchive::unpack(link, unpacked, tools, limits).ok) {
            out.error = QStringLiteral("Could not open the .korvane file.");
            return out;
        }
        out.folder = unpacked;
        // The result shares ownership of the scratch folder. `folder` points inside it, so the
        // unpacked files last only while someone holds `work`.
        out.work = std::move(work);
    }

    const QFileInfo database(out.database());
    // A link is refused because a folder bundle could otherwise name a database somewhere else on
    // the disk.
    if (!database.isFile() || database.isSymLink()) {
        out.error = QStringLiteral("No korvane.sqlite inside the bundle.");
        out.work.reset();
        return out;
    }
    // The assistant's packages share the extension but not the layout: their
    // files sit flat under files/ with no root to rebase from.
    QFile manifest(out.folder + QLatin1Char('/') + BundleFormat::kManifest);
    // The size is tested before the file is read into memory. A manifest that is missing or cannot
    // be parsed does not stop the import; only one recognised as an assistant package does.
    if (manifest.size() < 16 * 1024 * 1024 && manifest.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(manifest.readAll());
        if (doc.isObject() && AssistantPackage::isAssistantPackage(doc.object())) {
            out.error = QStringLiteral("This .korvane is an assistant package, not a transfer bundle.");
            out.work.reset();
            return out;
        }
    }
    const QFileInfo files(out.folder + QLatin1Char('/') + BundleFormat::kFiles);
    // exists() follows links and is false for a dangling one, so links are asked for separately.
    // placeFiles() copies nothing when `files` is a link.
    out.hasFiles = files.exists() || files.isSymLink();
    out.settings = BundleFormat::readSettings(out.folder);
    return out;
}

// Copies the top-level entries of files/ and returns how many of them arrived, so a folder with a
// hundred files counts as one. For a bundle with the root "/Users", the destination "/Users"
// recreates the original paths.
int placeFiles(const QString& bundleFolder, const QString& destination)
{
    const QString files = bundleFolder + QLatin1Char('/') + BundleFormat::kFiles;
    if (QFileInfo(files).isSymLink())
        return 0;
    int copied = 0;
    const QFileInfoList entries =
        QDir(files).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        // An unpacked folder may hold links (an archive never does): they are
        // not followed out of the bundle.
        if (e.isSymLink())
            continue;
        const QString target = destinationPrefix(destination) + QLatin1Char('/') + e.fileName();
        // An existing entry is left alone and not merged: if the destination already has Docs,
        // nothing from the bundle's Docs is copied. The second test catches a dangling link, for
        // which exists() is false.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (SafeMove::copy(e.absoluteFilePath(), target))
            ++copied;
    }
    return copied;
}

namespace {

// True only for an ordinary table of exactly this name. A view has another type, but a virtual
// table is also listed as "table" and shows only in its SQL text. Reading either could run more
// than a plain lookup, as the bundle's schema decides what stands behind the name.
bool plainTable(sqlite3* db, const char* name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, sql FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    bool ok = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        ok = type && qstrcmp(type, "table") == 0
             && !QString::fromUtf8(sql ? sql : "").trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
    }
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

// Counts the indexed files under `root` and lists the shares there. `readable` turns true only
// once the count has been read, so a caller can tell an unusable database from one with zero rows.
BundleFacts readFacts(const QString& database, const QString& root)
{
    BundleFacts facts;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(QFileInfo(database).absoluteFilePath());
    // Opened read-only, so the bundle's index stays as it is. SQLite can hand back a handle even
    // when opening fails, hence the close on that path; closing a null handle does nothing.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return facts;
    }
    // Set before the first query. Defensive mode blocks SQL that could damage the file, and with
    // trusted schema off SQLite refuses functions used in the file's own schema unless they are
    // marked harmless.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const QByteArray scope = FolderScope::bindValue(root).toUtf8();
    // The clause refers to parameter 1, which each query below binds to `scope`; the root itself
    // is never pasted into the SQL.
    const QByteArray where = FolderScope::clause(QStringLiteral("path"), 1).toUtf8();

    if (plainTable(db, "file")) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = "SELECT COUNT(*) FROM main.file WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, scope.constData(), int(scope.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                facts.readable = true;
                facts.fileRows = sqlite3_column_int64(stmt, 0);
            }
        }
        sqlite3_finalize(stmt);
    }
    // A database without this table stays readable and just has no shares.
    if (facts.readable && plainTable(db, "mcp_exposure")) {
        sqlite3_stmt* stmt = nullptr;
        // Rows whose path is not text are left out, and the limit bounds the memory a huge table
        // could take.
        const QByteArray sql = "SELECT path, allow_content FROM main.mcp_exposure WHERE " + where
                               + " AND typeof(path) = 'text' ORDER BY path LIMIT 1000000";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, scope.constData(), int(scope.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                // The text belongs to SQLite and lasts only until the next step, so it is copied
                // into a QString here. A NULL in allow_content reads as 0 and therefore as not
                // allowed.
                facts.shares.append({QString::fromUtf8(text ? text : ""), sqlite3_column_int64(stmt, 1) != 0});
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return facts;
}

} // namespace BundleJobs
