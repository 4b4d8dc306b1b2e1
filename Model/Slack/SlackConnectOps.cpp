// Signing in, disconnecting, conversation lists and settings edits.
#include "Model/Slack/SlackState.h"

void SlackState::connectSlack() {}
void SlackState::cancelSlackConnect() {}
void SlackState::disconnectSlack(const QString&) {}
void SlackState::loadSlackChannels(const QString&) {}
void SlackState::fetchSlackChannels(const QString&, bool) {}
void SlackState::validSlackConnection(const QString&, std::function<void(const SlackResult<SlackConnection>&)>) {}
void SlackState::toggleSlackChannel(const QString&, const QString&) {}
void SlackState::setSlackChannelSelection(const QStringList&, bool, const QString&) {}
void SlackState::chooseSlackDownloadDestination(const QString&) {}
void SlackState::setSlackDownloadDestination(const QString&, const QString&) {}
void SlackState::setSlackDatePrecision(SlackDatePrecision, const QString&) {}
void SlackState::setSlackDateStart(const QDateTime&, const QString&) {}
void SlackState::setSlackDateEnd(const QDateTime&, const QString&) {}
void SlackState::setSlackAutoSyncFrequency(SlackAutoSyncFrequency, const QString&) {}
void SlackState::setSlackDatePrecisionText(const QString&, const QString&) {}
void SlackState::setSlackAutoSyncFrequencyText(const QString&, const QString&) {}
