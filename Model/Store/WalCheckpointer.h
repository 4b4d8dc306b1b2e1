// Copies a long write's log into the database file on a thread of its own.
//
// A write-ahead log grows with every commit until a checkpoint copies its pages
// into the database file. Left to the writer, that copy runs inside one of its
// commits, or all at once when it finishes. While a checkpointer is running,
// each `kick()` (after a commit) asks for a passive checkpoint on another
// connection, which copies what is committed while the writer goes on with its
// next batch; kicks that arrive while one runs fold into the next. Passive
// checkpoints never wait for the writer or for readers: what they could not
// copy stays in the log for the next one (or the writer's own).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class WalCheckpointer {
public:
    // `checkpoint` runs on the checkpointer's thread, one call at a time.
    explicit WalCheckpointer(std::function<void()> checkpoint);
    // Stops the thread after the checkpoint that runs, if any.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    void kick();
    // Returns once no checkpoint is asked for or running: what was committed
    // before the last kick has been copied (as far as readers allowed).
    void waitIdle();

private:
    void loop();

    const std::function<void()> m_checkpoint;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_wanted = false;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};
