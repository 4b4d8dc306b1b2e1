// The studio state: construction, the derived values, the brand and engine
// read at start, the sources and the media list.
#include "Model/Studio/StudioState.h"

#include "Model/Assistant/ConversationGrounding.h"
#include "Model/Assistant/EngineChoice.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/StudioProjectStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Keeps the studio's published values, its list models and its derived values in step. A setter
// changes a plain value, the connections made in the constructor copy a changed list into its
// model, and signals of derived values are emitted again when something they depend on changes.
// The derived values are worked out on every read, so they hold no state that could go stale. The
// project id decides the project folder, and the media list is rebuilt from what that folder
// holds.
QVariant toQml(const StudioPageSpec& page)
{
    return QVariantMap{{QStringLiteral("w"), page.w}, {QStringLiteral("h"), page.h},
                       {QStringLiteral("label"), page.label}};
}

// The engine questions a test leaves unset are the conversations' own.
void StudioState::useGroundingEngines()
{
    const ConversationGrounding* grounding = m_services.grounding;
    // Without a grounding the unset functions stay empty, and calling an empty std::function
    // throws, so callers have to test them first.
    if (!grounding)
        return;
    // Only unset entries are filled, so a function supplied by the creator wins. The lambdas keep
    // the bare pointer, so the grounding must outlive this state.
    if (!m_services.engineAvailable)
        m_services.engineAvailable = [grounding](ChatEngine engine) { return grounding->engineChoice().available(engine); };
    if (!m_services.usableEngines)
        m_services.usableEngines = [grounding] { return grounding->engineChoice().usable(); };
    if (!m_services.anyEngineCanWrite)
        m_services.anyEngineCanWrite = [grounding] {
            const EngineChoice choice = grounding->engineChoice();
            return choice.onDeviceUsable() || choice.cloudConfig() || !choice.installedAgents().isEmpty();
        };
    if (!m_services.noEngineMessage)
        m_services.noEngineMessage = [grounding] { return grounding->engineChoice().unavailableMessage(); };
    if (!m_services.sourceManifest)
        m_services.sourceManifest = [grounding](const QList<ScannedFile>& files) {
            return grounding->documentManifest(files, true);
        };
}

StudioState::StudioState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    useGroundingEngines();
    m_messages = new ChatMessageModel(this);
    m_sources = new FileRowModel(this);
    m_projects = new StudioProjectRows(this);
    m_brandKits = new BrandKitRows(this);
    // The slot reads the flag when the signal fires, so code that opens a saved conversation has
    // to set m_conversationOpening before it publishes the list.
    connect(this, &StudioState::messageListChanged, this, [this] {
        if (m_conversationOpening)
            m_messages->showConversation(m_messageList);
        else
            m_messages->setMessages(m_messageList);
    });
    connect(this, &StudioState::sourceFilesChanged, this, [this] { m_sources->setFiles(m_sourceFiles); });
    connect(this, &StudioState::projectListChanged, this, [this] { m_projects->setProjects(m_projectList); });
    // The effective brand can change while the chosen id stays the same, for example when its kit
    // disappears, so a new kit list also announces the brand.
    connect(this, &StudioState::kitListChanged, this, [this] {
        m_brandKits->setKits(m_kitList);
        Q_EMIT brandChanged();
    });
    connect(this, &StudioState::brandIDChanged, this, &StudioState::brandChanged);
    for (auto changed : {&StudioState::versionsChanged, &StudioState::versionIxChanged}) {
        connect(this, changed, this, &StudioState::htmlChanged);
        connect(this, changed, this, &StudioState::canRedoChanged);
    }
}

StudioState::~StudioState() = default;

void StudioState::restoreChoices(const std::optional<QString>& brandID, ChatEngine engine)
{
    // The id is not checked against the kits here; one that matches no kit stays stored and
    // brand() falls back.
    publishBrandID(brandID);
    publishEngine(engine);
}

std::optional<BrandKit> StudioState::brand() const
{
    if (m_kitList.isEmpty())
        return std::nullopt;
    if (m_brandID) {
        for (const BrandKit& kit : m_kitList)
            if (kit.id == *m_brandID)
                return kit;
    }
    // Reached with no chosen id and also when the chosen kit is gone; m_brandID is left as it is.
    return m_kitList.first();
}

QVariant StudioState::brandQml() const
{
    const std::optional<BrandKit> kit = brand();
    // A null pointer variant reads as null in QML, where an empty QVariant would read as
    // undefined.
    if (!kit)
        return QVariant::fromValue(nullptr);
    return QVariantMap{{QStringLiteral("id"), kit->id},         {QStringLiteral("name"), kit->name},
                       {QStringLiteral("colors"), kit->colors}, {QStringLiteral("fonts"), kit->fonts},
                       {QStringLiteral("folder"), kit->folder}};
}

QString StudioState::html() const
{
    // Versions and index are published separately, so a listener may read between the two changes;
    // the range check then gives an empty document instead of an invalid access.
    if (m_versionIx >= 0 && m_versionIx < m_versions.size())
        return m_versions.at(m_versionIx);
    return {};
}

bool StudioState::canRedo() const { return m_versionIx >= 0 && m_versionIx < m_versions.size() - 1; }

int StudioState::nextVersionNumber() const
{
    // A push onto an older version keeps the versions up to the one on show.
    const int count = int(m_versions.size());
    // With 5 versions and index 2, three are kept and the next is number 4; with index 4 all five
    // are kept and the next is 6. Index -1 keeps none, giving 1.
    const int kept = m_versionIx < count - 1 ? std::max(m_versionIx, -1) + 1 : count;
    return kept + 1;
}

QString StudioState::nextVersionTag() const
{
    return QStringLiteral("(v%1).").arg(nextVersionNumber());
}

QString StudioState::projectsRoot() const
{
    return m_services.projectsRoot.isEmpty() ? StudioProjectStore::root() : m_services.projectsRoot;
}

QString StudioState::brandKitsRoot() const
{
    return m_services.brandKitsRoot.isEmpty() ? BrandKitStore::defaultRoot() : m_services.brandKitsRoot;
}

QString StudioState::ensureProjectID()
{
    // Only the id is made here, not the folder on disk.
    if (!m_projectID)
        setProjectID(StudioProjectStore::newId());
    return *m_projectID;
}

QString StudioState::projectFolder() const
{
    return m_projectID ? projectsRoot() + QLatin1Char('/') + *m_projectID : QString();
}

void StudioState::addSource(const ScannedFile& file)
{
    // Pictures leave before the duplicate check below, which covers sources only.
    if (imageExts.contains(file.ext.toLower())) {
        if (m_services.addMedia)
            m_services.addMedia({QUrl::fromLocalFile(file.path)});
        else
            addMedia({QUrl::fromLocalFile(file.path)});
        return;
    }
    const bool present = std::any_of(m_sourceFiles.begin(), m_sourceFiles.end(),
                                     [&](const ScannedFile& f) { return f.path == file.path; });
    if (present)
        return;
    // The list is set as a whole because changing m_sourceFiles in place would emit no signal and
    // leave the row model behind.
    QList<ScannedFile> next = m_sourceFiles;
    next << file;
    setSourceFiles(next);
}

void StudioState::loadMedia()
{
    // Without this check the empty project folder would turn the path below into "/media" at the
    // file system root.
    if (!m_projectID) {
        setMedia({});
        return;
    }
    // A folder that does not exist yet gives an empty list, and so empty media.
    const QStringList names =
        QDir(projectFolder() + QStringLiteral("/media")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList media;
    for (const QString& name : names) {
        // The suffix is compared in lower case, so "a.PNG" is taken, but the "shot-" prefix is
        // case sensitive.
        if (imageExts.contains(QFileInfo(name).suffix().toLower()) && !name.startsWith(QLatin1String("shot-")))
            media << QStringLiteral("media/") + name;
    }
    // Code-point order: upper case before lower case.
    std::sort(media.begin(), media.end());
    setMedia(media);
}
