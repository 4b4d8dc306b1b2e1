// Secrets (API keys, access tokens) in the desktop's keyring: the Secret
// Service over D-Bus, through QtKeychain. There is no other place for them:
// when no keyring answers, a write fails and nothing is stored anywhere.
//
// SecretStore is the seam; the keyring is the real one, and tests that have
// no session bus hand in their own.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

class SecretStore {
public:
    struct Result {
        bool ok = false;
        QString error; // the keyring's own words when !ok
    };
    virtual ~SecretStore() = default;

    // The secret stored under (service, account); nothing when there is none
    // or the keyring could not be asked.
    virtual std::optional<QString> read(const QString& service, const QString& account) = 0;

    // A read that tells "nothing stored" from "the keyring did not answer",
    // for callers that must not take a silent keyring for an empty one. The
    // default knows only what read() says.
    struct Lookup {
        enum class Status { found, missing, unavailable };
        Status status = Status::missing;
        QString secret; // when found
        QString error;  // the keyring's own words when unavailable
    };
    virtual Lookup lookup(const QString& service, const QString& account)
    {
        if (std::optional<QString> s = read(service, account))
            return {Lookup::Status::found, *s, {}};
        return {};
    }
    virtual Result write(const QString& service, const QString& account, const QString& secret) = 0;
    // Removing a secret that is not there succeeds.
    virtual Result remove(const QString& service, const QString& account) = 0;

    // The same questions without waiting, for the main thread (start-up
    // must not wait for a keyring that asks for its password or never
    // answers). `done` runs later on the main thread, exactly once, unless
    // `context` (an object of the main thread) is destroyed first; then it
    // never runs. A keyring that does not answer in time is reported as
    // unavailable; its job then ends on its own and touches nothing of the
    // caller's. The defaults ask the synchronous calls and hand the answer
    // over later.
    virtual void lookupLater(const QString& service, const QString& account, QObject* context,
                             std::function<void(Lookup)> done);
    virtual void writeLater(const QString& service, const QString& account, const QString& secret,
                            QObject* context, std::function<void(Result)> done);
    virtual void removeLater(const QString& service, const QString& account, QObject* context,
                             std::function<void(Result)> done);

    // The Secret Service of this session.
    static std::shared_ptr<SecretStore> keyring();
    // A store of its own on the same Secret Service that waits at most
    // `answerWait` for each answer.
    static std::shared_ptr<SecretStore> keyring(std::chrono::milliseconds answerWait);
};
