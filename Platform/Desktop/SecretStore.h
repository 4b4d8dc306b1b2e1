// Secrets (API keys, access tokens) in the desktop's keyring: the Secret
// Service over D-Bus, through QtKeychain. There is no other place for them:
// when no keyring answers, a write fails and nothing is stored anywhere.
//
// SecretStore is the seam; the keyring is the real one, and tests that have
// no session bus hand in their own.
#pragma once

#include <QString>

#include <memory>
#include <optional>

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
    virtual Result write(const QString& service, const QString& account, const QString& secret) = 0;
    // Removing a secret that is not there succeeds.
    virtual Result remove(const QString& service, const QString& account) = 0;

    // The Secret Service of this session.
    static std::shared_ptr<SecretStore> keyring();
};
