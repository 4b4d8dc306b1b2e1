// The cloud engine the user brings their own key for: an OpenAI-compatible
// chat-completions endpoint (base URL), a model name, and the API key in the
// keyring. The settings panel edits drafts; this object stores them, tests
// the connection and says whether the engine is configured.
//
// The key only ever travels over https, or plain http to this computer
// (a local Ollama or LM Studio); any other endpoint is refused with a message
// before anything is stored or sent.
#pragma once

#include "Model/Engines/CloudSettings.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class SecretStore;

class CloudAIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cloud AI settings belong to AppState")

public:
    struct Services {
        std::shared_ptr<SecretStore> secrets;
        // The engine lists re-read the saved configuration (AppState.prepareInsights).
        std::function<void()> configChanged;
        // The longest a connection test waits for its answer.
        int testTimeoutMs = 30000;
    };

    CloudAIState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~CloudAIState() override;

    // The keyring item the cloud engine reads its key from.
    static inline const QString keyService = CloudSettings::keyService;
    static inline const QString keyAccount = CloudSettings::keyAccount;
    static inline const QString defaultBaseURL = CloudLLM::defaultBaseURL;
    static inline const QString storeFailedText = QStringLiteral("Couldn't store the key in the keyring");

    // The stored base URL, else the default.
    KORVANE_PROPERTY(QString, baseURL, setBaseURL)
    // The stored model name; empty when none.
    KORVANE_PROPERTY(QString, model, setModel)
    // A non-empty key is in the keyring.
    KORVANE_PROPERTY(bool, keySaved, setKeySaved, false)
    // "idle", "testing", "ok" or "failed" (with testMessage).
    KORVANE_PROPERTY(QString, testPhase, setTestPhase, QStringLiteral("idle"))
    KORVANE_PROPERTY(QString, testMessage, setTestMessage)
    // "idle", "loading", "loaded" or "failed" (with modelsMessage).
    KORVANE_PROPERTY(QString, modelsPhase, setModelsPhase, QStringLiteral("idle"))
    KORVANE_PROPERTY(QString, modelsMessage, setModelsMessage)
    // The model names the endpoint offered last, in its order.
    KORVANE_PROPERTY(QStringList, models, setModels)
    // Why the last save stored nothing; empty after a save that worked.
    KORVANE_PROPERTY(QString, saveError, setSaveError)
    Q_PROPERTY(bool configured READ configured NOTIFY configuredChanged)
    Q_PROPERTY(QString defaultEndpoint READ defaultEndpoint CONSTANT)

public:
    // A key is stored and a model is named (the base URL always has a value).
    bool configured() const { return keySaved() && !model().isEmpty(); }
    QString defaultEndpoint() const { return defaultBaseURL; }

    // Re-reads the stored values and whether a key is in the keyring.
    Q_INVOKABLE void reload();
    // Why a key may not be sent to `baseURL`; empty when it may.
    Q_INVOKABLE static QString endpointRefusal(const QString& baseURL);
    // The host of a base URL, or the text itself when it has none.
    Q_INVOKABLE static QString hostOf(const QString& baseURL);
    // The summary row's line for the drafts shown in the editor.
    Q_INVOKABLE QString summaryLine(const QString& baseURLDraft, const QString& modelDraft) const;
    // The drafts can be saved or tested: a model, and a typed or stored key.
    Q_INVOKABLE bool canSave(const QString& modelDraft, const QString& keyDraft) const;

    // Stores base URL, model and key (a typed key wins; an empty draft keeps
    // the stored one). False, with `saveError` and a toast, when nothing was
    // stored: the endpoint is refused or the keyring did not take the key.
    Q_INVOKABLE bool save(const QString& baseURLDraft, const QString& modelDraft, const QString& keyDraft);
    // Asks the drafts' endpoint for its models (GET <base>/models).
    Q_INVOKABLE void fetchModels(const QString& baseURLDraft, const QString& keyDraft);
    // Deletes the stored key; base URL and model stay.
    Q_INVOKABLE void removeKey();
    // Sends one short chat message to the drafts' endpoint; `testPhase`
    // follows. Stores nothing.
    Q_INVOKABLE void runTest(const QString& baseURLDraft, const QString& modelDraft, const QString& keyDraft);

    // The configuration the drafts describe; nothing without a key.
    struct Config {
        QString baseURL, model, apiKey;
    };
    std::optional<Config> draftConfig(const QString& baseURLDraft, const QString& modelDraft,
                                      const QString& keyDraft) const;

Q_SIGNALS:
    void configuredChanged();

private:
    std::optional<QString> storedKey() const;
    void finishTest(QNetworkReply* reply, quint64 run);
    void finishModels(QNetworkReply* reply, quint64 run);
    QNetworkRequest keyedRequest(const Config& config, const QString& path) const;

    FeatureContext m_context;
    Services m_services;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_testReply;
    quint64 m_testRun = 0;
    quint64 m_modelsRun = 0;
};
