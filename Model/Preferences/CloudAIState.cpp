#include "Model/Preferences/CloudAIState.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/LoopbackHost.h"
#include "Platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
        m_context.flashToast(refusal);
        return false;
    }
    // The key first: when the keyring does not take it, nothing is stored.
    if (!trimmedDraft(keyDraft).isEmpty()) {
        const SecretStore::Result r = m_services.secrets->write(keyService, keyAccount, config->apiKey);
        if (!r.ok) {
            setSaveError(storeFailedText);
            m_context.flashToast(storeFailedText);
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
    if (m_services.configChanged)
        m_services.configChanged();
    m_context.flashToast(QStringLiteral("Cloud AI saved \u2014 ") + model + QStringLiteral(" via ") + hostOf(base));
    return true;
}

void CloudAIState::removeKey()
{
    const SecretStore::Result r = m_services.secrets->remove(keyService, keyAccount);
    if (!r.ok) {
        m_context.flashToast(QStringLiteral("Couldn't remove the key from the keyring"));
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
    if (m_testReply)
        m_testReply->abort();
    if (const QString refusal = endpointRefusal(config->baseURL); !refusal.isEmpty()) {
        setTestPhase(QStringLiteral("failed"));
        setTestMessage(refusal);
        return;
    }
    setTestPhase(QStringLiteral("testing"));
    setTestMessage(QString());
    QNetworkRequest request = keyedRequest(*config, QStringLiteral("/chat/completions"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{
        {QStringLiteral("model"), config->model},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), QStringLiteral("Reply with the single word: ok")}}}}};
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    m_testReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, run] { finishTest(reply, run); });
}

QNetworkRequest CloudAIState::keyedRequest(const Config& config, const QString& path) const
{
    QString base = config.baseURL;
    while (base.endsWith(u'/'))
        base.chop(1);
    QNetworkRequest request(QUrl(base + path));
    request.setRawHeader("Authorization", "Bearer " + config.apiKey.toUtf8());
    request.setTransferTimeout(m_services.testTimeoutMs);
    // A redirect could carry the key to another host or scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void CloudAIState::fetchModels(const QString& baseURLDraft, const QString& keyDraft)
{
    const std::optional<Config> config = draftConfig(baseURLDraft, QString(), keyDraft);
    const quint64 run = ++m_modelsRun;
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
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = m_network->get(keyedRequest(*config, QStringLiteral("/models")));
    connect(reply, &QNetworkReply::finished, this, [this, reply, run] { finishModels(reply, run); });
}

void CloudAIState::finishModels(QNetworkReply* reply, quint64 run)
{
    reply->deleteLater();
    if (run != m_modelsRun)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto fail = [this](const QString& message) {
        setModels({});
        setModelsMessage(message);
        setModelsPhase(QStringLiteral("failed"));
    };
    if (status == 0)
        return fail(QStringLiteral("Couldn't reach the endpoint: ") + reply->errorString());
    if (status < 200 || status >= 300)
        return fail(QStringLiteral("The endpoint answered HTTP %1").arg(status));
    QStringList names;
    for (const QJsonValue& entry : QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toArray())
        if (const QString id = entry.toObject().value(QStringLiteral("id")).toString(); !id.isEmpty())
            names << id;
    if (names.isEmpty())
        return fail(QStringLiteral("the endpoint returned an empty list"));
    setModels(names);
    setModelsMessage(QString());
    setModelsPhase(QStringLiteral("loaded"));
}

void CloudAIState::finishTest(QNetworkReply* reply, quint64 run)
{
    reply->deleteLater();
    if (run != m_testRun)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    if (status == 0) {
        setTestMessage(QStringLiteral("Couldn't reach the endpoint: ") + reply->errorString());
        setTestPhase(QStringLiteral("failed"));
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(data).object();
    if (status == 401 || status == 403) {
        setTestMessage(QStringLiteral("The endpoint refused the key (HTTP %1)").arg(status));
        setTestPhase(QStringLiteral("failed"));
        return;
    }
    if (status < 200 || status >= 300) {
        QString detail = answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        setTestMessage(QStringLiteral("The endpoint answered HTTP %1").arg(status)
                       + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail.left(200)));
        setTestPhase(QStringLiteral("failed"));
        return;
    }
    const QJsonArray choices = answer.value(QStringLiteral("choices")).toArray();
    const QJsonValue content =
        choices.isEmpty() ? QJsonValue() : choices.first().toObject().value(QStringLiteral("message")).toObject().value(
                                               QStringLiteral("content"));
    if (!content.isString()) {
        setTestMessage(QStringLiteral("The endpoint's answer isn't a chat completion"));
        setTestPhase(QStringLiteral("failed"));
        return;
    }
    setTestMessage(QString());
    setTestPhase(QStringLiteral("ok"));
}
