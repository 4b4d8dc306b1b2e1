#include "Model/Slack/SlackReplyWait.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace {
// How often a waiting request looks at its cancel flag.
constexpr int cancelPollMs = 50;
} // namespace

bool waitForReply(QNetworkReply* reply, const std::shared_ptr<std::atomic_bool>& cancel)
{
    bool wasCancelled = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(cancelPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load()) {
            wasCancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start();
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    return wasCancelled;
}
