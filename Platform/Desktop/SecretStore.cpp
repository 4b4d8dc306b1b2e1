#include "Platform/Desktop/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>

namespace {

// A keyring that does not answer (a locked collection waiting for a prompt
// nobody sees) must not hang the caller for ever.
constexpr int answerWaitMs = 20000;

// Runs a QtKeychain job to its end on the calling thread.
bool runJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(answerWaitMs, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec();
    return finished;
}

// No plain-file fallback: QtKeychain would otherwise keep secrets in a
// settings file when no Secret Service is reachable.
template <class J>
void onlyTheKeyring(J& job)
{
    job.setInsecureFallback(false);
}

// The jobs themselves, on the thread that calls them.
class KeyringJobs final : public SecretStore {
public:
    std::optional<QString> read(const QString& service, const QString& account) override
    {
        QKeychain::ReadPasswordJob job(service);
        onlyTheKeyring(job);
        job.setKey(account);
        if (!runJob(job) || job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }

    Lookup lookup(const QString& service, const QString& account) override
    {
        QKeychain::ReadPasswordJob job(service);
        onlyTheKeyring(job);
        job.setKey(account);
        if (!runJob(job))
            return {Lookup::Status::unavailable, {}, QStringLiteral("the keyring did not answer")};
        if (job.error() == QKeychain::EntryNotFound)
            return {};
        if (job.error() != QKeychain::NoError)
            return {Lookup::Status::unavailable, {}, job.errorString()};
        return {Lookup::Status::found, job.textData(), {}};
    }

    Result write(const QString& service, const QString& account, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(service);
        onlyTheKeyring(job);
        job.setKey(account);
        job.setTextData(secret);
        if (!runJob(job))
            return {false, QStringLiteral("the keyring did not answer")};
        if (job.error() != QKeychain::NoError)
            return {false, job.errorString()};
        return {true, {}};
    }

    Result remove(const QString& service, const QString& account) override
    {
        QKeychain::DeletePasswordJob job(service);
        onlyTheKeyring(job);
        job.setKey(account);
        if (!runJob(job))
            return {false, QStringLiteral("the keyring did not answer")};
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            return {false, job.errorString()};
        return {true, {}};
    }
};

// QtKeychain's jobs are not safe on other threads (the Secret Service
// backend crashes there), and keys are wanted on the pool's threads: every
// call runs on the application's main thread. A worker waits for the answer
// at most a little longer than a job may take; should the main thread not
// get to it (it is blocked, or quitting), the call fails as a keyring that
// did not answer. The call holds its own copies, so running late is harmless.
class Keyring final : public SecretStore {
public:
    std::optional<QString> read(const QString& service, const QString& account) override
    {
        return onMainThread<std::optional<QString>>(
            [service, account](SecretStore& jobs) { return jobs.read(service, account); }, std::nullopt);
    }
    Lookup lookup(const QString& service, const QString& account) override
    {
        return onMainThread<Lookup>([service, account](SecretStore& jobs) { return jobs.lookup(service, account); },
                                    {Lookup::Status::unavailable, {}, QStringLiteral("the keyring did not answer")});
    }
    Result write(const QString& service, const QString& account, const QString& secret) override
    {
        return onMainThread<Result>(
            [service, account, secret](SecretStore& jobs) { return jobs.write(service, account, secret); },
            {false, QStringLiteral("the keyring did not answer")});
    }
    Result remove(const QString& service, const QString& account) override
    {
        return onMainThread<Result>([service, account](SecretStore& jobs) { return jobs.remove(service, account); },
                                    {false, QStringLiteral("the keyring did not answer")});
    }

private:
    template <class R>
    R onMainThread(std::function<R(SecretStore&)> call, R unanswered)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            return call(*m_jobs);
        auto answer = std::make_shared<std::promise<R>>();
        std::future<R> future = answer->get_future();
        QMetaObject::invokeMethod(
            app, [jobs = m_jobs, call, answer] { answer->set_value(call(*jobs)); }, Qt::QueuedConnection);
        if (future.wait_for(std::chrono::milliseconds(answerWaitMs + 5000)) != std::future_status::ready)
            return unanswered;
        return future.get();
    }

    std::shared_ptr<KeyringJobs> m_jobs = std::make_shared<KeyringJobs>();
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::keyring()
{
    static const std::shared_ptr<SecretStore> shared = std::make_shared<Keyring>();
    return shared;
}
