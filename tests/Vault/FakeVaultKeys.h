// An in-memory key store and a scripted presence check for the vault tests.
#pragma once

#include "Model/Vault/VaultKeys.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <atomic>

class MemoryKeyStore : public VidaverEraru::KeyStore {
public:
    bool store(const QByteArray& key, const QString& tag) override
    {
        QMutexLocker lock(&mutex);
        ++writes;
        if (failWrites)
            return false;
        keys.insert(tag, key);
        return true;
    }
    bool exists(const QString& tag) override
    {
        QMutexLocker lock(&mutex);
        return keys.contains(tag);
    }
    std::optional<bool> lookup(const QString& tag) override
    {
        if (unreachable)
            return std::nullopt;
        return exists(tag);
    }
    std::optional<QByteArray> read(const QString& tag) override
    {
        QMutexLocker lock(&mutex);
        ++reads;
        const auto it = keys.constFind(tag);
        if (it == keys.cend() || it->size() != 32)
            return std::nullopt;
        return *it;
    }
    bool remove(const QString& tag) override
    {
        QMutexLocker lock(&mutex);
        keys.remove(tag);
        return true;
    }

    QMutex mutex;
    QHash<QString, QByteArray> keys;
    std::atomic<int> reads = 0;
    std::atomic<int> writes = 0;
    bool failWrites = false;
    // The keyring cannot be asked at all.
    bool unreachable = false;
};

class ScriptedPresence : public VidaverEraru::Presence {
public:
    bool biometricsAvailable() override { return biometrics; }
    bool authenticate(const QString& reason) override
    {
        QMutexLocker lock(&mutex);
        reasons << reason;
        return biometrics && answer;
    }
    bool authenticateOwner(const QString& reason) override
    {
        // The person taking their time over the check, until let go.
        if (holding)
            letGo.acquire();
        QMutexLocker lock(&mutex);
        ownerReasons << reason;
        return answer;
    }

    QMutex mutex;
    bool biometrics = false;
    bool answer = true; // what the user does when asked
    // While holding, each owner check waits for one release of letGo
    // before it answers.
    std::atomic<bool> holding = false;
    QSemaphore letGo;
    QStringList reasons;      // fingerprint checks asked, in order
    QStringList ownerReasons; // owner checks asked, in order
};
