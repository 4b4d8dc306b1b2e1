#include "Platform/Desktop/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>

void SecretStore::lookupLater(const QString& service, const QString& account, QObject* context,
                              std::function<void(Lookup)> done)
{
    QMetaObject::invokeMethod(
        context, [found = lookup(service, account), done = std::move(done)] { done(found); }, Qt::QueuedConnection);
}

void SecretStore::writeLater(const QString& service, const QString& account, const QString& secret,
                             QObject* context, std::function<void(Result)> done)
{
    QMetaObject::invokeMethod(
        context, [written = write(service, account, secret), done = std::move(done)] { done(written); },
        Qt::QueuedConnection);
}

void SecretStore::removeLater(const QString& service, const QString& account, QObject* context,
                              std::function<void(Result)> done)
{
    QMetaObject::invokeMethod(
        context, [removed = remove(service, account), done = std::move(done)] { done(removed); },
        Qt::QueuedConnection);
}

namespace {

// A keyring that does not answer (a locked collection waiting for a prompt
// nobody sees) must not hang the caller for ever.
constexpr std::chrono::milliseconds defaultAnswerWait{20000};

const QString unansweredText = QStringLiteral("the keyring did not answer");

// What a job told, copied out of it: the job is gone soon after.
struct Answer {
    bool answered = false; // false: the wait ran out first
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text; // a read's secret
};

// Starts `job` (on the main thread) and hands its answer, or the lack of
// one after `wait`, to `done` on `context`. The job is on the heap and
// deletes itself once it has finished, so a Secret Service that answers
// after the wait, or after the asker is gone, finds its job still there;
// the asker's `done` is dropped with `context`. Should the service never
// answer, the job stays until the process ends (QtKeychain gives no way to
// cancel a call in flight).
void ask(QKeychain::Job* job, std::chrono::milliseconds wait, QObject* context, std::function<void(const Answer&)> done)
{
    // No plain-file fallback: QtKeychain would otherwise keep secrets in a
    // settings file when no Secret Service is reachable.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    auto pending = std::make_shared<std::function<void(const Answer&)>>(std::move(done));
    QObject::connect(job, &QKeychain::Job::finished, context, [pending](QKeychain::Job* finished) {
        auto f = std::exchange(*pending, nullptr);
        if (!f)
            return;
        Answer a{true, finished->error(), finished->errorString(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            a.text = read->textData();
        f(a);
    });
    QTimer::singleShot(wait, context, [pending] {
        if (auto f = std::exchange(*pending, nullptr))
            f(Answer{});
    });
    job->start();
}

SecretStore::Lookup lookupFrom(const Answer& a)
{
    using Status = SecretStore::Lookup::Status;
    if (!a.answered)
        return {Status::unavailable, {}, unansweredText};
    if (a.error == QKeychain::EntryNotFound)
        return {};
    if (a.error != QKeychain::NoError)
        return {Status::unavailable, {}, a.errorString};
    return {Status::found, a.text, {}};
}

SecretStore::Result resultFrom(const Answer& a, bool missingIsFine)
{
    if (!a.answered)
        return {false, unansweredText};
    if (a.error != QKeychain::NoError && !(missingIsFine && a.error == QKeychain::EntryNotFound))
        return {false, a.errorString};
    return {true, {}};
}

QKeychain::Job* readJob(const QString& service, const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return job;
}

QKeychain::Job* writeJob(const QString& service, const QString& account, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(secret);
    return job;
}

QKeychain::Job* removeJob(const QString& service, const QString& account)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return job;
}

// The Secret Service through QtKeychain. Its jobs are not safe on other
// threads (the Secret Service backend crashes there), and keys are wanted on
// the pool's threads: every job starts on the application's main thread.
//  - Asked on the main thread, a synchronous call runs a local event loop
//    until the answer or the wait's end; whatever the job does later goes to
//    the job's own state, never to the finished call's.
//  - Asked on another thread, the call starts the job on the main thread and
//    waits for its answer a little longer than a job may take; should the
//    main thread not get to it (it is blocked, or quitting), the call fails as
//    a keyring that did not answer.
class Keyring final : public SecretStore {
public:
    explicit Keyring(std::chrono::milliseconds wait) : m_wait(wait) {}

    std::optional<QString> read(const QString& service, const QString& account) override
    {
        const Lookup found = lookup(service, account);
        if (found.status != Lookup::Status::found)
            return std::nullopt;
        return found.secret;
    }

    Lookup lookup(const QString& service, const QString& account) override
    {
        return lookupFrom(answer([service, account] { return readJob(service, account); }));
    }

    Result write(const QString& service, const QString& account, const QString& secret) override
    {
        return resultFrom(answer([service, account, secret] { return writeJob(service, account, secret); }), false);
    }

    Result remove(const QString& service, const QString& account) override
    {
        return resultFrom(answer([service, account] { return removeJob(service, account); }), true);
    }

    void lookupLater(const QString& service, const QString& account, QObject* context,
                     std::function<void(Lookup)> done) override
    {
        ask(readJob(service, account), m_wait, context, [done = std::move(done)](const Answer& a) { done(lookupFrom(a)); });
    }

    void writeLater(const QString& service, const QString& account, const QString& secret, QObject* context,
                    std::function<void(Result)> done) override
    {
        ask(writeJob(service, account, secret), m_wait, context,
            [done = std::move(done)](const Answer& a) { done(resultFrom(a, false)); });
    }

    void removeLater(const QString& service, const QString& account, QObject* context,
                     std::function<void(Result)> done) override
    {
        ask(removeJob(service, account), m_wait, context,
            [done = std::move(done)](const Answer& a) { done(resultFrom(a, true)); });
    }

private:
    Answer answer(std::function<QKeychain::Job*()> makeJob)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return Answer{};
        if (QThread::currentThread() == app->thread()) {
            QEventLoop loop;
            std::optional<Answer> got;
            ask(makeJob(), m_wait, &loop, [&got, &loop](const Answer& a) {
                got = a;
                loop.quit();
            });
            if (!got)
                loop.exec();
            return got.value_or(Answer{});
        }
        auto promise = std::make_shared<std::promise<Answer>>();
        std::future<Answer> future = promise->get_future();
        QMetaObject::invokeMethod(
            app,
            [app, makeJob, promise, wait = m_wait] {
                ask(makeJob(), wait, app, [promise](const Answer& a) { promise->set_value(a); });
            },
            Qt::QueuedConnection);
        if (future.wait_for(m_wait + std::chrono::milliseconds(5000)) != std::future_status::ready)
            return Answer{};
        return future.get();
    }

    const std::chrono::milliseconds m_wait;
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::keyring()
{
    static const std::shared_ptr<SecretStore> shared = std::make_shared<Keyring>(defaultAnswerWait);
    return shared;
}

std::shared_ptr<SecretStore> SecretStore::keyring(std::chrono::milliseconds answerWait)
{
    return std::make_shared<Keyring>(answerWait);
}
