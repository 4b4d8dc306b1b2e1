#include "Model/Bundles/BundlesState.h"

#include "Model/Bundles/BundleJobs.h"
#include "Model/Models/FindScreenQuery.h"
#include "Model/Models/Format.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/PostBack.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/SharedFileSet.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Log.h"
#include "Platform/SensitivePaths.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

#include <memory>

namespace {

constexpr int kTypeGroupLimit = 100000;
// How many shared paths the question before sharing names.
constexpr int kSharesNamed = 5;

QString plural(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }

// What the sheet says of a build or export that made no bundle in `destination`.
QString notMadeIn(const QString& what, const QString& destination, const QString& why)
{
    const QString folder = QFileInfo(QDir::cleanPath(destination)).fileName();
    return QStringLiteral("Couldn’t write the ") + what + QStringLiteral(" to “")
           + (folder.isEmpty() ? QDir::cleanPath(destination) : folder) + QStringLiteral("”. ") + why;
}

ScannedFile rowOf(const BundlesState::Item& item)
{
    ScannedFile f;
    f.name = item.name;
    f.path = item.path;
    f.ext = item.ext;
    f.group = TypeGroups::group(item.ext);
    f.size = item.size;
    f.modified = item.modified;
    return f;
}

} // namespace

BundlesState::BundlesState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    const FindScreenQuery* find = m_services.find;
    if (!find)
        return;
    if (!m_services.findScope)
        m_services.findScope = [find] {
            if (const std::optional<QString>& scope = find->sourceScope())
                return *scope;
            if (const std::optional<QString>& root = find->scopeRootPath())
                return *root;
            return QString();
        };
    if (!m_services.findOrder)
        m_services.findOrder = [find] { return find->orderSQL(); };
    if (!m_services.findResults)
        m_services.findResults = [find] { return find->displayResults(); };
}

void BundlesState::post(std::function<void(BundlesState&)> fn) { postBack(QPointer<BundlesState>(this), std::move(fn)); }

QString BundlesState::host() const
{
    return m_services.hostName ? m_services.hostName() : QSysInfo::machineHostName();
}

QString BundlesState::stamp() const { return BundleFormat::stamp(m_context.now()); }

// ---- the package -----------------------------------------------------------------

QVariantList BundlesState::packageItemsQml() const
{
    QVariantList out;
    out.reserve(m_items.size());
    for (const Item& v : m_items)
        out << QVariantMap{{QStringLiteral("path"), v.path},
                           {QStringLiteral("name"), v.name},
                           {QStringLiteral("ext"), v.ext},
                           {QStringLiteral("size"), v.size},
                           {QStringLiteral("modified"), v.modified},
                           {QStringLiteral("fileId"), v.fileId ? QVariant(*v.fileId) : QVariant()},
                           {QStringLiteral("enriched"), v.enriched},
                           {QStringLiteral("group"), TypeGroups::group(v.ext).value_or(QString())}};
    return out;
}

qint64 BundlesState::packageBytes() const
{
    qint64 sum = 0;
    for (const Item& i : m_items)
        sum += i.size;
    return sum;
}

int BundlesState::packageEnrichedCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const Item& i) { return i.enriched; }));
}

int BundlesState::packageRawCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const Item& i) { return !i.enriched && !i.fileId; }));
}

int BundlesState::packageUnenrichedCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const Item& i) { return !i.enriched && i.fileId; }));
}

void BundlesState::mergeItems(const QList<Item>& batch)
{
    const auto sensitive = m_services.sensitive ? m_services.sensitive
                                                : std::function<bool(const QString&)>(SensitivePaths::isSensitiveText);
    if (PackageItems::merge(m_items, batch, sensitive) > 0)
        emit packageItemsChanged();
}

void BundlesState::addPackagePaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const auto store = m_context.sharedStore();
    const double now = double(m_context.now().toMSecsSinceEpoch()) / 1000.0;
    QPointer<BundlesState> self(this);
    QThreadPool::globalInstance()->start([self, store, paths, now] {
        const auto lookup = [store](const QString& path) {
            PackageItems::IndexFacts facts;
            if (!store)
                return facts;
            if (const auto row = store->fileRow(path))
                facts.fileId = row->id;
            facts.enriched = store->analysis(path).has_value();
            return facts;
        };
        const QList<Item> batch = PackageItems::describe(paths, lookup, now);
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, batch] {
                    if (self)
                        self->mergeItems(batch);
                },
                Qt::QueuedConnection);
    });
}

void BundlesState::addPackageFilesPanel()
{
    if (!m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Add to package"),
                            QStringLiteral("Choose files or folders to package (they don't need to be indexed)"),
                            Prompt::Pick::filesAndFolders, true);
    p.buttons = {QStringLiteral("Add to package"), QStringLiteral("Cancel")};
    QPointer<BundlesState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (self && a.confirmed() && !a.paths.isEmpty())
            self->addPackagePaths(a.paths);
    });
}

void BundlesState::addDirToPackage(const QString& path)
{
    addPackagePaths({path});
    setPackageTab(0);
    setPackageOpen(true);
}

void BundlesState::addPackageScannedFiles(const Files& rows)
{
    const QSet<qint64> analyzed = m_services.facts ? m_services.facts->analyzedIds() : QSet<qint64>();
    QList<Item> batch;
    batch.reserve(rows.size());
    // A folder's row stands for the files in it, which come as a folder chosen
    // in the panel does; as an item of its own it would be copied whole and
    // its files, arriving again, counted as skipped.
    QStringList folders;
    for (const ScannedFile& r : rows) {
        if (r.isDir)
            folders << r.path;
        else
            batch << PackageItems::fromRow(r, analyzed.contains(r.id));
    }
    mergeItems(batch);
    addPackagePaths(folders);
}

void BundlesState::addPackageRows(const QVariantList& ids)
{
    SQLiteStore* store = m_context.store();
    if (!store || ids.isEmpty())
        return;
    std::vector<qint64> wanted;
    for (const QVariant& id : ids)
        wanted.push_back(id.toLongLong());
    const std::vector<ScannedFile> rows = store->files(wanted);
    addPackageScannedFiles(Files(rows.begin(), rows.end()));
}

void BundlesState::addSearchResultsToPackage()
{
    if (m_services.findResults)
        addPackageScannedFiles(m_services.findResults());
}

void BundlesState::addNominatedToPackage()
{
    SQLiteStore* store = m_context.store();
    if (!store)
        return;
    const QSet<qint64> ids = m_services.shared ? m_services.shared->nominated() : QSet<qint64>();
    const std::vector<ScannedFile> rows = store->files(std::vector<qint64>(ids.begin(), ids.end()));
    addPackageScannedFiles(Files(rows.begin(), rows.end()));
}

void BundlesState::packageFilteredType(const QString& group)
{
    const QString scopePath = m_services.findScope ? m_services.findScope() : QString();
    const std::optional<QString> scope = scopePath.isEmpty() ? std::nullopt : std::optional<QString>(scopePath);
    const QString label = scope ? QFileInfo(QDir::cleanPath(*scope)).fileName() : QStringLiteral("all sources");
    const QString order = m_services.findOrder ? m_services.findOrder() : QStringLiteral("file.modified DESC");
    if (!m_items.isEmpty()) {
        m_items.clear();
        emit packageItemsChanged();
    }
    setPackageIncludeDB(true);
    setPackageTab(0);
    m_context.flashToast(QStringLiteral("Gathering ") + group + QStringLiteral(" in ") + label + QStringLiteral("…"));
    const auto store = m_context.sharedStore();
    QPointer<BundlesState> self(this);
    QThreadPool::globalInstance()->start([self, store, group, scope, order, label] {
        const std::vector<ScannedFile> rows =
            store ? store->filesOfGroup(group, scope, order, kTypeGroupLimit) : std::vector<ScannedFile>();
        const Files list(rows.begin(), rows.end());
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, list, group, label] {
                    if (!self)
                        return;
                    if (list.isEmpty()) {
                        self->m_context.flashFailure(QStringLiteral("No ") + group + QStringLiteral(" in ") + label
                                                     + QStringLiteral(" to bundle"));
                        return;
                    }
                    self->addPackageScannedFiles(list);
                    self->setPackageTab(0);
                    self->setPackageOpen(true);
                },
                Qt::QueuedConnection);
    });
}

void BundlesState::removePackageItem(const QString& path)
{
    if (m_items.removeIf([&](const Item& i) { return i.path == path; }) > 0)
        emit packageItemsChanged();
}

void BundlesState::clearPackage()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    emit packageItemsChanged();
}

// ---- building a transfer bundle ----------------------------------------------------

void BundlesState::pickPackageDestinationAndBuild()
{
    if (m_items.isEmpty()) {
        setPackageStatus(QStringLiteral("Add files to the package first."));
        return;
    }
    if (packaging() || !m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Build bundle here"),
                            QStringLiteral("Choose where to build the transfer bundle (e.g. an external SSD)"),
                            Prompt::Pick::folders, false);
    p.buttons = {QStringLiteral("Build bundle here"), QStringLiteral("Cancel")};
    p.createFolders = true;
    QPointer<BundlesState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (self && a.confirmed() && !a.paths.isEmpty())
            self->buildPackage(a.paths.first());
    });
}

bool BundlesState::buildPackage(const QString& destination)
{
    if (m_items.isEmpty()) {
        setPackageStatus(QStringLiteral("Nothing to package."));
        return false;
    }
    if (packaging()) {
        // One build or export at a time: a second would race the first.
        Log::write(QStringLiteral("Bundles: a build was refused while another runs"));
        m_context.flashFailure(QStringLiteral("A bundle is already being built — try again when it finishes."));
        return false;
    }
    startBuild(m_items, packageIncludeDB(), packageEnrichFirst(), destination);
    return true;
}

void BundlesState::startBuild(const QList<Item>& items, bool includeDB, bool enrichFirst, const QString& destination)
{
    const bool useModel = m_services.modelSummariesAllowed && m_services.modelSummariesAllowed();
    setPackageRunTab(0);
    setPackaging(true);
    setPackageDone(0);
    setPackageTotal(items.size());
    setPackageResultPath(QString());
    setPackageError(QString());
    setPackageCompressing(false);
    setPackageCompressFrac(0);
    setPackageStatus(QStringLiteral("Preparing…"));
    const QString when = stamp();
    const QString machine = host();
    const QVariantMap settings =
        m_context.settings ? BundleFormat::settingsSnapshot(*m_context.settings) : QVariantMap();

    QList<Item> raw;
    if (enrichFirst)
        for (const Item& i : items)
            if (!i.enriched)
                raw << i;
    if (raw.isEmpty()) {
        copyPhase(items, includeDB, enrichFirst, destination, when, machine, settings);
        return;
    }

    // Make the files without an analysis searchable first, so that their rows travel.
    setPackageStatus(QStringLiteral("Making ") + groupedNumber(raw.size()) + QStringLiteral(" added file")
                     + plural(raw.size()) + QStringLiteral(" searchable…"));
    const auto store = m_context.sharedStore();
    QPointer<BundlesState> self(this);
    QThreadPool::globalInstance()->start([self, store, raw, items, includeDB, enrichFirst, destination, when, machine,
                                          settings, useModel] {
        Files rows;
        for (const Item& i : raw) {
            const ScannedFile row = rowOf(i);
            if (!i.fileId && store)
                store->indexSingle(row);
            rows << row;
        }
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, rows, items, includeDB, enrichFirst, destination, when, machine, settings, useModel] {
                if (!self)
                    return;
                auto next = [self, items, includeDB, enrichFirst, destination, when, machine, settings] {
                    if (self)
                        self->copyPhase(items, includeDB, enrichFirst, destination, when, machine, settings);
                };
                if (self->m_services.enrich)
                    self->m_services.enrich(rows, useModel, next);
                else
                    next();
            },
            Qt::QueuedConnection);
    });
}

void BundlesState::copyPhase(const QList<Item>& items, bool includeDB, bool enrichFirst, const QString& destination,
                             const QString& stamp, const QString& host, const QVariantMap& settings)
{
    BundleJobs::TransferInput in;
    in.items = items;
    in.includeIndex = includeDB;
    in.enrichFirst = enrichFirst;
    in.destination = destination;
    in.stamp = stamp;
    in.host = host;
    in.settings = settings;
    in.tools = m_services.tools;
    in.tempFolder = m_services.tempFolder;
    const auto store = m_context.sharedStore();
    in.exportIndex = [store](const QStringList& paths, const QString& file) {
        return store && store->exportFilteredDatabase(paths, file);
    };

    QPointer<BundlesState> self(this);
    auto send = [self](std::function<void(BundlesState&)> fn) {
        if (self)
            self->post(std::move(fn));
    };
    BundleJobs::TransferProgress progress;
    progress.copying = [send](qint64 processed, const QString& name) {
        send([processed, name](BundlesState& s) {
            s.setPackageDone(processed);
            s.setPackageStatus(QStringLiteral("Copying — ") + name);
        });
    };
    progress.exportingIndex = [send] {
        send([](BundlesState& s) { s.setPackageStatus(QStringLiteral("Exporting index for the selected files…")); });
    };
    progress.compressing = [send] {
        send([](BundlesState& s) {
            s.setPackageStatus(QStringLiteral("Compressing .korvane…"));
            s.setPackageCompressing(true);
            s.setPackageCompressFrac(0);
        });
    };
    progress.compressFraction = [send](double f) { send([f](BundlesState& s) { s.setPackageCompressFrac(f); }); };

    QThreadPool::globalInstance()->start([send, in, progress] {
        const BundleJobs::TransferResult r = BundleJobs::buildTransfer(in, progress);
        send([r, destination = in.destination](BundlesState& s) {
            s.setPackageCompressFrac(1.0);
            s.setPackageCompressing(false);
            s.setPackaging(false);
            s.setPackageDone(r.copied);
            s.setPackageResultPath(r.path.value_or(QString()));
            s.setPackageStatus(r.message);
            // No bundle: the sheet goes back to the package, saying why.
            s.setPackageError(r.path ? QString() : notMadeIn(QStringLiteral("bundle"), destination, r.message));
            emit s.packageFinished();
        });
    });
}

// ---- migration -------------------------------------------------------------------

void BundlesState::pickMigrationDestinationAndExport()
{
    if (packaging() || !m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Export migration"),
                            QStringLiteral("Choose where to write the migration bundle (index + settings)"),
                            Prompt::Pick::folders, false);
    p.buttons = {QStringLiteral("Export migration"), QStringLiteral("Cancel")};
    p.createFolders = true;
    QPointer<BundlesState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (self && a.confirmed() && !a.paths.isEmpty())
            self->exportMigration(a.paths.first());
    });
}

bool BundlesState::exportMigration(const QString& destination)
{
    if (packaging()) {
        Log::write(QStringLiteral("Bundles: an export was refused while a build runs"));
        m_context.flashFailure(QStringLiteral("A bundle is already being built — try again when it finishes."));
        return false;
    }
    setPackageRunTab(1);
    setPackaging(true);
    setPackageTotal(1);
    setPackageDone(0);
    setPackageResultPath(QString());
    setPackageError(QString());
    setPackageStatus(QStringLiteral("Exporting enriched index…"));

    BundleJobs::MigrationInput in;
    in.destination = destination;
    in.stamp = stamp();
    in.host = host();
    in.settings = m_context.settings ? BundleFormat::settingsSnapshot(*m_context.settings) : QVariantMap();
    in.tools = m_services.tools;
    in.tempFolder = m_services.tempFolder;
    const auto store = m_context.sharedStore();
    in.exportIndex = [store](const QString& file) { return store && store->exportDatabase(file); };
    QPointer<BundlesState> self(this);
    auto send = [self](std::function<void(BundlesState&)> fn) {
        if (self)
            self->post(std::move(fn));
    };
    in.compressing = [send] {
        send([](BundlesState& s) { s.setPackageStatus(QStringLiteral("Compressing .korvane…")); });
    };
    QThreadPool::globalInstance()->start([send, in] {
        const BundleJobs::MigrationResult r = BundleJobs::exportMigration(in);
        send([r, destination = in.destination](BundlesState& s) {
            s.setPackaging(false);
            s.setPackageDone(1);
            s.setPackageResultPath(r.path.value_or(QString()));
            s.setPackageStatus(r.message);
            s.setPackageError(r.path ? QString()
                                     : notMadeIn(QStringLiteral("migration bundle"), destination, r.message));
            emit s.packageFinished();
        });
    });
    return true;
}

void BundlesState::revealPackageResult()
{
    if (!packageResultPath().isEmpty() && m_services.reveal)
        m_services.reveal(packageResultPath());
}

// ---- import ----------------------------------------------------------------------

void BundlesState::pickAndImportBundle()
{
    if (importing() || !m_services.prompter)
        return;
    Prompt p = Prompt::open(QStringLiteral("Import"),
                            QStringLiteral("Choose a .korvane bundle (or an unpacked bundle folder)"),
                            Prompt::Pick::filesAndFolders, false);
    p.buttons = {QStringLiteral("Import"), QStringLiteral("Cancel")};
    // Any file is opened as a packed bundle whatever its name (one sent on
    // may have lost its extension): every file is offered last.
    p.nameFilters = {QStringLiteral("Korvane bundles (*.korvane)"), QStringLiteral("Zip archives (*.zip)"),
                     QStringLiteral("All files (*)")};
    QPointer<BundlesState> self(this);
    m_services.prompter->ask(p, [self](const PromptAnswer& a) {
        if (self && a.confirmed() && !a.paths.isEmpty())
            self->importBundle(a.paths.first());
    });
}

void BundlesState::finishImport(const QString& message, bool succeeded)
{
    setImporting(false);
    setImportSucceeded(succeeded);
    setImportResult(message);
    emit importFinished();
}

bool BundlesState::importBundle(const QString& chosen)
{
    if (importing())
        return false;
    setImporting(true);
    setImportStatus(QStringLiteral("Reading bundle…"));
    setImportResult(QString());
    setImportSucceeded(false);

    const Compressor::Toolbox tools = m_services.tools;
    const QString temp = m_services.tempFolder;
    const bool packed = !(QFileInfo(chosen).isDir() && QFileInfo(chosen).suffix().toLower() != BundleFormat::kExtension);
    if (packed)
        setImportStatus(QStringLiteral("Decompressing .korvane…"));
    const auto store = m_context.sharedStore();
    QPointer<BundlesState> self(this);
    QThreadPool::globalInstance()->start([self, chosen, tools, temp, store] {
        auto opened = std::make_shared<BundleJobs::OpenedBundle>(BundleJobs::openBundle(chosen, tools, temp));
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, opened, store]() mutable {
                if (!self)
                    return;
                if (!opened->error.isEmpty()) {
                    self->finishImport(opened->error);
                    return;
                }
                // Merging: files placed (for a transfer bundle) and the index rows
                // under the files root rebased to where they now are.
                auto merge = [self, opened, store](const QString& destination) {
                    if (!self)
                        return;
                    const bool placing = opened->hasFiles;
                    if (placing)
                        self->setImportStatus(QStringLiteral("Copying files…"));
                    else
                        self->setImportStatus(QStringLiteral("Merging enriched index…"));
                    QThreadPool::globalInstance()->start([self, opened, store, destination, placing] {
                        const QString prefix = placing ? BundleJobs::destinationPrefix(destination) : QString();
                        if (placing) {
                            BundleJobs::placeFiles(opened->folder, destination);
                            if (self)
                                QMetaObject::invokeMethod(
                                self.data(),
                                [self] {
                                    if (self)
                                        self->setImportStatus(QStringLiteral("Merging enriched index…"));
                                },
                                Qt::QueuedConnection);
                        }
                        // A transfer bundle carries a files root; a migration's paths stay as they are.
                        const QString root = placing ? BundleFormat::readFilesRoot(opened->folder) : QString();
                        const BundleJobs::BundleFacts facts = BundleJobs::readFacts(opened->database(), root);
                        if (facts.readable && store)
                            store->importIndex(opened->database(), prefix, root);
                        // Shares come over only from a migration, and only when asked (below).
                        QList<QPair<QString, bool>> shares;
                        if (!placing && store)
                            for (const auto& s : facts.shares)
                                if (!SensitivePaths::isSensitive(s.first) && store->fileRow(s.first))
                                    shares << s;
                        const qint64 count = facts.readable ? facts.fileRows : 0;
                        const std::optional<QVariantMap> settings = placing ? std::nullopt : opened->settings;
                        // The unpacked copy goes now; an unpacked folder chosen by the user stays.
                        opened->work.reset();
                        if (!self)
                            return;
                        QMetaObject::invokeMethod(
                            self.data(),
                            [self, count, settings, shares] {
                                if (!self)
                                    return;
                                auto finish = [self, count](bool wroteSettings) {
                                    if (!self)
                                        return;
                                    if (self->m_services.afterImport)
                                        self->m_services.afterImport();
                                    self->setImportStatus(QString());
                                    self->finishImport(QStringLiteral("Imported ")
                                                           + countText(count, QStringLiteral("file"), QStringLiteral("files"))
                                                           + (wroteSettings ? QStringLiteral(" + settings") : QString())
                                                           + QStringLiteral(" into your index."),
                                                       true);
                                };
                                auto afterSettings = [self, shares, finish](bool wrote) {
                                    if (self)
                                        self->askToShare(shares, [finish, wrote] { finish(wrote); });
                                };
                                if (settings)
                                    self->restoreSettings(*settings, afterSettings);
                                else
                                    afterSettings(false);
                            },
                            Qt::QueuedConnection);
                    });
                };
                if (!opened->hasFiles) {
                    merge(QString());
                    return;
                }
                if (!self->m_services.prompter) {
                    self->finishImport(QStringLiteral("Import cancelled."));
                    return;
                }
                Prompt p = Prompt::open(QStringLiteral("Place files here"),
                                        QStringLiteral("Where should the bundle's files go? Their index is rebased to here."),
                                        Prompt::Pick::folders, false);
                p.buttons = {QStringLiteral("Place files here"), QStringLiteral("Cancel")};
                p.createFolders = true;
                self->m_services.prompter->ask(p, [self, opened, merge](const PromptAnswer& a) {
                    if (!self)
                        return;
                    if (!a.confirmed() || a.paths.isEmpty()) {
                        opened->work.reset();
                        self->finishImport(QStringLiteral("Import cancelled."));
                        return;
                    }
                    merge(a.paths.first());
                });
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BundlesState::restoreSettings(const QVariantMap& snapshot, std::function<void(bool wrote)> done)
{
    const BundleFormat::CheckedSettings checked = BundleFormat::checkSettings(snapshot);
    if (!checked.refused.isEmpty())
        Log::write(QStringLiteral("Bundles: settings of the wrong type were left out: ") + checked.refused.join(", "));
    Settings* settings = m_context.settings;
    if (!settings) {
        done(false);
        return;
    }
    for (auto it = checked.values.begin(); it != checked.values.end(); ++it)
        settings->setValue(it.key(), it.value());
    const bool wrote = !checked.values.isEmpty() || checked.bridge.has_value();
    if (!checked.values.isEmpty() && m_services.reloadSettings)
        m_services.reloadSettings();

    const bool bridgeOn = settings->boolValue(SettingsKeys::httpEnabled, false);
    if (!checked.bridge || !*checked.bridge || bridgeOn || !m_services.prompter) {
        // Switching off (or leaving as it is) needs no question.
        if (checked.bridge && !*checked.bridge)
            settings->setBool(SettingsKeys::httpEnabled, false);
        done(wrote);
        return;
    }
    Prompt p = Prompt::alert(QStringLiteral("Switch on the assistant bridge?"),
                             QStringLiteral("The bundle had the loopback bridge for outside assistants switched on. "
                                            "Switch it on here too? It starts with the next launch."),
                             {QStringLiteral("Switch on"), QStringLiteral("Leave off")});
    QPointer<BundlesState> self(this);
    m_services.prompter->ask(p, [self, settings, done, wrote](const PromptAnswer& a) {
        if (self && a.confirmed())
            settings->setBool(SettingsKeys::httpEnabled, true);
        done(wrote);
    });
}

void BundlesState::askToShare(const QList<QPair<QString, bool>>& shares, std::function<void()> done)
{
    if (shares.isEmpty() || !m_services.prompter) {
        done();
        return;
    }
    QStringList named;
    for (qsizetype i = 0; i < shares.size() && i < kSharesNamed; ++i)
        named << shares.at(i).first;
    QString message = QStringLiteral("On the other computer these were shared with outside assistants:\n")
                      + named.join(QLatin1Char('\n'));
    if (shares.size() > kSharesNamed)
        message += QStringLiteral("\n… and ") + groupedNumber(shares.size() - kSharesNamed) + QStringLiteral(" more");
    message += QStringLiteral("\nPlaces on the sensitive list are left out.");
    Prompt p = Prompt::alert(QStringLiteral("Share ") + groupedNumber(shares.size()) + QStringLiteral(" file")
                                 + plural(shares.size()) + QStringLiteral(" with assistants again?"),
                             message, {QStringLiteral("Share"), QStringLiteral("Don't share")});
    const auto store = m_context.sharedStore();
    m_services.prompter->ask(p, [shares, store, done](const PromptAnswer& a) {
        if (a.confirmed() && store)
            for (const auto& s : shares)
                store->setExposure(s.first, s.second);
        done();
    });
}
