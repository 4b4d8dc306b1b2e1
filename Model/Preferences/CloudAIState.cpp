#include "Model/Preferences/CloudAIState.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/LoopbackHost.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"

#include <QTimer>
#include <QUrl>

namespace {

// The panel trims spaces and tabs; the stored values lose newlines too.
QString trimmedDraft(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

} // namespace

CloudAIState::CloudAIState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
{
    if (!m_services.secrets)
        m_services.secrets = SecretStore::keyring();
    connect(this, &CloudAIState::keySavedChanged, this, &CloudAIState::configuredChanged);
    connect(this, &CloudAIState::modelChanged, this, &CloudAIState::configuredChanged);
    const QString base = m_context.settings->text(SettingsKeys::cloudLLMBaseURL).value_or(QString()).trimmed();
    setBaseURL(base.isEmpty() ? defaultBaseURL : base);
    setModel(m_context.settings->text(SettingsKeys::cloudLLMModel).value_or(QString()).trimmed());
}

CloudAIState::~CloudAIState() = default;

void CloudAIState::reload()
{
    const QString base = m_context.settings->text(SettingsKeys::cloudLLMBaseURL).value_or(QString()).trimmed();
    setBaseURL(base.isEmpty() ? defaultBaseURL : base);
    setModel(m_context.settings->text(SettingsKeys::cloudLLMModel).value_or(QString()).trimmed());
    setKeySaved(storedKey().has_value());
}

std::optional<QString> CloudAIState::storedKey() const
{
    std::optional<QString> key = m_services.secrets->read(keyService, keyAccount);
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

QString CloudAIState::endpointRefusal(const QString& baseURL)
{
    const QUrl url(trimmedDraft(baseURL).isEmpty() ? defaultBaseURL : trimmedDraft(baseURL));
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QStringLiteral("That endpoint isn't a web address \u2014 use https://\u2026");
    if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host()))
        return QStringLiteral("The key is only sent over https (or http to this computer) \u2014 "
                              "use an https:// endpoint");
    return {};
}

QString CloudAIState::hostOf(const QString& baseURL)
{
    const QUrl url(baseURL);
    return url.isValid() && !url.host().isEmpty() ? url.host() : baseURL;
}

QString CloudAIState::summaryLine(const QString& baseURLDraft, const QString& modelDraft) const
{
    if (!configured())
        return QStringLiteral("Use your own OpenAI-compatible endpoint (OpenAI, OpenRouter, local Ollama / LM Studio) "
                              "for AI Insights and Ask Korvane \u2014 works without an on-device model. Retrieved "
                              "passages are sent to that endpoint.");
    const QString m = modelDraft.isEmpty() ? QStringLiteral("model") : modelDraft;
    return QStringLiteral("Configured \u00b7 ") + m + QStringLiteral(" via ") + hostOf(baseURLDraft)
           + QStringLiteral(" \u00b7 key in your keyring");
}

bool CloudAIState::canSave(const QString& modelDraft, const QString& keyDraft) const
{
    return !trimmedDraft(modelDraft).isEmpty() && (keySaved() || !trimmedDraft(keyDraft).isEmpty());
}

std::optional<CloudAIState::Config> CloudAIState::draftConfig(const QString& baseURLDraft, const QString& modelDraft,
                                                              const QString& keyDraft) const
{
    QString key = trimmedDraft(keyDraft);
    if (key.isEmpty())
        key = storedKey().value_or(QString());
    if (key.isEmpty())
        return std::nullopt;
    QString base = trimmedDraft(baseURLDraft);
    if (base.isEmpty())
        base = defaultBaseURL;
    return Config{base, trimmedDraft(modelDraft), key};
}

bool CloudAIState::save(const QString& baseURLDraft, const QString& modelDraft, const QString& keyDraft)
{
    const std::optional<Config> config = draftConfig(baseURLDraft, modelDraft, keyDraft);
    if (!config)
        return false;
    if (const QString refusal = endpointRefusal(config->baseURL); !refusal.isEmpty()) {
        setSaveError(refusal);
        m_refusedBaseURL = baseURLDraft;
        m_context.flashFailure(refusal);
        return false;
    }
    m_refusedBaseURL.reset();
    // The key first: when the keyring does not take it, nothing is stored.
    if (!trimmedDraft(keyDraft).isEmpty()) {
        const SecretStore::Result r = m_services.secrets->write(keyService, keyAccount, config->apiKey);
        if (!r.ok) {
            setSaveError(storeFailedText);
            m_context.flashFailure(storeFailedText);
            return false;
        }
        CloudSettings::shared().forgetKey();
    }
    const QString base = config->baseURL.trimmed();
    const QString model = config->model.trimmed();
    m_context.settings->setText(SettingsKeys::cloudLLMBaseURL, base);
    m_context.settings->setText(SettingsKeys::cloudLLMModel, model);
    setSaveError(QString());
    setBaseURL(base);
    setModel(model);
    setKeySaved(true);
    if (m_tested != config) {
        ++m_testRun; // a test still running is of other settings
        m_tested.reset();
        setTestPhase(QStringLiteral("idle"));
        setTestMessage(QString());
    }
    if (m_services.configChanged)
        m_services.configChanged();
    m_context.flashToast(QStringLiteral("Cloud AI saved \u2014 ") + model + QStringLiteral(" via ") + hostOf(base));
    return true;
}

void CloudAIState::removeKey()
{
    const SecretStore::Result r = m_services.secrets->remove(keyService, keyAccount);
    if (!r.ok) {
        m_context.flashFailure(QStringLiteral("Couldn't remove the key from the keyring"));
        setKeySaved(storedKey().has_value());
        return;
    }
    CloudSettings::shared().forgetKey();
    setKeySaved(false);
    setTestPhase(QStringLiteral("idle"));
    setTestMessage(QString());
    if (m_services.configChanged)
        m_services.configChanged();
    m_context.flashToast(QStringLiteral("Cloud AI key removed"));
}

void CloudAIState::runTest(const QString& baseURLDraft, const QString& modelDraft, const QString& keyDraft)
{
    const std::optional<Config> config = draftConfig(baseURLDraft, modelDraft, keyDraft);
    if (!config)
        return;
    const quint64 run = ++m_testRun;
    m_tested = config;
    if (const QString refusal = endpointRefusal(config->baseURL); !refusal.isEmpty()) {
        setTestPhase(QStringLiteral("failed"));
        setTestMessage(refusal);
        return;
    }
    setTestPhase(QStringLiteral("testing"));
    setTestMessage(QString());
    // The engine's own request and error texts, as every chat gets them.
    const CloudLLM::Config engine{config->baseURL, config->model, config->apiKey};
    const QList<CloudLLM::Message> messages{
        {QStringLiteral("user"), QStringLiteral("Reply with the single word: ok"), {}}};
    CloudLLM::complete(this, engine, messages, [this, run](const CloudLLM::Outcome<QString>& out) {
        if (run != m_testRun)
            return;
        setTestMessage(out.ok() ? QString() : out.error.message);
        setTestPhase(out.ok() ? QStringLiteral("ok") : QStringLiteral("failed"));
    });
}

void CloudAIState::fetchModels(const QString& baseURLDraft, const QString& keyDraft)
{
    const std::optional<Config> config = draftConfig(baseURLDraft, QString(), keyDraft);
    if (!config) {
        setModels({});
        setModelsPhase(QStringLiteral("idle"));
        return;
    }
    if (const QString refusal = endpointRefusal(config->baseURL); !refusal.isEmpty()) {
        setModels({});
        setModelsMessage(refusal);
        setModelsPhase(QStringLiteral("failed"));
        return;
    }
    setModelsPhase(QStringLiteral("loading"));
    // Overlapping listings: the one that ends last is shown.
    CloudLLM::listModels(this, config->baseURL, config->apiKey, [this](const CloudLLM::Outcome<QStringList>& out) {
        const QStringList names = out.ok() ? *out.value : QStringList();
        if (names.isEmpty()) {
            setModels({});
            setModelsMessage(out.ok() ? QStringLiteral("the endpoint returned an empty list") : out.error.message);
            setModelsPhase(QStringLiteral("failed"));
            return;
        }
        setModels(names);
        setModelsMessage(QString());
        setModelsPhase(QStringLiteral("loaded"));
    });
}

void CloudAIState::editorDraftsChanged(const QString& baseURLDraft, const QString& keyDraft)
{
    if (m_refusedBaseURL && *m_refusedBaseURL != baseURLDraft) {
        m_refusedBaseURL.reset();
        setSaveError(QString());
    }
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    const QString identity = baseURLDraft + QLatin1Char('|') + flag(keyDraft.isEmpty()) + QLatin1Char('|') + flag(keySaved());
    m_autoBaseURL = baseURLDraft;
    m_autoKey = keyDraft;
    if (m_autoIdentity == identity)
        return;
    m_autoIdentity = identity;
    autoListLater();
}

void CloudAIState::editorHidden()
{
    m_autoIdentity.reset();
    m_autoKey.clear();
    ++m_autoRun;
}

void CloudAIState::autoListLater()
{
    const quint64 run = ++m_autoRun;
    auto list = [this, run] {
        if (run == m_autoRun)
            fetchModels(m_autoBaseURL, m_autoKey);
    };
    if (m_context.timers)
        m_context.timers->singleShot(autoListDelayMs, this, list);
    else
        QTimer::singleShot(autoListDelayMs, this, list);
}
