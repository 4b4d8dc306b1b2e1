/*
 * SQLite's error-log callback is filtered down to damage codes; each one raises a process-wide
 * count, then calls the registered listeners under one mutex.
 */
#include "Model/Store/SQLiteDamage.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>

namespace SQLiteDamage {
namespace {

std::atomic<quint64> g_reports{0};

struct Listeners {
    std::mutex lock;
    std::map<int, std::function<void()>> heard;
    int next = 1;
};

Listeners& listeners()
{
    // Never destroyed: SQLite may log from a thread still running at exit.
    static Listeners* all = new Listeners;
    return *all;
}

void reported()
{
    // Raised before the listeners run, so one that calls reports() finds this report counted.
    g_reports.fetch_add(1, std::memory_order_relaxed);
    Listeners& all = listeners();
    // Held through the calls, so stopListening() waits for a running one to finish; a listener
    // must not call listen() or stopListening() itself, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(all.lock);
    for (const auto& [id, heard] : all.heard)
        heard();
}

void logged(void*, int code, const char*)
{
    // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB (267) masks to
    // 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        reported();
}

} // namespace

void install()
{
    sqlite3_config(SQLITE_CONFIG_LOG, &logged, nullptr);
}

quint64 reports() { return g_reports.load(std::memory_order_relaxed); }

int listen(std::function<void()> heard)
{
    Listeners& all = listeners();
    std::lock_guard<std::mutex> guard(all.lock);
    const int id = all.next++;
    all.heard.emplace(id, std::move(heard));
    return id;
}

void stopListening(int listener)
{
    Listeners& all = listeners();
    std::lock_guard<std::mutex> guard(all.lock);
    all.heard.erase(listener);
}

} // namespace SQLiteDamage
