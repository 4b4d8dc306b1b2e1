#include "Model/Preferences/SettingsState.h"

#include "Platform/LoopbackHost.h"

SettingsState::SettingsState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_services(std::move(services))
    , m_cloudAI(new CloudAIState(context, m_services.cloudAI, this))
    , m_dataEngine(new DataEngineState(context, m_services.dataEngine, this))
    , m_localModel(new LocalModelState(context, m_services.localModel, this))
{
    connect(m_cloudAI, &CloudAIState::configuredChanged, this, &SettingsState::refreshStayLocal);
    connect(m_cloudAI, &CloudAIState::baseURLChanged, this, &SettingsState::refreshStayLocal);
    refreshStayLocal();
}

void SettingsState::reload()
{
    m_cloudAI->reload();
    m_dataEngine->reload();
    m_localModel->reload();
    refreshStayLocal();
}

int SettingsState::physicalMemoryGiB() const
{
    return m_services.physicalMemory ? int(m_services.physicalMemory() >> 30) : 0;
}

void SettingsState::refreshStayLocal()
{
    QStringList out;
    // An endpoint on this computer (a local Ollama or LM Studio) keeps the
    // data here.
    const QString host = CloudAIState::hostOf(m_cloudAI->baseURL());
    if (m_cloudAI->configured() && !isLoopbackHost(host))
        out << QStringLiteral("the cloud AI endpoint (") + host + QStringLiteral(")");
    if (m_services.otherOutsideServices)
        out << m_services.otherOutsideServices();
    setSendsDataOut(out);
}

QString SettingsState::stayLocalCaption() const
{
    if (stayLocal())
        return QStringLiteral("Nothing sends your data out: everything Korvane knows is one file on this computer. "
                              "No telemetry.");
    return QStringLiteral("Off while data goes out to ") + sendsDataOut().join(QStringLiteral(", "))
           + QStringLiteral(". Remove those to stay local. No telemetry.");
}

void SettingsState::explainStayLocal()
{
    m_context.flashToast(stayLocal() ? QStringLiteral("Korvane is local \u2014 nothing is set up that sends data out")
                                     : QStringLiteral("Data goes out to ") + sendsDataOut().join(QStringLiteral(", "))
                                           + QStringLiteral(" \u2014 remove those to stay local"));
}
