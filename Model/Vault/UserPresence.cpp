/*
 * Answers whether the user is present, by fingerprint or by login password. The checks reach the
 * system through a set of replaceable functions and run on a worker thread, which stays blocked
 * until they finish. The password path crosses threads: the worker posts a prompt to the
 * application's thread, waits on a future for the typed text, then checks that text itself.
 */
#include "Model/Vault/UserPresence.h"

#include "Platform/Desktop/Fingerprint.h"
#include "Platform/Desktop/LoginPassword.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>

namespace {

bool onMainThread()
{
    // Without an application object this answers false; askPassword then gives up for the same
    // reason.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void wipe(QString& text)
{
    if (!text.isEmpty())
        text.fill(QChar(0));
}

} // namespace

SystemPresence::Services SystemPresence::system()
{
    // Both fingerprint functions share one reader, kept alive by the copies of the functions that
    // capture it.
    auto reader = std::make_shared<Fingerprint>();
    auto login = std::make_shared<LoginPassword>();
    Services s;
    s.fingerprintAvailable = [reader] { return reader->available(); };
    s.fingerprintVerify = [reader] { return reader->verify(); };
    s.checkPassword = [login](const QString& password) { return login->check(password); };
    return s;
}

SystemPresence::SystemPresence(Prompter* prompter, Services services)
    : m_prompter(prompter), m_services(std::move(services))
{
}

bool SystemPresence::biometricsAvailable()
{
    // An unset function counts as no reader; calling an empty std::function would throw.
    return m_services.fingerprintAvailable && m_services.fingerprintAvailable();
}

bool SystemPresence::authenticate(const QString& reason)
{
    // fprintd shows nothing of its own; the screen that asked says why.
    Q_UNUSED(reason);
    if (onMainThread() || !biometricsAvailable())
        return false;
    return m_services.fingerprintVerify && m_services.fingerprintVerify();
}

bool SystemPresence::authenticateOwner(const QString& reason)
{
    if (onMainThread())
        return false;
    // Where a finger can be read its answer is final: a failed scan does not fall back to the
    // password.
    if (biometricsAvailable())
        return m_services.fingerprintVerify && m_services.fingerprintVerify();
    if (!m_prompter || !m_services.checkPassword)
        return false;
    QString message = reason;
    // Cancelling ends the loop at once, while a mismatch uses up a try. Two wrong passwords and
    // then the right one still succeed; a third wrong one fails.
    for (int attempt = 0; attempt < passwordTries; ++attempt) {
        std::optional<QString> typed = askPassword(message);
        if (!typed)
            return false;
        const bool ok = m_services.checkPassword(*typed);
        wipe(*typed);
        if (ok)
            return true;
        message = QStringLiteral("That password didn’t match.");
    }
    return false;
}

std::optional<QString> SystemPresence::askPassword(const QString& message)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    auto answer = std::make_shared<std::promise<std::optional<QString>>>();
    std::future<std::optional<QString>> answered = answer->get_future();
    Prompter* prompter = m_prompter;
    const Prompt prompt = Prompt::secretText(QStringLiteral("Confirm it’s you"), message, QStringLiteral("Continue"));
    const bool posted = QMetaObject::invokeMethod(
        app,
        // Only the prompt holds the promise: one that is dropped unanswered
        // (the window closing, the event loop ending) breaks it.
        [prompter, prompt, answer = std::move(answer)] {
            // A promise takes one value and throws on a second, so later answers are dropped.
            auto once = std::make_shared<std::atomic_bool>(false);
            prompter->ask(prompt, [answer, once](const PromptAnswer& a) {
                if (once->exchange(true))
                    return;
                answer->set_value(a.confirmed() ? std::optional<QString>(a.text) : std::nullopt);
            });
        },
        Qt::QueuedConnection);
    if (!posted)
        return std::nullopt;
    try {
        // Blocks without a time limit; a promise destroyed unanswered throws here and counts as
        // cancelled.
        return answered.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}
