/*
 * Runs background work on Qt's global thread pool, through one executor created at the first
 * request and shared afterwards.
 */
#include "Model/Search/SearchExecutor.h"

#include <QThreadPool>

namespace {
class PoolExecutor : public SearchExecutor {
public:
    void run(std::function<void()> work) override { QThreadPool::globalInstance()->start(std::move(work)); }
};
} // namespace

std::shared_ptr<SearchExecutor> SearchExecutor::threadPool()
{
    static const auto pool = std::make_shared<PoolExecutor>();
    return pool;
}
