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

class SecretStore;

class CloudAIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cloud AI settings belong to AppState")

public:
    struct Services {
        std::shared_ptr<SecretStore> secrets;
        // The engine lists re-read the saved configuration (InsightsState::prepareInsights).
        std::function<void()> configChanged;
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

    // The editor's automatic model list: shown (again) with these drafts, it
    // lists the models half a second later, and again half a second after
    // the endpoint text changes, the key box stops or starts being empty or
    // a key is saved or removed; other calls with the same drafts change
    // nothing. Hidden, a pending listing is dropped. A save's refusal of an
    // endpoint goes once the endpoint text is another.
    Q_INVOKABLE void editorDraftsChanged(const QString& baseURLDraft, const QString& keyDraft);
    Q_INVOKABLE void editorHidden();
    static constexpr int autoListDelayMs = 500;

    // The configuration the drafts describe; nothing without a key.
    struct Config {
        QString baseURL, model, apiKey;
        bool operator==(const Config&) const = default;
    };
    std::optional<Config> draftConfig(const QString& baseURLDraft, const QString& modelDraft,
                                      const QString& keyDraft) const;

Q_SIGNALS:
    void configuredChanged();

private:
    std::optional<QString> storedKey() const;
    void autoListLater();

    FeatureContext m_context;
    Services m_services;
    quint64 m_testRun = 0;
    // What the last connection test ran with: its outcome says nothing of
    // other settings saved later.
    std::optional<Config> m_tested;
    // The automatic listing: the drafts' identity it was armed for, and its
    // run (a newer one, or hiding the editor, drops an older run).
    std::optional<QString> m_autoIdentity;
    quint64 m_autoRun = 0;
    // The editor's latest drafts, which the listing reads when it runs.
    QString m_autoBaseURL, m_autoKey;
    // The endpoint text the last save refused, while its refusal shows.
    std::optional<QString> m_refusedBaseURL;
};
