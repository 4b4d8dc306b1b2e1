// What the document studio (StudioState) reaches of the rest of the
// application: the prompts, the engines usable here and the studio's media.
#include "Model/AppState/AppState.h"

#include "Model/Assistant/ConversationGrounding.h"
#include "Model/Assistant/InsightsState.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "Model/Preferences/DataEngineState.h"
#include "Model/Studio/StudioTools.h"
#include "Platform/Desktop/SecretStore.h"

StudioState* AppState::makeStudio()
{
    StudioState::Services s;
    s.prompter = m_prompts;
    s.grounding = m_grounding.get();
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    s.engines.onDeviceModel = std::shared_ptr<LocalModel>(llm, &llm->model());
    s.engines.cloudConfig = [] { return CloudSettings::shared().savedConfig(); };
    s.secrets = [] {
        QStringList values;
        if (const std::optional<CloudLLM::Config> config = CloudSettings::shared().savedConfig())
            values << config->apiKey;
        static const std::shared_ptr<SecretStore> keyring = SecretStore::keyring();
        if (const std::optional<QString> token =
                keyring->read(DataEngineState::tokenService, DataEngineState::tokenAccount))
            values << *token;
        return values;
    };
    // The analysis stage's tool set: one for the life of the application
    // state, made on first use; its reading tools see the chosen sources.
    auto tools = std::make_shared<std::unique_ptr<StudioTools>>();
    s.tools = [this, tools]() -> StudioTools* {
        if (!*tools) {
            StudioTools::Services services;
            const Settings settings = m_settings;
            services.reader.roots = [settings] {
                return settings.textList(SettingsKeys::selectedRoots).value_or(QStringList());
            };
            services.reader.extractText = [](const QString& path, const QString& ext) -> std::optional<QString> {
                return ToolAccess::readGranted(path, ext, [](const QString& opened, const QString& e) {
                    std::optional<QString> text;
                    if (auto extracted = Content::extractText(opened, e))
                        text = extracted->text;
                    return text;
                });
            };
            *tools = std::make_unique<StudioTools>(store(), std::move(services));
        }
        return tools->get();
    };
    // The sidebar's index search and shared files are the Insights sidebar's.
    s.searchIndex = [this](const QString& query, const std::optional<QString>& group,
                           std::function<void(const QList<ScannedFile>&)> done) {
        if (m_insights)
            m_insights->korvaneSearch(query, group, std::move(done));
        else if (done)
            done({});
    };
    s.sharedFiles = [this] { return m_insights ? m_insights->mcpEnabledFiles() : QList<ScannedFile>(); };
    s.cloudModelName = [] { return CloudSettings::shared().model(); };
    return new StudioState(featureContext(), std::move(s), this);
}
