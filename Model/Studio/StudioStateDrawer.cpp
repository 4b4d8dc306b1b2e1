// The projects drawer: its rows, rebuilt whenever the projects list or the
// open project changes, and the commands of a row's menu.
#include "Model/Studio/StudioState.h"

#include "Platform/Desktop/FileOpener.h"

#include <QFileInfo>

StudioProjectDrawerRows* StudioState::projectDrawer()
{
    if (!m_projectDrawer) {
        m_projectDrawer = new StudioProjectDrawerRows(this);
        connect(this, &StudioState::projectListChanged, this, &StudioState::refreshProjectDrawer);
        connect(this, &StudioState::projectIDChanged, this, &StudioState::refreshProjectDrawer);
        refreshProjectDrawer();
    }
    return m_projectDrawer;
}

void StudioState::refreshProjectDrawer()
{
    if (!m_projectDrawer) {
        projectDrawer();
        return;
    }
    m_projectDrawer->setRows(
        StudioProjectDrawer::rows(m_projectList, m_projectID, QDateTime::currentDateTimeUtc()));
}

bool StudioState::runProjectCommand(const QString& id, const QString& command)
{
    const std::optional<StudioProject> project = projectWithID(id);
    if (!project)
        return false;
    if (command == QLatin1String("open"))
        openProject(*project);
    else if (command == QLatin1String("clone"))
        cloneProject(*project);
    else if (command == QLatin1String("base")) {
        if (!project->isTemplate)
            return false;
        useProjectAsBase(*project);
    } else if (command == QLatin1String("template"))
        toggleTemplate(*project);
    else if (command == QLatin1String("reveal"))
        revealProject(id);
    else if (command == QLatin1String("delete"))
        deleteProject(*project);
    else
        return false;
    return StudioProjectDrawer::closesDrawer(command);
}

void StudioState::revealProject(const QString& id)
{
    const std::optional<StudioProject> project = projectWithID(id);
    if (!project || !QFileInfo(project->folder).isDir())
        return;
    if (m_services.reveal)
        m_services.reveal(project->folder);
    else
        FileOpener::reveal(project->folder);
}
