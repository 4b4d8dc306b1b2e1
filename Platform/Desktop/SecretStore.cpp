#include "Platform/Desktop/SecretStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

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

class Keyring final : public SecretStore {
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

} // namespace

std::shared_ptr<SecretStore> SecretStore::keyring()
{
    static const std::shared_ptr<SecretStore> shared = std::make_shared<Keyring>();
    return shared;
}
