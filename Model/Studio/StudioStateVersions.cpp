// The studio's version list: pushing, stepping back and forth, showing and
// restoring versions, emptying the document and preparing the studio. Every
// change of the versions or of the version on show saves the project.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioProjectStore.h"

void StudioState::prepare()
{
    reloadKits();
    reloadProjects();
    const bool usable = !m_services.engineAvailable || m_services.engineAvailable(m_engine);
    if (!usable && m_services.usableEngines) {
        // In memory only: the stored choice is read again at the next start.
        const QList<ChatEngine> engines = m_services.usableEngines();
        if (!engines.isEmpty())
            publishEngine(engines.first());
    }
}

void StudioState::appendMessage(ChatMsg::Role role, const QString& text, const QStringList& activity)
{
    ChatMsg message;
    message.role = role;
    message.text = text;
    message.activity = activity;
    QList<ChatMsg> next = m_messageList;
    next << message;
    setMessageList(next);
}

void StudioState::pushVersion(const QString& html, const QString& note, const QStringList& activity)
{
    QStringList versions = m_versions;
    QStringList notes = m_versionNotes;
    const int ix = m_versionIx;
    // No branches: a version pushed while an older one is on show replaces
    // every later one.
    if (ix < versions.size() - 1) {
        versions = versions.mid(0, std::max(ix + 1, 0));
        if (notes.size() > versions.size())
            notes = notes.mid(0, versions.size());
    }
    versions << html;
    while (notes.size() < versions.size() - 1)
        notes << QStringLiteral("Version %1").arg(notes.size() + 1);
    notes << note;
    setVersions(versions);
    setVersionNotes(notes);
    setVersionIx(int(versions.size()) - 1);
    appendMessage(ChatMsg::Role::assistant, note, activity);
    persist();
}

void StudioState::keepPartialDraft(const QString& html, const QStringList& activity)
{
    // After every version the document has: the finished ones stay reachable.
    setVersionIx(int(m_versions.size()) - 1);
    pushVersion(html, QStringLiteral("Stopped — kept the partial draft %1").arg(nextVersionTag()), activity);
}

void StudioState::undo()
{
    if (m_versionIx < 1)
        return;
    setVersionIx(m_versionIx - 1);
    persist();
}

void StudioState::redo()
{
    if (!canRedo())
        return;
    setVersionIx(m_versionIx + 1);
    persist();
}

void StudioState::showVersion(int index)
{
    if (index < 0 || index >= m_versions.size())
        return;
    setVersionIx(index);
    persist();
}

void StudioState::restoreVersion(int index)
{
    const int count = int(m_versions.size());
    if (index < 0 || index >= count || (index == count - 1 && m_versionIx == index)) {
        // Nothing to add; a document without versions keeps showing none.
        if (count > 0)
            setVersionIx(std::max(m_versionIx, 0));
        return;
    }
    const QString html = m_versions.at(index);
    setVersionIx(count - 1);
    pushVersion(html, QStringLiteral("Restored v%1 (v%2).").arg(index + 1).arg(count + 1), {});
}

void StudioState::clear()
{
    setMessageList({});
    setVersions({});
    setVersionNotes({});
    setVersionIx(-1);
    setLiveHTML({});
    setProgress({});
    setProjectID(std::nullopt);
    setMedia({});
    setPendingShots({});
    setDocName({});
    setPage(std::nullopt);
}
