/*
 * Reads and writes the cloud engine's settings and puts an in-memory cache in front of the
 * keyring. For an account the cache has three states: no entry means not known yet, an empty
 * optional means known to be absent, and a text is the secret itself. Waiting reads and queued
 * ones fill the same cache, while accounts without an answer go into a separate set. m_cacheLock
 * guards this state and is let go before a keyring call or a caller's callback.
 */
#include "Model/Engines/CloudSettings.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/SecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

// Moves both ends inwards past blanks: two spaces, "a" and a line break give b = 2 and e = 3, so
// mid(2, 1) is "a". A text of blanks alone ends with b == e and comes out empty.
QString trimmedBlank(const QString& s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString keyringRefused(const QString& keyringWords)
{
    QString m = QStringLiteral("The API key was not saved: no keyring took it");
    if (!keyringWords.isEmpty())
        m += QStringLiteral(" (") + keyringWords + u')';
    return m + QStringLiteral(". Korvane keeps the key only in the desktop keyring, never in a file \u2014 "
                              "unlock or install a keyring (Secret Service) and save again.");
}

} // namespace

CloudSettings::CloudSettings(Settings settings, std::shared_ptr<SecretStore> secrets)
    : m_settings(std::move(settings))
    , m_secrets(std::move(secrets))
{
}

void CloudSettings::rebind(Settings settings, std::shared_ptr<SecretStore> secrets)
{
    QMutexLocker lock(&m_cacheLock);
    m_settings = std::move(settings);
    m_secrets = std::move(secrets);
    m_cache.clear();
    // Waiting askers are dropped uncalled; the answer to their question finds another binding and
    // returns early.
    m_asking.clear();
    m_unanswered.clear();
    ++m_binding;
}

CloudSettings& CloudSettings::shared()
{
    static CloudSettings instance(Settings(), SecretStore::keyring());
    return instance;
}

QString CloudSettings::baseURL() const
{
    const QString stored = m_settings.text(SettingsKeys::cloudLLMBaseURL).value_or(QString());
    return stored.isEmpty() ? CloudLLM::defaultBaseURL : stored;
}

void CloudSettings::setBaseURL(const QString& baseURL)
{
    m_settings.setText(SettingsKeys::cloudLLMBaseURL, trimmedBlank(baseURL));
}

QString CloudSettings::model() const
{
    return m_settings.text(SettingsKeys::cloudLLMModel).value_or(QString());
}

void CloudSettings::setModel(const QString& model)
{
    m_settings.setText(SettingsKeys::cloudLLMModel, trimmedBlank(model));
}

std::optional<CloudLLM::Config> CloudSettings::savedConfig()
{
    // On the main thread this is also nothing while the key is being asked for or went unanswered,
    // so a later call may succeed with the same settings.
    const std::optional<QString> apiKey = key();
    if (!apiKey || apiKey->isEmpty())
        return std::nullopt;
    const QString name = model();
    if (name.isEmpty())
        return std::nullopt;
    return CloudLLM::Config{baseURL(), name, *apiKey};
}

std::optional<QString> CloudSettings::key(const QString& account)
{
    {
        QMutexLocker locker(&m_cacheLock);
        // The entry's presence counts, not its value: a remembered absence returns here too,
        // without a keyring call.
        if (const auto cached = m_cache.constFind(account); cached != m_cache.constEnd())
            return *cached;
        QCoreApplication* app = QCoreApplication::instance();
        const bool mainThread = app && QThread::currentThread() == app->thread();
        if (mainThread && (m_asking.contains(account) || m_unanswered.contains(account)))
            return std::nullopt;
    }
    const SecretStore::Lookup found = m_secrets->lookup(keyService, account);
    QMutexLocker locker(&m_cacheLock);
    // No answer is not the same as no key: it stays out of the cache, or a locked keyring would
    // read as a missing key from then on.
    if (found.status == SecretStore::Lookup::Status::unavailable) {
        m_unanswered.insert(account);
        return std::nullopt;
    }
    m_unanswered.remove(account);
    const std::optional<QString> stored =
        found.status == SecretStore::Lookup::Status::found ? std::optional<QString>(found.secret) : std::nullopt;
    m_cache.insert(account, stored);
    return stored;
}

void CloudSettings::loadKeyLater(QObject* context, std::function<void()> known, const QString& account)
{
    std::shared_ptr<SecretStore> secrets;
    quint64 binding = 0;
    {
        QMutexLocker locker(&m_cacheLock);
        if (m_cache.contains(account)) {
            locker.unlock();
            QMetaObject::invokeMethod(context, std::move(known), Qt::QueuedConnection);
            return;
        }
        // The question is out already: this asker hears the same answer.
        const bool asked = m_asking.contains(account);
        // operator[] creates the entry, so `asked` has to be read before this line. With three
        // askers before the answer, the first sends the lookup and the other two only join the
        // list.
        m_asking[account].push_back({QPointer<QObject>(context), std::move(known)});
        if (asked)
            return;
        // Taken together under the lock, so the store asked and the binding checked later belong
        // to each other.
        secrets = m_secrets;
        binding = m_binding;
    }
    // The answer is kept whoever asked (this instance lives as long as the
    // process); it is told only to living askers.
    secrets->lookupLater(keyService, account, QCoreApplication::instance(),
                         [this, account, binding](SecretStore::Lookup found) {
                             std::vector<Asker> askers;
                             {
                                 QMutexLocker locker(&m_cacheLock);
                                 if (binding != m_binding)
                                     return;
                                 askers = m_asking.take(account);
                                 // A keyring that did not answer is asked again by the next
                                 // read off the main thread.
                                 m_unanswered.remove(account);
                                 if (found.status == SecretStore::Lookup::Status::found)
                                     m_cache.insert(account, found.secret);
                                 else if (found.status == SecretStore::Lookup::Status::missing)
                                     m_cache.insert(account, std::nullopt);
                                 else
                                     m_unanswered.insert(account);
                             }
                             // Runs after the lock is released, since `known` may call key(),
                             // which takes the same non-recursive mutex and would deadlock.
                             for (const Asker& a : askers)
                                 if (a.context)
                                     a.known();
                         });
}

CloudSettings::Stored CloudSettings::setKey(const QString& key, const QString& account)
{
    {
        QMutexLocker locker(&m_cacheLock);
        // A remembered absence never equals a text, so a key set after removeKey() is written even
        // if it is empty.
        if (const auto cached = m_cache.constFind(account); cached != m_cache.constEnd() && *cached == key)
            return {true, {}};
    }
    const SecretStore::Result written = m_secrets->write(keyService, account, key);
    if (!written.ok)
        return {false, keyringRefused(written.error)};
    QMutexLocker locker(&m_cacheLock);
    m_cache.insert(account, key);
    return {true, {}};
}

CloudSettings::Stored CloudSettings::removeKey(const QString& account)
{
    const SecretStore::Result removed = m_secrets->remove(keyService, account);
    if (!removed.ok) {
        // What the keyring holds now is unknown: ask it again next time.
        QMutexLocker locker(&m_cacheLock);
        m_cache.remove(account);
        return {false, QStringLiteral("The API key could not be removed from the keyring (") + removed.error
                           + QStringLiteral(").")};
    }
    QMutexLocker locker(&m_cacheLock);
    m_cache.insert(account, std::nullopt);
    return {true, {}};
}

void CloudSettings::forgetKey(const QString& account)
{
    QMutexLocker locker(&m_cacheLock);
    m_cache.remove(account);
    // Without this the main thread would be turned away before it could ask again.
    m_unanswered.remove(account);
}

CloudSettings::Stored CloudSettings::save(const QString& baseURL, const QString& model, const QString& key)
{
    setBaseURL(baseURL);
    setModel(model);
    // The result speaks for the key alone: base URL and model have already been handed to the
    // settings when a keyring refuses.
    return setKey(key);
}
