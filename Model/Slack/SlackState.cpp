#include "Model/Slack/SlackState.h"

#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackKeychain.h"
#include "Model/Slack/SlackTokenProvider.h"
#include "Model/Slack/SlackWorkspaceStore.h"
#include "Platform/Settings.h"

#include <QCollator>

#include <algorithm>

SlackState::SlackState(FeatureContext context, Services services, Connections connections, Workspaces workspaces,
                       QObject* parent)
    : QObject(parent)
    , m_connections(std::move(connections))
    , m_workspaces(std::move(workspaces))
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_rows(new SlackWorkspaceRows(this))
    , m_pickerChannels(new SlackChannelRows(this))
{
    // Every published change is one change of the Slack state.
    for (auto sig : {&SlackState::connectionsChanged, &SlackState::workspacesChanged,
                     &SlackState::channelsByTeamChanged, &SlackState::loadingTeamsChanged,
                     &SlackState::syncingTeamsChanged, &SlackState::syncProgressByTeamChanged,
                     &SlackState::syncErrorsByTeamChanged, &SlackState::connectingChanged,
                     &SlackState::syncAllRunningChanged, &SlackState::pickerTeamIDChanged})
        connect(this, sig, this, &SlackState::touch);
    touch();
}

SlackState::~SlackState() = default;

void SlackState::touch()
{
    ++m_revision;
    m_rows->refresh(*this, m_context.now());
    m_pickerChannels->refresh(*this);
    emit changed();
}

QList<SlackWorkspaceSettings> SlackState::workspaceList() const
{
    QList<SlackWorkspaceSettings> list;
    for (const SlackWorkspaceSettings& w : m_workspaces)
        if (m_connections.contains(w.teamID))
            list << w;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(), [&](const SlackWorkspaceSettings& a, const SlackWorkspaceSettings& b) {
        return collator.compare(a.teamName, b.teamName) < 0;
    });
    return list;
}

bool SlackState::hasEnabledSchedules() const
{
    const QList<SlackWorkspaceSettings> list = workspaceList();
    return std::any_of(list.begin(), list.end(), [](const SlackWorkspaceSettings& w) {
        return w.autoSyncFrequency != SlackAutoSyncFrequency::off;
    });
}

QVariantMap SlackState::workspaceInfo(const QString& teamID) const
{
    const auto it = m_workspaces.constFind(teamID);
    if (it == m_workspaces.constEnd())
        return {};
    const SlackWorkspaceSettings& w = *it;
    const QString destination = w.downloadDestinationPath.value_or(QString());
    QVariantMap info;
    info[QStringLiteral("teamID")] = w.teamID;
    info[QStringLiteral("teamName")] = w.teamName;
    info[QStringLiteral("selectedCount")] = int(w.selectedChannelIDs.size());
    info[QStringLiteral("destination")] = destination;
    info[QStringLiteral("destinationShown")] =
        destination.isEmpty() || !m_services.abbreviate ? destination : m_services.abbreviate(destination);
    info[QStringLiteral("datePrecision")] = slackDatePrecisionText(w.datePrecision);
    info[QStringLiteral("dateStart")] = w.dateStart;
    info[QStringLiteral("dateEnd")] = w.dateEnd;
    info[QStringLiteral("frequency")] = slackAutoSyncFrequencyText(w.autoSyncFrequency);
    info[QStringLiteral("lastSync")] = w.lastSync.value_or(QDateTime());
    info[QStringLiteral("nextSyncAt")] = w.nextSyncAt.value_or(QDateTime());
    info[QStringLiteral("lastAutoSyncAt")] = w.lastAutoSyncAt.value_or(QDateTime());
    info[QStringLiteral("lastAutoSyncError")] = w.lastAutoSyncError.value_or(QString());
    return info;
}

bool SlackState::resumeSignIn(const QUrl& link)
{
    if (!oauthWaiter)
        return false;
    auto waiter = std::move(oauthWaiter);
    oauthWaiter = nullptr;
    waiter(link);
    return true;
}

void SlackState::saveWorkspaces()
{
    if (m_context.settings)
        SlackWorkspaceStore::save(m_workspaces, *m_context.settings);
}

bool SlackState::editWorkspace(const QString& teamID, const std::function<void(SlackWorkspaceSettings&)>& change)
{
    const auto it = m_workspaces.constFind(teamID);
    if (it == m_workspaces.constEnd())
        return false;
    SlackWorkspaceSettings copy = *it;
    change(copy);
    Workspaces all = m_workspaces;
    all.insert(teamID, copy);
    setWorkspaces(all);
    saveWorkspaces();
    return true;
}

void SlackState::openSlackPicker(const QString& teamID)
{
    m_pickerChannels->setSearch(QString());
    setPickerTeamID(teamID);
    loadSlackChannels(teamID);
}

void SlackState::closeSlackPicker() { setPickerTeamID(QString()); }
