// Where the cloud engine's configuration lives: base URL and model name in the
// settings file, the API key in the desktop keyring and nowhere else, behind a
// small cache so that the keyring is asked once per process.
//
// Every feature asks `savedConfig()` first; nothing means the cloud engine is
// not set up.
#pragma once

#include "Model/Engines/CloudLLM.h"
#include "Platform/Settings.h"

#include <QHash>
#include <QSet>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <memory>
#include <functional>
#include <optional>
#include <vector>

class SecretStore;

class CloudSettings {
public:
    // The keyring item keys stored by earlier versions are read from: keep it.
    static inline const QString keyService = QStringLiteral("app.vesperinkorvane.Korvane.cloudllm");
    static inline const QString keyAccount = QStringLiteral("apiKey");

    struct Stored {
        bool ok = false;
        QString message; // what to tell the user when !ok
    };

    CloudSettings(Settings settings, std::shared_ptr<SecretStore> secrets);
    // The user's settings file and keyring, shared by the whole process.
    static CloudSettings& shared();

    // The stored base URL when not empty, else the default; as stored.
    QString baseURL() const;
    // Stored trimmed of spaces, tabs and line breaks; empty reads as the default.
    void setBaseURL(const QString& baseURL);
    // The stored model name, as stored; empty when none.
    QString model() const;
    void setModel(const QString& model);

    // Base URL, model and key, or nothing without a non-empty key or model.
    std::optional<CloudLLM::Config> savedConfig();

    // The stored secret of `account`; the keyring is asked only on the first
    // read (an absent item is remembered too).
    // While the key is being asked for without waiting (loadKeyLater), or
    // once the keyring left a question unanswered, a read on the main thread
    // takes it as not stored rather than wait (the window would hang for the
    // keyring's whole wait at every read); other threads ask it again.
    std::optional<QString> key(const QString& account = keyAccount);
    // Asks the keyring for the key without waiting, for the application's
    // start (a keyring that prompts or never answers must not hold the
    // window). `known` runs on the main thread once the answer came (or the
    // keyring's wait ended), unless `context` is gone by then; an asker
    // while the question is out waits for the same answer.
    void loadKeyLater(QObject* context, std::function<void()> known, const QString& account = keyAccount);
    // Stores the secret in the keyring; writing what is already there asks
    // nothing. Without a keyring nothing is stored and `message` says so.
    Stored setKey(const QString& key, const QString& account = keyAccount);
    Stored removeKey(const QString& account = keyAccount);
    // Another writer of this process (the settings panel) changed the
    // keyring item: the next read asks the keyring again.
    void forgetKey(const QString& account = keyAccount);
    // The settings panel's save: base URL, model, then the key.
    Stored save(const QString& baseURL, const QString& model, const QString& key);

    // Points this instance at another settings file and keyring and forgets
    // what it read; call it only while no engine runs. Tests point the
    // shared instance at their temporary home and a keyring in memory, so the
    // user's own key is never read, written or removed.
    void rebind(Settings settings, std::shared_ptr<SecretStore> secrets);

private:
    Settings m_settings;
    std::shared_ptr<SecretStore> m_secrets;
    QMutex m_cacheLock; // never held during a keyring call
    QHash<QString, std::optional<QString>> m_cache;
    // The accounts asked for without waiting, each with who waits for the
    // answer.
    struct Asker {
        QPointer<QObject> context;
        std::function<void()> known;
    };
    QHash<QString, std::vector<Asker>> m_asking;
    QSet<QString> m_unanswered; // accounts the keyring last gave no answer for
    quint64 m_binding = 0;  // counts rebind(): answers for an earlier keyring are dropped
};
