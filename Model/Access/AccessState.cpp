/*
 * Turns share, unshare and hand-off requests from the AI access screen into changes of the shared
 * id set, the store's allow-list, the saved groups and the two display models. A folder share has
 * a fixed order: its paths are nominated, its group is recorded from what is now shared, and the
 * lists are recomputed from both. Groups are saved as one whole list, so the stored ones are
 * loaded before one is added. Hand-offs fill the clipboard before another application opens. The
 * type query runs on a worker thread and posts its rows back to the main thread, where the state
 * changes.
 */
#include "Model/Access/AccessState.h"

#include "Model/Access/AccessPresentation.h"
#include "Model/Access/AssistantHandoffs.h"
#include "Model/Access/BridgeState.h"
#include "Model/Access/SharedGroups.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Search/FindState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/AppLauncher.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {

// The leading space lets the word follow a number directly: 1 gives "1 file", while 0 and 2 give
// "0 files" and "2 files".
QString filesWord(qint64 n) { return n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"); }

// Takes URLs and plain paths alike: a file URL is decoded to its path, so %20 becomes a space,
// while /home/a/Docs has no file scheme and is kept as written. Empty entries are dropped, so a
// list of blanks ends in the callers' empty-list check.
QStringList localPaths(const QVariantList& urls)
{
    QStringList out;
    for (const QVariant& v : urls) {
        const QUrl url = v.toUrl();
        const QString path = url.isLocalFile() ? url.toLocalFile() : v.toString();
        if (!path.isEmpty())
            out << path;
    }
    return out;
}

} // namespace

// Both models are children of this object and live as long as it does, which lets the header offer
// them as CONSTANT properties: a refresh replaces their contents, not the pointers.
AccessState::AccessState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services)),
      m_groupsModel(new SharedGroupModel(this)), m_looseModel(new FileRowModel(this))
{
    // The sharable assistants are worked out from localClients at each read, so their notify
    // signal has to follow that list's, or bindings would keep old rows.
    connect(this, &AccessState::localClientsChanged, this, &AccessState::clientsChanged);
}

QVariantList AccessState::shareGroupRows() const
{
    QVariantList out;
    for (const ShareGroup& g : m_shareGroups)
        out << g.toJson().toVariantMap();
    return out;
}

void AccessState::setAiAccessGrid(bool on)
{
    if (m_aiAccessGrid == on)
        return;
    m_aiAccessGrid = on;
    Q_EMIT aiAccessGridChanged();
}

QList<LocalClient> AccessState::sharableAssistants() const
{
    return AssistantHandoffs::sharableAssistants(m_localClients);
}

QVariantList AccessState::sharableAssistantRows() const
{
    QVariantList out;
    for (const LocalClient& c : sharableAssistants())
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}, {QStringLiteral("icon"), c.icon}};
    return out;
}

bool AccessState::permOpen() const
{
    return m_context.settings && m_context.settings->boolValue(SettingsKeys::aiAccessPermOpen, false);
}

void AccessState::setPermOpen(bool open)
{
    // Without settings there is nowhere to keep the choice, so nothing changes and no signal goes
    // out.
    if (!m_context.settings || permOpen() == open)
        return;
    // Stored before the signal, because permOpen() reads the settings and bindings read it again
    // when the signal arrives.
    m_context.settings->setBool(SettingsKeys::aiAccessPermOpen, open);
    Q_EMIT permOpenChanged();
}

// ---- Presentation

namespace {

// Tells "not paged yet" from a real page size: QML's undefined and null both give nullopt rather
// than 0, as does text that is no number. 120 and "120" both give 120.
std::optional<int> storedLimit(const QVariant& stored)
{
    bool ok = false;
    const int n = stored.toInt(&ok);
    return stored.isValid() && !stored.isNull() && ok ? std::optional<int>(n) : std::nullopt;
}

// Rebuilds a client from the object QML hands back; the icon is not carried over. A missing key
// reads as empty text or false, and a category other than exactly "agent" counts as a client.
LocalClient clientFrom(const QVariantMap& m)
{
    LocalClient c;
    c.id = m.value(QStringLiteral("id")).toString();
    c.name = m.value(QStringLiteral("name")).toString();
    c.category = m.value(QStringLiteral("category")).toString() == QLatin1String("agent") ? LocalClient::Category::agent
                                                                                          : LocalClient::Category::client;
    c.installed = m.value(QStringLiteral("installed")).toBool();
    c.connected = m.value(QStringLiteral("connected")).toBool();
    return c;
}

} // namespace

// These forwards make the AccessPresentation functions callable from QML; wording and limits
// belong there, not here.
bool AccessState::isWide(double width) const { return AccessPresentation::isWide(width); }
QString AccessState::filesSuffix(qint64 count) const { return AccessPresentation::filesSuffix(count); }
QString AccessState::headerTitle(qint64 count) const { return AccessPresentation::headerTitle(count); }
QString AccessState::statusPill(bool accessOn, qint64 count) const
{
    return AccessPresentation::statusPill(accessOn, count);
}
QString AccessState::filesHeader(qint64 groups, qint64 files) const
{
    return AccessPresentation::filesHeader(groups, files);
}

QVariantMap AccessState::groupPage(int total, const QVariant& stored) const
{
    const AccessPresentation::Page p = AccessPresentation::page(total, storedLimit(stored));
    return {{QStringLiteral("limit"), p.limit},
            {QStringLiteral("shown"), p.shown},
            {QStringLiteral("remaining"), p.remaining},
            {QStringLiteral("moreText"), p.moreText}};
}

int AccessState::nextGroupLimit(const QVariant& stored) const
{
    return AccessPresentation::nextLimit(storedLimit(stored));
}

QString AccessState::linkedHeader(const QVariant& clients) const
{
    QList<LocalClient> list;
    for (const QVariant& v : clients.toList())
        list << clientFrom(v.toMap());
    return AccessPresentation::linkedHeader(list);
}

QVariantMap AccessState::clientStatus(const QVariantMap& client) const
{
    using AccessPresentation::Status;
    const Status s = AccessPresentation::status(clientFrom(client));
    // Indexed by the enum's value, so the order must match Status: linked 0, installed 1, agent 2,
    // notInstalled 3, which QML sees as "none". A new status needs its entry here, or the index
    // runs past the array.
    static const char* kinds[] = {"linked", "installed", "agent", "none"};
    return {{QStringLiteral("text"), AccessPresentation::statusText(s)},
            {QStringLiteral("kind"), QString::fromLatin1(kinds[int(s)])}};
}

QString AccessState::clientAction(const QVariantMap& client) const
{
    return AccessPresentation::actionLabel(clientFrom(client));
}

QString AccessState::maskedSecret(const QString& value) const { return AccessPresentation::maskedSecret(value); }
QString AccessState::bridgeDetail(qint64 sharedCount) const { return AccessPresentation::bridgeDetail(sharedCount); }
QString AccessState::tunnelCommand(const QString& url) const { return AccessPresentation::tunnelCommand(url); }
QString AccessState::folderOf(const QString& path) const { return AccessPresentation::folderOf(path); }

// ---- Saved groups

void AccessState::setShareGroups(const QList<ShareGroup>& groups)
{
    // Changes and announces the list in memory only; a caller that wants it kept calls
    // saveShareGroups() afterwards.
    m_shareGroups = groups;
    Q_EMIT shareGroupsChanged();
}

// Needed before a group is added or removed: with the stored list still unread, the save that
// follows would overwrite it with the little that is in memory.
void AccessState::ensureLoaded()
{
    if (!m_loaded)
        loadShareGroups();
}

void AccessState::saveShareGroups()
{
    // From here the list in memory is the current one, so a later ensureLoaded() must not replace
    // it from the settings.
    m_loaded = true;
    if (m_context.settings)
        m_context.settings->setValue(SettingsKeys::shareGroups, ShareGroup::listToJson(m_shareGroups));
}

void AccessState::loadShareGroups()
{
    // Set even when nothing can be read, so ensureLoaded() tries once. Direct calls, as from
    // prepareScreen(), read again each time.
    m_loaded = true;
    if (!m_context.settings)
        return;
    // A stored list that cannot be read leaves the groups as they are.
    if (const auto groups = ShareGroup::listFromJson(m_context.settings->object(SettingsKeys::shareGroups)))
        setShareGroups(*groups);
}

// ---- Display

std::pair<QList<AccessState::SharedDisplayGroup>, AccessState::Files> AccessState::computeSharedGroups() const
{
    SQLiteStore* s = store();
    const IdSet ids = m_nominated;
    if (!s || ids.isEmpty())
        return {};
    std::vector<ScannedFile> rows = s->files(std::vector<qint64>(ids.cbegin(), ids.cend()));
    // The screen lists the files it can read: a shared folder's own row (and
    // those of its sub-folders) is no file, its files are listed instead.
    std::erase_if(rows, [](const ScannedFile& f) { return f.isDir; });
    const QString home = m_services.homeFolder ? m_services.homeFolder() : QDir::homePath();
    SharedGroups::Display d = SharedGroups::compute(rows, m_shareGroups, home);
    return {d.groups, d.loose};
}

void AccessState::refreshSharedGroups()
{
    const auto [groups, loose] = computeSharedGroups();
    SQLiteStore* s = store();
    const IdSet namesOnly = s ? s->namesOnlyShareIds() : IdSet();
    // Done before the models are filled, so rows redrawn by them already get the new answer from
    // isNamesOnly(). The revision moves only when the set differs, which spares the views needless
    // work.
    if (namesOnly != m_namesOnly) {
        m_namesOnly = namesOnly;
        ++m_namesOnlyRevision;
        Q_EMIT namesOnlyChanged();
    }
    m_groupsModel->setGroups(groups);
    m_looseModel->setFiles(loose);
}

void AccessState::prepareScreen()
{
    // Read again even if already loaded, and before the refresh, since the lists are grouped by
    // these saved groups.
    loadShareGroups();
    refreshSharedGroups();
}

// ---- Sharing

void AccessState::recordDirGroup(const QString& path)
{
    ensureLoaded();
    SQLiteStore* s = store();
    if (!s || path.isEmpty())
        return;
    // Starts from the shared ids rather than the whole index, so a file left out of the share does
    // not enter the group. The paths must therefore be nominated before this method is called.
    const IdSet ids = m_nominated;
    const std::vector<ScannedFile> rows = s->files(std::vector<qint64>(ids.cbegin(), ids.cend()));
    // The slash keeps siblings out: for /home/a/Docs the prefix /home/a/Docs/ does not match
    // /home/a/Docs2/x.txt. The root stays "/", as "//" would match nothing.
    const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
    QStringList kept;
    for (const ScannedFile& f : rows) {
        if (f.path == path || f.path.startsWith(prefix))
            kept << f.path;
    }
    if (kept.isEmpty())
        return;
    const QString home = m_services.homeFolder ? m_services.homeFolder() : QDir::homePath();
    // The id is built from the path, so sharing /home/a/Docs again gives the same
    // "dir:/home/a/Docs".
    const ShareGroup group{QStringLiteral("dir:") + path, SharedGroups::lastComponent(path), QStringLiteral("dir"),
                           SharedGroups::abbreviate(path, home), kept};
    setShareGroups(SharedGroups::merged(m_shareGroups, group));
    saveShareGroups();
}

void AccessState::shareDirWithAI(const QString& path)
{
    const qint64 count = nominatePaths({path});
    recordDirGroup(path);
    refreshSharedGroups();
    toast(QStringLiteral("Shared ") + groupedNumber(count) + filesWord(count) + QStringLiteral(" with AI"));
}

void AccessState::shareChosenFolders(const QVariantList& urls) { shareFolders(localPaths(urls)); }

void AccessState::shareChosenFiles(const QVariantList& urls) { shareFiles(localPaths(urls)); }

void AccessState::shareFolders(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    qint64 total = 0;
    for (const QString& p : paths) {
        total += nominatePaths({p});
        // Cleaned because recordDirGroup() compares text: with a trailing slash the prefix would
        // be /home/a/Docs// and match no row.
        recordDirGroup(QDir::cleanPath(p));
    }
    refreshSharedGroups();
    if (total < 1)
        toastFailure(QStringLiteral("Those folders aren't indexed yet — add them in Sources first, then share."));
    else
        toast(QStringLiteral("Shared ") + groupedNumber(total) + filesWord(total) + QStringLiteral(" with your assistant"));
}

void AccessState::shareFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const qint64 total = nominatePaths(paths);
    refreshSharedGroups();
    if (total < 1)
        toastFailure(QStringLiteral("Nothing added — those files are always-blocked or couldn't be read."));
    else
        toast(QStringLiteral("Shared ") + groupedNumber(total) + filesWord(total) + QStringLiteral(" with your assistant"));
}

void AccessState::shareFilteredType(const QString& group)
{
    // Find's source scope, else its folder scope; none for everything.
    std::optional<QString> scope;
    // A source scope wins over a folder scope. With /home/a/Docs as the scope, the messages and
    // the set's name say "Docs".
    if (const FindState* find = m_services.find)
        scope = find->sourceScope() ? find->sourceScope() : find->scopeRootPath();
    const QString scopeLabel = scope ? SharedGroups::lastComponent(*scope) : QStringLiteral("all sources");
    toast(QStringLiteral("Sharing ") + group + QStringLiteral(" in ") + scopeLabel + QStringLiteral(" with AI…"));

    const QString order = m_services.find ? m_services.find->orderSQL() : QStringLiteral("file.modified DESC");
    // The worker's copy of this shared pointer keeps the store alive until the query ends, even if
    // this object goes first.
    std::shared_ptr<SQLiteStore> s = m_context.sharedStore();
    if (!s)
        return;
    // Tested only once the result is back on the main thread; a test on the worker could pass just
    // before the object is deleted.
    QPointer<AccessState> self(this);
    const QString today = QLocale().toString(m_context.now().date(), QStringLiteral("d MMM"));
    (void)QtConcurrent::run([self, s, order, group, scope, scopeLabel, today] {
        // Takes at most 100000 rows in Find's order, so for a larger type group that order decides
        // which files are shared.
        const std::vector<ScannedFile> rows = s->filesOfGroup(group, scope, order, 100000);
        QMetaObject::invokeMethod(
            qApp,
            [self, rows, group, scope, scopeLabel, today] {
                if (!self)
                    return;
                if (rows.empty()) {
                    self->toastFailure(QStringLiteral("No ") + group + QStringLiteral(" in ") + scopeLabel
                                       + QStringLiteral(" to share"));
                    return;
                }
                QStringList paths;
                paths.reserve(qsizetype(rows.size()));
                for (const ScannedFile& f : rows)
                    paths << f.path;
                // The closing message uses this count, not the number of rows found, because
                // sensitive places are skipped and it can be lower.
                const qint64 count = self->nominatePaths(paths);
                self->ensureLoaded();
                // Type and scope make the id, such as "set:PDFs|/home/a/Docs" or "set:PDFs|all".
                // The date is only in the name, so the same share on another day has the same id.
                const ShareGroup set{QStringLiteral("set:") + group + QLatin1Char('|') + scope.value_or(QStringLiteral("all")),
                                     scopeLabel + QStringLiteral(" — ") + group + QStringLiteral(" · ") + today,
                                     QStringLiteral("set"),
                                     countText(qint64(rows.size()), QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" · shared set"), paths};
                self->setShareGroups(SharedGroups::merged(self->m_shareGroups, set));
                self->saveShareGroups();
                self->refreshSharedGroups();
                self->toast(QStringLiteral("Shared ") + groupedNumber(count) + QLatin1Char(' ') + group
                            + QStringLiteral(" in ") + scopeLabel + QStringLiteral(" with your assistant"));
            },
            Qt::QueuedConnection);
    });
}

void AccessState::unshareRows(const Files& files)
{
    if (files.isEmpty())
        return;
    // Edited as a copy and handed over once after the loop, when the allow-list rows are already
    // gone.
    IdSet ids = m_nominated;
    SQLiteStore* s = store();
    for (const ScannedFile& f : files) {
        ids.remove(f.id);
        // The row of this path only: a folder row's files are shown, and
        // unshared, on their own.
        if (s) {
            s->removeExposureRow(f.path);
            // A folder it lies in no longer shares what appears in it later.
            s->removeExposureAbove(f.path);
        }
    }
    setNominated(ids);
}

void AccessState::clearNominations()
{
    setNominated({});
    if (SQLiteStore* s = store())
        s->clearExposure();
    // No load is needed first: the save replaces whatever the settings held with an empty list and
    // marks the groups as loaded, so ensureLoaded() cannot bring old ones back.
    setShareGroups({});
    saveShareGroups();
    m_groupsModel->setGroups({});
    m_looseModel->setFiles({});
}

void AccessState::removeSharedGroup(const QString& id)
{
    ensureLoaded();
    Files shown;
    for (const SharedDisplayGroup& g : m_groupsModel->groups()) {
        if (g.id == id) {
            // A copy, since the models are refilled further down. An id that is not displayed
            // leaves this empty, yet its saved group is still dropped below.
            shown = g.files;
            break;
        }
    }
    // With the files, the folder rows the group shared, which are not listed.
    if (SQLiteStore* s = store()) {
        for (const ShareGroup& g : std::as_const(m_shareGroups)) {
            if (g.id != id)
                continue;
            // Ordinary file paths are passed over, as the files the block shows are already in the
            // list; folder rows are the ones computeSharedGroups() filters out.
            for (const QString& p : g.paths)
                if (const std::optional<ScannedFile> row = s->fileRow(p); row && row->isDir)
                    shown << *row;
        }
    }
    unshareRows(shown);
    QList<ShareGroup> kept;
    for (const ShareGroup& g : std::as_const(m_shareGroups)) {
        if (g.id != id)
            kept << g;
    }
    setShareGroups(kept);
    saveShareGroups();
    refreshSharedGroups();
}

void AccessState::removeSharedFile(const FileRow& row)
{
    const ScannedFile& file = row.file();
    unshareForInsights(file);
    // The unshare also took the path out of the saved groups.
    loadShareGroups();
    refreshSharedGroups();
    // A block whose last file went shows nothing any more: the folder rows it
    // shared go with it rather than stay shared out of sight.
    QStringList emptied;
    // The ids are gathered first because removeSharedGroup() replaces m_shareGroups, which must
    // not happen while this loop walks it.
    for (const ShareGroup& g : std::as_const(m_shareGroups)) {
        const auto& shown = m_groupsModel->groups();
        if (std::none_of(shown.begin(), shown.end(), [&](const SharedDisplayGroup& d) { return d.id == g.id; }))
            emptied << g.id;
    }
    for (const QString& id : std::as_const(emptied))
        removeSharedGroup(id);
}

// ---- Hand-offs

void AccessState::copyFilePrompt(const FileRow& file)
{
    putText(AssistantHandoffs::filePrompt(file.file()));
    toast(QStringLiteral("Prompt copied — paste into your assistant"));
}

void AccessState::copyGroupPrompt(const QString& id)
{
    for (const SharedDisplayGroup& g : m_groupsModel->groups()) {
        if (g.id == id)
            return copyGroupPrompt(g);
    }
}

void AccessState::copyGroupPrompt(const SharedDisplayGroup& group)
{
    putText(AssistantHandoffs::groupPrompt(group.kind, group.label));
    toast(QStringLiteral("Prompt copied — paste into your assistant"));
}

void AccessState::openFileInAssistant(const FileRow& file, const QString& clientId)
{
    // Looks in the clients as last detected; an id no longer among them does nothing.
    for (const LocalClient& c : std::as_const(m_localClients)) {
        if (c.id == clientId)
            return openFileInAssistant(file.file(), c);
    }
}

void AccessState::openFileInAssistant(const ScannedFile& file, const LocalClient& client)
{
    putText(AssistantHandoffs::filePrompt(file));
    toast(QStringLiteral("Prompt copied — paste into ") + client.name);
    // The message shows before the other application takes the focus; a
    // state object gone by then opens nothing.
    QPointer<AccessState> self(this);
    // The client is captured by value, as localClients may be replaced by a new detection during
    // the delay.
    auto run = [self, client] {
        if (self)
            self->launchClient(client);
    };
    if (m_context.timers)
        m_context.timers->singleShot(handoffDelayMs, this, run);
    else
        TimerSource().singleShot(handoffDelayMs, this, run);
}

void AccessState::openProvider(const QString& name)
{
    const std::optional<QUrl> web = AssistantHandoffs::providerWebApp(name);
    if (!web)
        return;
    BridgeState* bridge = m_services.bridge;
    // Three answers: running, not running, or unknown when there is neither a bridge nor the
    // service. Unknown does not equal false, so the start below is skipped for it.
    const auto running = [&]() -> std::optional<bool> {
        if (m_services.bridgeRunning)
            return m_services.bridgeRunning();
        return bridge ? std::optional<bool>(bridge->httpRunning()) : std::nullopt;
    };
    QString token;
    if (running() == false) {
        // The published token follows only with the bridge's ready report;
        // the configuration carries the token of this start.
        if (m_services.startBridge) {
            token = m_services.startBridge();
        } else if (bridge) {
            // This toggles, so it may be reached only when the bridge is known to be stopped; on a
            // running bridge it would switch it off.
            bridge->toggleHTTP();
            token = bridge->serverToken();
        }
    } else if (m_services.bridgeToken) {
        token = m_services.bridgeToken();
    } else if (bridge) {
        token = bridge->httpToken();
    }
    if (m_services.bridgeConfig)
        putText(m_services.bridgeConfig(token));
    else if (bridge)
        putText(bridge->httpConfigJSON(token));
    // Comes last, so the configuration is already on the clipboard when the browser takes the
    // focus.
    if (m_services.openWebApp)
        m_services.openWebApp(*web);
    else
        AppLauncher::openWebAddress(*web);
}
