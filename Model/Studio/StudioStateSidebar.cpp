// What the studio sidebar reaches of the state: the index search and shared
// files of its sources section, the engines it offers and the media origins
// its rows read.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioMediaOrigins.h"
#include "Platform/TimerSource.h"

#include <QTimer>

void StudioState::searchIndex(const QString& query, const std::optional<QString>& group,
                              std::function<void(const QList<ScannedFile>&)> done)
{
    if (m_services.searchIndex) {
        m_services.searchIndex(query, group, std::move(done));
        return;
    }
    if (done)
        done({});
}

QList<ScannedFile> StudioState::sharedFiles() const
{
    return m_services.sharedFiles ? m_services.sharedFiles() : QList<ScannedFile>();
}

QString StudioState::cloudModelName() const
{
    return m_services.cloudModelName ? m_services.cloudModelName().trimmed() : QString();
}

QList<StudioState::ChatEngine> StudioState::usableEngineList() const
{
    return m_services.usableEngines ? m_services.usableEngines() : QList<ChatEngine>();
}

void StudioState::later(int ms, QObject* context, std::function<void()> fn)
{
    if (m_context.timers)
        m_context.timers->singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, context, std::move(fn));
}

QHash<QString, QString> StudioState::mediaOrigins() const
{
    return m_projectID ? StudioMediaOrigins::read(projectFolder()) : QHash<QString, QString>();
}
