// The turn's analysis stage: which form runs for a request (the script
// engine, the tool loop or none), and both forms. The tool loop hands the
// studio's tool set to the on-device model or to the cloud endpoint's tool
// loop with the data-analysis instruction; the script engine has the cloud
// model write one Python script. Figures either form writes join the media.
// Every failure ends in an empty analysis; the turn then writes without it.
#include "Model/Studio/StudioState.h"

#include "Model/Engines/CloudToolLoop.h"
#include "Model/Engines/OnDeviceChat.h"
#include "Model/Studio/StudioAnalysis.h"
#include "Model/Studio/StudioCues.h"
#include "Model/Studio/StudioTools.h"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

namespace {

QStringList brandColors(const std::optional<BrandKit>& kit) { return kit ? kit->colors : QStringList(); }

} // namespace

std::function<void(const QString&)> StudioState::activitySink()
{
    QPointer<StudioState> self(this);
    return [self](const QString& line) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, line] {
                if (!self || !self->m_thinking)
                    return;
                self->setActivity(self->m_activity + QStringList{line});
                self->setProgress(line);
            },
            Qt::QueuedConnection);
    };
}

bool StudioState::wantsAnalysis(const QString& request) const
{
    switch (m_engine) {
    case ChatEngine::onDevice: {
        const std::shared_ptr<LocalModel>& model = m_services.engines.onDeviceModel;
        if (!model || model->availability() != LocalModel::Availability::available)
            return false;
        break;
    }
    case ChatEngine::cloud:
        if (!m_services.engines.cloudConfig || !m_services.engines.cloudConfig())
            return false;
        break;
    default:
        return false;
    }
    return StudioCues::anyData(m_sourceFiles) || StudioCues::analysisMatches(request) > 0;
}

bool StudioState::wantsScriptEngine(const QString& request) const
{
    if (m_engine != ChatEngine::cloud || !m_services.engines.cloudConfig || !m_services.engines.cloudConfig())
        return false;
    const bool pythonReady = m_services.pythonReady ? m_services.pythonReady() : PythonRuntime().isReady();
    if (!pythonReady || !StudioCues::anyData(m_sourceFiles))
        return false;
    return StudioCues::analysisMatches(request) + StudioCues::scriptMatches(request) > 1;
}

void StudioState::runScriptEngine(const QString& request, std::function<void(const QString&)> done)
{
    const std::optional<CloudLLM::Config> config =
        m_services.engines.cloudConfig ? m_services.engines.cloudConfig() : std::nullopt;
    if (!config) {
        done({});
        return;
    }
    StudioScriptEngine::Request job;
    job.request = request;
    job.sources = m_sourceFiles;
    job.outDir = ensureMediaFolder();
    job.config = *config;
    job.brandColors = brandColors(brand());
    job.plan = m_plan;
    StudioScriptEngine::Options options = m_services.scriptEngine;
    options.cancel = turnCancel();
    setProgress(QStringLiteral("Building the data pipeline…"));

    QPointer<StudioState> self(this);
    StudioScriptEngine::start(this, job, options, activitySink(),
                              [self, done = std::move(done)](const StudioScriptEngine::Result& result) {
                                  if (!self)
                                      return;
                                  if (!result.ok) {
                                      done({});
                                      return;
                                  }
                                  self->setMedia(StudioAnalysis::mergedMedia(self->m_media, result.figures));
                                  done(result.summary);
                              });
}

void StudioState::runAnalysis(const QString& request, std::function<void(const QString&)> done)
{
    StudioTools* tools = m_services.tools ? m_services.tools() : nullptr;
    const QString mediaDir = ensureMediaFolder();
    if (!tools) {
        done({});
        return;
    }
    StudioTools::Context ctx;
    ctx.sources = std::vector<ScannedFile>(m_sourceFiles.begin(), m_sourceFiles.end());
    ctx.mediaDir = mediaDir;
    ctx.brandColors = brandColors(brand());
    tools->setContext(std::move(ctx));
    tools->setArtifacts({});
    setProgress(QStringLiteral("Analyzing the source data…"));

    const QString prompt = StudioAnalysis::userPrompt(request, m_sourceFiles);
    const QString& system = StudioAnalysis::systemInstruction();
    const auto sink = activitySink();
    const CloudLLM::Cancel cancel = turnCancel();

    // What the model run ends with: an answer (none counts as empty), or the
    // error that ended the cloud loop.
    struct Ending {
        QString answer;
        std::optional<QString> error;
    };
    QPointer<StudioState> self(this);
    auto finish = [self, tools, cancel, sink, done = std::move(done)](const Ending& end) {
        if (!self)
            return;
        // A stopped turn keeps nothing of the pass and says nothing.
        if (cancel->load()) {
            done({});
            return;
        }
        if (end.error)
            sink(StudioAnalysis::failureLine(*end.error));
        self->setMedia(StudioAnalysis::mergedMedia(self->m_media, tools->artifacts()));
        done(end.error ? QString() : end.answer.trimmed());
    };
    const auto deliver = [finish](Ending end) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, end] { finish(end); },
                                  Qt::QueuedConnection);
    };

    switch (m_engine) {
    case ChatEngine::onDevice: {
        const std::shared_ptr<LocalModel> model = m_services.engines.onDeviceModel;
        if (!model) {
            deliver({});
            return;
        }
        OnDeviceChat::StudioToolSet set;
        set.run = [tools](const QString& name, const QJsonObject& args) { return tools->run(name, args); };
        const auto pythonReady = m_services.pythonReady;
        set.pythonReady = [pythonReady] { return pythonReady ? pythonReady() : PythonRuntime().isReady(); };
        std::thread([model, set, system, prompt, sink, deliver] {
            const std::optional<QString> answer = OnDeviceChat::studioAnalyze(*model, set, system, prompt, sink);
            deliver({answer.value_or(QString()), std::nullopt});
        }).detach();
        return;
    }
    case ChatEngine::cloud: {
        const std::optional<CloudLLM::Config> config =
            m_services.engines.cloudConfig ? m_services.engines.cloudConfig() : std::nullopt;
        if (!config) {
            finish({}); // nothing ran: no artifacts to merge either
            return;
        }
        const CloudLLM::Config cfg = *config;
        std::thread([cfg, system, prompt, tools, sink, cancel, deliver] {
            const CloudLLM::Outcome<QString> outcome = CloudLLM::agentLoop(
                cfg, system, {}, prompt, StudioTools::openAISpecs(), StudioAnalysis::kMaxSteps,
                [tools](const QString& name, const QJsonObject& args) { return tools->run(name, args); }, sink,
                cancel);
            if (outcome.ok())
                deliver({*outcome.value, std::nullopt});
            else
                deliver({{}, outcome.error.message});
        }).detach();
        return;
    }
    default:
        deliver({});
        return;
    }
}
