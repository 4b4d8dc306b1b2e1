// A keyring that gives no answer (a locked collection waiting for a prompt
// nobody sees) until `answers` is set. A question that waits for its answer
// waits `silence` first, as the desktop keyring waits out its answer time;
// a question asked without waiting is told "no answer" at once. It counts
// the waiting questions asked on the main thread and on other threads.
#pragma once

#include "tests/Preferences/MemorySecrets.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>

class SilentKeyring : public MemorySecrets {
public:
    std::atomic<bool> answers{false};
    std::atomic<int> mainThreadAsks{0}, otherAsks{0};
    std::chrono::milliseconds silence{0};

    Lookup lookup(const QString& service, const QString& account) override
    {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? mainThreadAsks : otherAsks);
        if (!answers)
            QThread::msleep(quint64(silence.count()));
        return answer(service, account);
    }
    std::optional<QString> read(const QString& service, const QString& account) override
    {
        const Lookup found = lookup(service, account);
        return found.status == Lookup::Status::found ? std::optional(found.secret) : std::nullopt;
    }
    void lookupLater(const QString& service, const QString& account, QObject* context,
                     std::function<void(Lookup)> done) override
    {
        QMetaObject::invokeMethod(
            context, [found = answer(service, account), done = std::move(done)] { done(found); }, Qt::QueuedConnection);
    }

private:
    Lookup answer(const QString& service, const QString& account)
    {
        if (!answers)
            return {Lookup::Status::unavailable, {}, QStringLiteral("the keyring did not answer")};
        if (std::optional<QString> s = MemorySecrets::read(service, account))
            return {Lookup::Status::found, *s, {}};
        return {};
    }
};
