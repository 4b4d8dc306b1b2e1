// The set of files shared with outside assistants: single files, paths and
// whole sources, never a sensitive place, and the allow-list rows that follow
// it (AccessState's own part of the AI access screen's subject).
#include "Model/Access/AccessState.h"

#include "Model/Access/SharedGroups.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Search/FindState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SensitivePaths.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <sys/stat.h>

bool AccessState::isSensitivePath(const QString& path) const { return SensitivePaths::isSensitive(path); }

QString AccessState::shareNote(qint64 fileId, const QString& path, bool brief) const
{
    struct stat st {};
    if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return brief ? QStringLiteral("Link") : QStringLiteral("A link — never followed, nothing of it is shared");
    if (isNamesOnly(fileId))
        return brief ? QStringLiteral("Names only") : QStringLiteral("Names only — content not shared");
    return {};
}

AccessState::IdSet AccessState::sharedIds() const
{
    SQLiteStore* s = store();
    return s ? s->sharedRowIds() : IdSet();
}

int AccessState::nominatedCount() const
{
    SQLiteStore* s = store();
    const IdSet folders = s ? s->sharedFolderIds() : IdSet();
    return int(std::count_if(m_nominated.cbegin(), m_nominated.cend(), [&](qint64 id) { return !folders.contains(id); }));
}

qint64 AccessState::nominatePaths(const QStringList& paths)
{
    SQLiteStore* s = store();
    if (!s)
        return 0;
    qint64 count = 0;
    for (const QString& given : paths) {
        // The allow-list holds absolute paths as the index writes them.
        if (!given.startsWith(QLatin1Char('/')))
            continue;
        const QString path = QDir::cleanPath(given);
        if (isSensitivePath(path))
            continue;
        if (QFileInfo(path).isDir()) {
            count += s->exposeUnder(path);
        } else {
            s->setExposure(path, true);
            ++count;
        }
    }
    setNominated(sharedIds());
    return count;
}

void AccessState::sourceShare(const QString& location)
{
    const QList<SuggestedRoot> roots = m_services.roots ? m_services.roots() : QList<SuggestedRoot>();
    for (const SuggestedRoot& r : roots) {
        if (r.location() == location)
            return sourceShare(r);
    }
    SuggestedRoot given;
    given.path = location;
    given.name = QDir(location).dirName();
    sourceShare(given);
}

void AccessState::sourceShare(const SuggestedRoot& root)
{
    const QString folder = root.location();
    const QString name = root.name;
    QPointer<AccessState> self(this);
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    if (!store)
        return;
    (void)QtConcurrent::run([self, store, folder, name] {
        // exposeUnder leaves the sensitive rows under the folder out.
        const qint64 files = folder.isEmpty() ? 0 : store->folderInventory(folder).files;
        const qint64 count = folder.isEmpty() ? 0 : store->exposeUnder(folder);
        const qint64 kept = std::max<qint64>(0, files - count);
        QMetaObject::invokeMethod(
            qApp,
            [self, name, count, kept] {
                if (!self)
                    return;
                self->setNominated(self->sharedIds());
                QString line = count < 1 ? QStringLiteral("Nothing shared from “") + name
                                               + QStringLiteral("” — it holds no indexed files that may be shared")
                                         : QStringLiteral("Shared “") + name + QStringLiteral("” with AI");
                if (count >= 1 && kept >= 1)
                    line += QStringLiteral(" — ") + groupedNumber(kept) + QStringLiteral(" sensitive file")
                            + (kept == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" kept private");
                if (count < 1)
                    self->toastFailure(line);
                else
                    self->toast(line);
                Q_EMIT self->sourceShared();
            },
            Qt::QueuedConnection);
    });
}

qint64 AccessState::sourceFileCount(const QString& location)
{
    SQLiteStore* s = store();
    return location.isEmpty() || !s ? 0 : s->folderInventory(location).files;
}

void AccessState::shareSelectionWithAI()
{
    const IdSet before = nominated();
    const Files selected = m_services.find ? m_services.find->selectedResultFiles() : Files();
    const bool skippedAny = !nominateAll(selected).isEmpty();
    const qint64 shared = nominated().size() - before.size();
    // The refusal's toast names what was left out; it is not replaced.
    if (shared > 0 && !skippedAny)
        toast(QStringLiteral("Shared ") + groupedNumber(shared)
              + (shared == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) + QStringLiteral(" with AI"));
    if (m_services.find)
        m_services.find->clearResultSelection();
}

QStringList AccessState::nominateAll(const Files& files)
{
    SQLiteStore* s = store();
    IdSet shared = nominated();
    QStringList skipped;
    for (const ScannedFile& f : files) {
        if (shared.contains(f.id))
            continue;
        if (isSensitivePath(f.path)) {
            skipped << f.name;
            continue;
        }
        if (!s)
            continue;
        shared.insert(f.id);
        // A folder shares everything in it, as from every other place.
        if (f.isDir)
            s->exposeUnder(f.path);
        else
            s->setExposure(f.path, true);
    }
    // With a folder, the files in it the index shared with it.
    if (std::any_of(files.begin(), files.end(), [](const ScannedFile& f) { return f.isDir; }))
        shared.unite(sharedIds());
    setNominated(shared);
    if (!skipped.isEmpty())
        toastFailure(QStringLiteral("Not shared (sensitive location): ") + skipped.join(QStringLiteral(", ")));
    return skipped;
}

void AccessState::toggleNominate(const FileRow& row)
{
    const ScannedFile& file = row.file();
    SQLiteStore* s = store();
    if (!s)
        return;
    IdSet shared = nominated();
    if (shared.remove(file.id)) {
        s->removeExposure(file.path);
        // A folder it lies in no longer shares what appears in it later.
        s->removeExposureAbove(file.path);
        setNominated(sharedIds());
        toast(QStringLiteral("Removed from AI access"));
        return;
    }
    if (!file.path.startsWith(QLatin1Char('/')) || isSensitivePath(file.path)) {
        toastFailure(QStringLiteral("Not shared (sensitive location): ") + file.name);
        return;
    }
    // A folder shares everything in it, now and what appears in it later
    // (the rows of new files are added when the index changes).
    if (file.isDir || QFileInfo(file.path).isDir()) {
        s->exposeUnder(file.path);
        setNominated(sharedIds());
    } else {
        s->setExposure(file.path, true);
        shared.insert(file.id);
        setNominated(shared);
    }
    toast(QStringLiteral("Shared with AI"));
}

bool AccessState::shareForInsights(const ScannedFile& file)
{
    // Insights read what is shared: a file in a sensitive place is neither.
    if (isSensitivePath(file.path)) {
        toastFailure(QStringLiteral("Not shared (sensitive location): ") + file.name);
        return false;
    }
    if (!m_nominated.contains(file.id)) {
        IdSet shared = m_nominated;
        shared.insert(file.id);
        const QString path = file.path;
        writeExposureLater([path](SQLiteStore& s) { s.setExposure(path, true); });
        setNominated(shared);
        refreshSharedGroups();
    }
    return true;
}

void AccessState::unshareForInsights(const ScannedFile& file)
{
    IdSet shared = m_nominated;
    shared.remove(file.id);
    setNominated(shared);
    // A failed delete is logged by the store and the rest goes on.
    const QString path = file.path;
    writeExposureLater([path](SQLiteStore& s) { s.removeExposure(path); });
    // The groups as saved; one that cannot be read is left as it is rather
    // than replaced by what could be read of it.
    if (m_context.settings) {
        if (const auto groups = ShareGroup::listFromJson(m_context.settings->object(SettingsKeys::shareGroups))) {
            const QList<ShareGroup> kept = SharedGroups::withoutPath(*groups, file.path);
            if (kept != *groups)
                m_context.settings->setValue(SettingsKeys::shareGroups, ShareGroup::listToJson(kept));
        }
    }
    loadShareGroups();
    refreshSharedGroups();
}

void AccessState::writeExposureLater(std::function<void(SQLiteStore&)> write)
{
    // The shared set above is the application's own record and changes at
    // once; the allow-list rows korvane-mcp reads follow on the write queue
    // without holding up the screen.
    if (!m_exposureWrites) {
        m_exposureWrites = new QThreadPool(this);
        m_exposureWrites->setMaxThreadCount(1);
    }
    std::shared_ptr<SQLiteStore> s = m_context.sharedStore();
    if (!s)
        return;
    m_exposureWrites->start([s, write = std::move(write)] { write(*s); });
}
