// Waiting for one HTTP answer on the calling thread's own event loop, as
// every Slack request does (they run on background threads), while watching
// the caller's cancel flag.
#pragma once

#include <atomic>
#include <memory>

class QNetworkReply;

// Returns once `reply` has finished; when `cancel` is raised meanwhile the
// reply is aborted and the answer is true.
bool waitForReply(QNetworkReply* reply, const std::shared_ptr<std::atomic_bool>& cancel);
