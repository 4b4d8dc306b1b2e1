// The studio's projects: saving the open document into its folder after every
// version change, and the project commands (new, open, clone, use as base,
// template flag, rename, delete).
#include "Model/Studio/StudioState.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/StudioProjectStore.h"
#include "Platform/Desktop/Trash.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Carries the open document between the state's members and its project folder: persist gathers
// the members into a draft and saves it, and openProject fills them from a stored project. Saving,
// cloning and deleting edit m_projectList in memory, while renaming and the template flag reread
// it from disk through reloadProjects. Starting, opening, cloning and using as a base first ask
// refuseWhileThinking, since they replace the open document. The overloads taking an id look the
// project up in that list and do nothing when it is not there.
QString trimmed(const QString& name) { return name.trimmed(); }

} // namespace

std::optional<StudioProject> StudioState::projectWithID(const QString& id) const
{
    for (const StudioProject& project : m_projectList)
        if (project.id == id)
            return project;
    return std::nullopt;
}

void StudioState::reloadProjects() { setProjectList(StudioProjectStore::list(projectsRoot())); }

bool StudioState::refuseWhileThinking()
{
    // True means the caller must stop; the user has then been told why.
    if (!m_thinking)
        return false;
    m_context.flashFailure(busyMessage());
    return true;
}

void StudioState::persist()
{
    // Checked before ensureProjectID, so a document without a version does not ask for a project
    // id.
    if (m_versions.isEmpty())
        return;
    const QString id = ensureProjectID();

    // The name is the document's own, else the one listed for this id, else the start of the first
    // user message, else a fixed title. Messages of the assistant are passed over, so a
    // conversation holding only those gets the fixed title.
    QString name = m_docName;
    if (name.isEmpty()) {
        if (const std::optional<StudioProject> listed = projectWithID(id))
            name = listed->name;
    }
    if (name.isEmpty()) {
        const auto firstUser = std::find_if(m_messageList.begin(), m_messageList.end(),
                                            [](const ChatMsg& m) { return m.role == ChatMsg::Role::user; });
        name = firstUser != m_messageList.end() ? BrandKitStore::leadingCharacters(firstUser->text, 48) : QStringLiteral("Untitled document");
    }

    StudioProjectStore::Draft draft;
    draft.id = id;
    draft.name = name;
    if (const std::optional<BrandKit> kit = brand())
        draft.brandID = kit->id;
    for (const ScannedFile& file : m_sourceFiles)
        draft.sourcePaths << file.path;
    draft.versions = m_versions;
    draft.versionIx = m_versionIx;
    // openProject reads "user" back as the user and takes every other role as the assistant, so
    // the two spellings must change together.
    for (const ChatMsg& message : m_messageList)
        draft.messages.append({message.role == ChatMsg::Role::user ? QStringLiteral("user") : QStringLiteral("assistant"),
                               message.text});
    draft.notes = m_versionNotes;
    draft.page = m_page;

    // Nothing is reported: the document in memory stays as it is and the next
    // change saves it again.
    const std::optional<StudioProject> saved = StudioProjectStore::save(draft, projectsRoot());
    if (!saved)
        return;
    // The saved project moves to the front and its old entry is dropped: saving B in a list A, B,
    // C gives B, A, C. A project saved for the first time is simply added in front.
    QList<StudioProject> projects;
    projects << *saved;
    for (const StudioProject& project : m_projectList)
        if (project.id != id)
            projects << project;
    setProjectList(projects);
}

void StudioState::startNewDocument(const QString& name, const StudioPageSpec& page)
{
    if (refuseWhileThinking())
        return;
    // The waiting files are taken out before clear() and added after it, so they become sources of
    // the new document. A refusal above leaves them waiting.
    const QList<ScannedFile> handoff = pendingHandoffFiles;
    pendingHandoffFiles.clear();
    clear();
    setDocName(trimmed(name));
    setPage(page);
    for (const ScannedFile& file : handoff)
        addSource(file);
}

void StudioState::startNewDocument(const QString& name, double width, double height, const QString& label)
{
    startNewDocument(name, StudioPageSpec{width, height, label});
}

void StudioState::openProject(const StudioProject& project)
{
    if (refuseWhileThinking())
        return;
    // Files waiting for a new document are given up when an existing project is opened instead.
    pendingHandoffFiles.clear();
    const StudioProjectStore::Contents contents = StudioProjectStore::loadContents(project);

    setProjectID(project.id);
    // The versions go in before the index that points into them.
    setVersions(contents.versions);
    setVersionNotes(contents.notes);
    setVersionIx(contents.versionIx);
    QList<ChatMsg> messages;
    for (const StudioProjectStore::Message& stored : contents.messages) {
        ChatMsg message;
        message.role = stored.role == QLatin1String("user") ? ChatMsg::Role::user : ChatMsg::Role::assistant;
        message.text = stored.text;
        messages << message;
    }
    // The flag is up only during this call, so code reached from setMessageList can tell a stored
    // conversation being loaded from one that grows.
    m_conversationOpening = true;
    setMessageList(messages);
    m_conversationOpening = false;
    setDocName(project.name);
    setPage(contents.page);

    // Sources no longer in the index are dropped.
    QList<ScannedFile> sources;
    for (const QString& path : project.sourcePaths) {
        std::optional<ScannedFile> row;
        // The service, when set, is asked instead of the store. With neither, row stays empty and
        // no source is kept.
        if (m_services.fileRow)
            row = m_services.fileRow(path);
        else if (SQLiteStore* store = m_context.store())
            row = store->fileRow(path);
        if (row)
            sources << *row;
    }
    setSourceFiles(sources);

    if (project.brandID) {
        if (const std::optional<BrandKit> kit = kitWithID(*project.brandID))
            setBrand(kit);
    }
    loadMedia();
    // Staged shots, live HTML and the progress line belong to what was open before, not to the
    // stored project, so they start empty.
    setPendingShots({});
    setLiveHTML({});
    setProgress({});
    m_context.flashToast(QStringLiteral("Opened “%1”").arg(project.name));
}

void StudioState::cloneProject(const StudioProject& project)
{
    // Refused before the copy is made: opening it would be refused anyway and
    // leave a stray project behind.
    if (refuseWhileThinking())
        return;
    const std::optional<StudioProject> copy = StudioProjectStore::clone(project, projectsRoot());
    if (!copy) {
        m_context.flashFailure(QStringLiteral("Couldn't clone the project"));
        return;
    }
    // The copy is listed before it is opened, so projectWithID can find it once its id is the open
    // one.
    QList<StudioProject> projects = m_projectList;
    projects.prepend(*copy);
    setProjectList(projects);
    openProject(*copy);
}

void StudioState::useProjectAsBase(const StudioProject& project)
{
    if (refuseWhileThinking())
        return;
    // The same steps as cloneProject with another store call. What gets opened is the new project,
    // so later saves go to it and not to the one passed in.
    const std::optional<StudioProject> base = StudioProjectStore::cloneAsBase(project, projectsRoot());
    if (!base) {
        m_context.flashFailure(QStringLiteral("Couldn't start from that template"));
        return;
    }
    QList<StudioProject> projects = m_projectList;
    projects.prepend(*base);
    setProjectList(projects);
    openProject(*base);
}

void StudioState::toggleTemplate(const StudioProject& project)
{
    // The new value is the opposite of the flag in the project passed in, not of one read from
    // disk, so a stale copy would set the flag it already has.
    const bool flag = !project.isTemplate;
    StudioProjectStore::setTemplate(project, flag);
    reloadProjects();
    m_context.flashToast(flag ? QStringLiteral("“%1” saved as a template").arg(project.name)
                              : QStringLiteral("“%1” is no longer a template").arg(project.name));
}

void StudioState::renameProject(const StudioProject& project, const QString& name)
{
    const QString newName = trimmed(name);
    if (newName.isEmpty())
        return;
    StudioProjectStore::rename(project, newName);
    reloadProjects();
    // An empty m_projectID never equals an id, so nothing happens here without an open project.
    // The document name must follow the rename: persist prefers m_docName to the listed name and
    // would otherwise save the old one again.
    if (m_projectID == project.id)
        setDocName(newName);
}

void StudioState::renameDocument(const QString& name)
{
    const QString newName = trimmed(name);
    if (newName.isEmpty() || newName == m_docName)
        return;
    setDocName(newName);
    // Without a project the name lives only in memory, and persist writes it with the first save.
    // The same holds for an id the list does not know.
    if (!m_projectID)
        return;
    if (const std::optional<StudioProject> project = projectWithID(*m_projectID)) {
        StudioProjectStore::rename(*project, newName);
        reloadProjects();
    }
}

bool StudioState::moveFolderToTrash(const QString& folder)
{
    return m_services.moveToTrash ? m_services.moveToTrash(folder) : Trash::moveItem(folder);
}

void StudioState::deleteProject(const StudioProject& project)
{
    // Only a folder that is this project's own (named by its id) is touched;
    // one already gone is simply taken off the list.
    const QFileInfo folder(project.folder);
    if (!project.id.isEmpty() && folder.isDir() && folder.fileName() == project.id) {
        // A failed move ends the command here, with the project still listed and, if it is the
        // open one, still open.
        if (!moveFolderToTrash(project.folder)) {
            m_context.flashFailure(QStringLiteral("Couldn't move “%1” to the Trash").arg(project.name));
            return;
        }
    }
    QList<StudioProject> projects;
    for (const StudioProject& p : m_projectList)
        if (p.id != project.id)
            projects << p;
    setProjectList(projects);
    if (m_projectID == project.id)
        clear();
}

void StudioState::openProject(const QString& id)
{
    // projectWithID hands out a copy, not a reference into m_projectList, so the project stays
    // valid while a command replaces that list.
    if (const std::optional<StudioProject> p = projectWithID(id))
        openProject(*p);
}

void StudioState::cloneProject(const QString& id)
{
    if (const std::optional<StudioProject> p = projectWithID(id))
        cloneProject(*p);
}

void StudioState::useProjectAsBase(const QString& id)
{
    if (const std::optional<StudioProject> p = projectWithID(id))
        useProjectAsBase(*p);
}

void StudioState::toggleTemplate(const QString& id)
{
    if (const std::optional<StudioProject> p = projectWithID(id))
        toggleTemplate(*p);
}

void StudioState::renameProject(const QString& id, const QString& name)
{
    if (const std::optional<StudioProject> p = projectWithID(id))
        renameProject(*p, name);
}

void StudioState::deleteProject(const QString& id)
{
    // The copy matters here: deleteProject replaces the list first and reads the project's id
    // again afterwards.
    if (const std::optional<StudioProject> p = projectWithID(id))
        deleteProject(*p);
}
