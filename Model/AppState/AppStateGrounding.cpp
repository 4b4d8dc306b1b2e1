#include "Model/AppState/AppState.h"

#include "Model/Engines/InsightTools.h"
#include "Model/Engines/ScopeManifest.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/NLP.h"

QList<ScannedFile> AppState::hybridRanked(const QString& text, const QStringList& terms, const std::optional<QString>& group,
                                       const std::optional<QString>& scope, bool fts, SortField field, bool ascending,
                                       int limit) const
{
    const SearchPipeline::Embedder embed = m_search->embedder();
    return SearchPipeline::hybridRanked(store(), text, terms, group, scope, fts,
                                        SearchPipeline::orderSQL(field, ascending), limit, embed);
}

namespace {
// Enrichment's text reader, in the form the engines take, reading a granted
// file through the descriptor it was judged on.
std::optional<QString> extractedText(const QString& path, const QString& ext)
{
    return ToolAccess::readGranted(path, ext, [](const QString& opened, const QString& e) -> std::optional<QString> {
        if (auto extracted = Content::extractText(opened, e))
            return extracted->text;
        return std::nullopt;
    });
}

// The chosen sources, read from the settings at each call: settings handles
// are safe on any thread, the sources list of the state object is not.
std::function<QStringList()> chosenRoots(const Settings& settings)
{
    return [settings] { return settings.textList(SettingsKeys::selectedRoots).value_or(QStringList()); };
}
} // namespace

InsightTools& AppState::insightTools()
{
    if (!m_insightTools) {
        InsightTools::Services services;
        services.roots = chosenRoots(m_settings);
        services.extractText = &extractedText;
        const auto clock = m_services.clock;
        if (clock)
            services.now = clock;
        m_insightTools = std::make_unique<InsightTools>(store(), std::move(services));
    }
    return *m_insightTools;
}

template <class Services>
void AppState::fillAssistantReaders(Services& s)
{
    s.extractText = &extractedText;
    const Settings settings = m_settings;
    s.readablePath = [this, settings](const QString& path) -> std::optional<QString> {
        const ToolAccess access(store(), chosenRoots(settings));
        if (const auto granted = access.readable(path))
            return granted->realPath;
        return std::nullopt;
    };
    s.manifest = [this](const QList<ScannedFile>& files, bool cloud) { return documentManifest(files, cloud); };
    s.answerEngines.cloudTools.specs = &InsightTools::openAISpecs;
    s.answerEngines.cloudTools.run = [this](const QString& name, const QJsonObject& args) {
        return insightTools().run(name, args);
    };
}
template void AppState::fillAssistantReaders(AssistantState::Services&);
template void AppState::fillAssistantReaders(InsightsState::Services&);

QString AppState::documentManifest(const QList<ScannedFile>& files, bool cloud) const
{
    const ToolAccess access(store(), chosenRoots(m_settings));
    const ScopeManifest::Readers readers{store(), access, &extractedText};
    return ScopeManifest::documentManifest(files, readers, cloud);
}
