#include "Platform/ExtractionWorkers.h"

#include "Platform/ExtractionModule.h"
#include "Platform/Log.h"
#include "Platform/PipedChild.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ExtractionWorkers {

namespace {

// A worker with no request for this long ends by itself, so an idle
// application keeps no readers (and their libraries) in memory.
constexpr int kWorkerIdleMs = 20 * 1000;
std::atomic<int> g_idleMs{kWorkerIdleMs};

// Answers: a code byte, the text's length in bytes (UTF-16), the text.
enum Answer : uint8_t { answerText = 0, answerNone = 1, answerOverBudget = 2 };

// ---- in the worker --------------------------------------------------------------

bool readFully(int fd, char* into, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n > 0) {
            into += n;
            size -= size_t(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool writeFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The process's data memory (heap and private writable mappings), as the
// kernel counts it against RLIMIT_DATA.
qint64 dataBytes()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return 0;
    char line[256];
    qint64 kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmData: %lld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb * 1024;
}

void limitData(rlim_t bytes)
{
    rlimit r{};
    if (::getrlimit(RLIMIT_DATA, &r) != 0)
        return;
    r.rlim_cur = std::min(bytes, r.rlim_max);
    ::setrlimit(RLIMIT_DATA, &r);
}

// While a document's budget is on, an allocation that fails ends the worker
// with that answer: operator new through the new-handler, Poppler's own
// allocator (which aborts when malloc fails) through SIGABRT. Neither may
// allocate, so the answer is written as it stands.
volatile sig_atomic_t g_budgetOn = 0;
const char kOverBudgetAnswer[9] = {char(answerOverBudget), 0, 0, 0, 0, 0, 0, 0, 0};

[[noreturn]] void overBudget()
{
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kOverBudgetAnswer, sizeof kOverBudgetAnswer);
    ::_exit(kOverBudgetExit);
}

void onAbort(int)
{
    if (g_budgetOn)
        overBudget();
    ::signal(SIGABRT, SIG_DFL);
    ::raise(SIGABRT);
}

bool answer(Answer code, const QString& text)
{
    const uint64_t bytes = uint64_t(text.size()) * sizeof(QChar);
    char head[9];
    head[0] = char(code);
    std::memcpy(head + 1, &bytes, 8);
    return writeFully(STDOUT_FILENO, head, sizeof head)
        && writeFully(STDOUT_FILENO, reinterpret_cast<const char*>(text.constData()), size_t(bytes));
}

// ---- in the asking process ------------------------------------------------------

class Pool {
public:
    std::unique_ptr<PipedChild> take(QString* why)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!m_idle.empty()) {
                std::unique_ptr<PipedChild> child = std::move(m_idle.back());
                m_idle.pop_back();
                if (!child->hasExited())
                    return child;
                --m_running; // it ended after a while without work
            }
            if (m_running < m_max)
                break;
            m_freed.wait(lock);
        }
        ++m_running;
        lock.unlock();
        const QString path = workerPath();
        std::unique_ptr<PipedChild> child =
            path.isEmpty() ? nullptr : PipedChild::launch({path, QString::number(g_idleMs.load())});
        if (!child) {
            *why = path.isEmpty() ? QStringLiteral("korvane-extract is not installed")
                                  : QStringLiteral("korvane-extract could not be started");
            give(nullptr);
        }
        return child;
    }

    // Back into the pool, or gone (nullptr, or a worker that was stopped).
    void give(std::unique_ptr<PipedChild> child)
    {
        {
            std::lock_guard lock(m_mutex);
            if (child) {
                m_idle.push_back(std::move(child));
                watchIdle();
            } else {
                --m_running;
            }
        }
        m_freed.notify_one();
    }

    bool anyRefused()
    {
        std::lock_guard lock(m_mutex);
        return !m_refused.empty();
    }
    bool refused(const QByteArray& key)
    {
        std::lock_guard lock(m_mutex);
        return m_refused.count(key) > 0;
    }
    void refuse(const QByteArray& key)
    {
        std::lock_guard lock(m_mutex);
        m_refused.insert(key);
    }

private:
    // Idle workers end by themselves after a while; one thread waits on their
    // pidfds (and on a wake-up when the idle set changes) and reaps them, so
    // none is left a zombie until the next document. Called locked.
    void watchIdle()
    {
        if (m_wake < 0) {
            m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_wake < 0)
                return;
            std::thread([this] { reap(); }).detach();
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }

    void reap()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
            {
                std::lock_guard lock(m_mutex);
                for (const std::unique_ptr<PipedChild>& c : m_idle)
                    if (c->endedFd() >= 0)
                        fds.push_back({c->endedFd(), POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake, &drained, sizeof drained);
            {
                std::lock_guard lock(m_mutex);
                const auto ended = std::remove_if(m_idle.begin(), m_idle.end(),
                                                  [](const std::unique_ptr<PipedChild>& c) { return c->hasExited(); });
                m_running -= int(std::distance(ended, m_idle.end()));
                m_idle.erase(ended, m_idle.end());
            }
            m_freed.notify_all();
        }
    }

    int m_wake = -1;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<PipedChild>> m_idle;
    int m_running = 0;
    const int m_max = std::clamp(QThread::idealThreadCount(), 2, 8);
    std::set<QByteArray> m_refused;
};

Pool& pool()
{
    static Pool* p = new Pool; // outlives every caller, also at exit
    return *p;
}

QByteArray keyOf(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

QString megabytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB"); }

enum class Exchange { answered, workerGone, stopped };

// One request to one worker. `text` and `code` hold the answer; `why` says
// why a worker was stopped.
QString tookTooLong(int ms)
{
    return ms == 1000 ? QStringLiteral("took longer than a second")
                      : QStringLiteral("took longer than %1 seconds").arg(ms / 1000.0);
}

// Requests: the document's length and its memory budget (8 bytes each), the document.
Exchange ask(PipedChild& child, const QByteArray& data, const Limits& limits, Answer* code, QString* text, QString* why)
{
    const QDeadlineTimer deadline(limits.timeMs);
    const uint64_t request[2] = {uint64_t(data.size()), uint64_t(std::max<qint64>(0, limits.workBytes))};
    if (!child.write(reinterpret_cast<const char*>(request), sizeof request, deadline)
        || !child.write(data.constData(), size_t(data.size()), deadline)) {
        if (deadline.hasExpired()) {
            *why = tookTooLong(limits.timeMs);
            return Exchange::stopped;
        }
        return Exchange::workerGone;
    }
    char head[9];
    PipedChild::Read r = child.readExact(head, sizeof head, deadline);
    uint64_t bytes = 0;
    if (r == PipedChild::Read::done) {
        std::memcpy(&bytes, head + 1, 8);
        if (bytes > uint64_t(kMaxTextChars) * sizeof(QChar) || bytes % sizeof(QChar) != 0)
            r = PipedChild::Read::ended; // not an answer of ours
    }
    if (r == PipedChild::Read::done) {
        text->resize(qsizetype(bytes / sizeof(QChar)));
        r = child.readExact(reinterpret_cast<char*>(text->data()), size_t(bytes), deadline);
    }
    if (r == PipedChild::Read::timedOut) {
        *why = tookTooLong(limits.timeMs);
        return Exchange::stopped;
    }
    if (r == PipedChild::Read::ended)
        return Exchange::workerGone;
    *code = Answer(uint8_t(head[0]));
    return Exchange::answered;
}

} // namespace

QString workerPath()
{
    // It lives with the extraction module: in the build beside the programs,
    // in an install in the module's library folder.
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString& module : ExtractionModule::searchPath(exeDir)) {
        const QFileInfo info(QFileInfo(module).path() + QStringLiteral("/korvane-extract"));
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return QString();
}

PdfResult pdfText(const QByteArray& data, const QString& what, const Limits& limits)
{
    const QString named = what.isEmpty() ? QStringLiteral("a PDF document") : QStringLiteral("'%1'").arg(what);
    if (pool().anyRefused() && pool().refused(keyOf(data)))
        return {std::nullopt, QStringLiteral("was stopped before")};
    // A worker that has ended makes writes fail with EPIPE here, not end us.
    HeldSigpipe held;
    // A worker that ended by itself (no work for a while) just before it was
    // asked is replaced once; any other end is the document's doing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString why;
        std::unique_ptr<PipedChild> child = pool().take(&why);
        if (!child) {
            static std::once_flag once;
            std::call_once(once, [&] { Log::write(QStringLiteral("PDF text is unavailable: ") + why); });
            return {std::nullopt, why};
        }
        Answer code = answerNone;
        QString text;
        const Exchange e = ask(*child, data, limits, &code, &text, &why);
        if (e == Exchange::answered && code != answerOverBudget) {
            pool().give(std::move(child));
            if (code != answerText)
                return {};
            return {std::move(text), QString()};
        }
        int exit = -1;
        if (e == Exchange::workerGone) {
            child->hasExited(&exit);
            for (int waited = 0; waited < 100 && !child->hasExited(&exit); ++waited)
                ::usleep(10 * 1000);
            if (exit == kIdleExit && attempt == 0) {
                pool().give(nullptr);
                continue;
            }
        }
        child->kill();
        pool().give(nullptr);
        if (why.isEmpty())
            why = code == answerOverBudget || exit == kOverBudgetExit
                ? QStringLiteral("needed more than %1 of memory").arg(megabytes(limits.workBytes))
                : QStringLiteral("stopped its reader (exit %1)").arg(exit);
        pool().refuse(keyOf(data));
        Log::write(QStringLiteral("PDF text: stopped reading %1: it %2; it is skipped from now on").arg(named, why));
        return {std::nullopt, why};
    }
    return {};
}

void setWorkerIdleMs(int ms) { g_idleMs = std::max(1, ms); }

int serve(int idleMs)
{
    using Fn = bool (*)(const QByteArray*, QString*);
    ::setvbuf(stdout, nullptr, _IONBF, 0);
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    std::set_new_handler([] {
        if (g_budgetOn)
            overBudget();
        throw std::bad_alloc();
    });
    ::signal(SIGABRT, onAbort);
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, idleMs > 0 ? idleMs : kWorkerIdleMs);
        if (ready == 0)
            return kIdleExit;
        if (ready < 0 && errno == EINTR)
            continue;
        uint64_t head[2] = {0, 0};
        if (ready < 0 || !readFully(STDIN_FILENO, reinterpret_cast<char*>(head), sizeof head))
            return kIdleExit; // the asking process closed its end
        const uint64_t size = head[0];
        if (size > uint64_t(std::numeric_limits<int>::max()))
            return 2;
        QByteArray data;
        data.resize(qsizetype(size));
        if (!readFully(STDIN_FILENO, data.data(), size_t(size)))
            return kIdleExit;
        const auto fn = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_pdf_document_text"));
        QString text;
        bool read = false;
        // The document's working memory is bounded from here; past it an
        // allocation fails and the worker ends, taking the damage with it.
        limitData(rlim_t(dataBytes() + qint64(head[1])));
        g_budgetOn = 1;
        read = fn && fn(&data, &text);
        g_budgetOn = 0;
        limitData(RLIM_INFINITY);
        if (text.size() > kMaxTextChars)
            text.truncate(qsizetype(kMaxTextChars));
        if (!answer(read ? answerText : answerNone, read ? text : QString()))
            return kIdleExit;
    }
}

} // namespace ExtractionWorkers
