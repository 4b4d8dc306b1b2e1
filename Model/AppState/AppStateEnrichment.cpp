// Enrichment as the state object publishes it: batches and single files run on
// worker threads through Model/Enrichment, and their outcomes are applied here
// on the main thread.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/DeepDive.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Store/SQLiteStore.h"

#include <QPointer>
#include <QThreadPool>

namespace {

// The device's readers; summaries wait for the on-device model's own feature.
EnrichRun::Services enrichServices()
{
    EnrichRun::Services s = EnrichRun::Services::device();
    s.baseDepth = AppState::enrichSummaryDepth.load();
    return s;
}

std::optional<SelectedAnalysis> selected(const std::optional<SQLiteStore::Analysis>& a)
{
    if (!a)
        return std::nullopt;
    return SelectedAnalysis{a->summary, a->entities, a->method};
}

bool isShownInDetail(const AppState& st, const ScannedFile& file)
{
    return (st.detailFile() && st.detailFile()->id == file.id)
        || (st.find()->selectedFileObj() && st.find()->selectedFileObj()->id == file.id);
}

} // namespace

void AppState::enrichConcurrently(const QList<ScannedFile>& files, bool useLLM,
                                  std::function<void(const QList<EnrichOutcome>&)> done)
{
    if (files.isEmpty()) {
        if (done)
            done({});
        return;
    }
    EnrichRun::startBatch(files, m_store, useLLM, EnrichRun::parallelWidth(lowMemoryMode(), useLLM),
                          enrichServices(), this, [done](QList<EnrichOutcome> outcomes) {
                              if (done)
                                  done(outcomes);
                          });
}

void AppState::ingestEnrichOutcomes(const QList<EnrichOutcome>& outcomes)
{
    if (outcomes.isEmpty())
        return;
    EnrichRun::Progress p;
    p.analyzedIds = analyzedIds();
    p.hasEmbeddings = hasEmbeddings();
    p.enrichScoped = enrichFocusPath().has_value() || !enrichTypeGroups().isEmpty();
    p.enrichFocusPath = enrichFocusPath();
    p.enrichUniverseReady = enrichUniverseReady();
    p.enrichUniverseTotal = enrichUniverseTotal();
    p.roots = roots();
    p.rootEnriched = rootEnriched();
    p.rootCounts = rootCounts();
    p.enrichResults = enrichResults();
    p.enrichKickingOff = enrichKickingOff();
    EnrichRun::ingest(p, outcomes);
    setAnalyzedIds(p.analyzedIds);
    setHasEmbeddings(p.hasEmbeddings);
    setEnrichUniverseReady(p.enrichUniverseReady);
    setRootEnriched(p.rootEnriched);
    setEnrichResults(p.enrichResults);
    setEnrichKickingOff(p.enrichKickingOff);
}

void AppState::enrichDetailFile(const ScannedFile& file)
{
    if (file.isDir || detailEnriching())
        return;
    // No operating-system gate here: every machine can enrich on the device.
    setDetailEnriching(true);
    const bool useLLM = aiFeaturesEnabled() && llmAvailable();
    EnrichRun::startBatch({file}, m_store, useLLM, 1, enrichServices(), this, [this, file](QList<EnrichOutcome> o) {
        setDetailEnriching(false);
        ingestEnrichOutcomes(o);
        if (isShownInDetail(*this, file)) {
            setSelectedAnalysis(selected(store().analysis(file.path)));
            setSelectedImageMeta(store().imageMeta(file.path));
            setSelectedEmbedded(!store().embeddings({file.id}).isEmpty());
        }
        flashToast(QStringLiteral("\u201C") + file.name + QStringLiteral("\u201D is now searchable"));
    });
}

bool AppState::canDeepDive(const ScannedFile& file) const { return DeepDive::canDeepDive(file); }

std::optional<QString> AppState::deepDiveUnavailableReason(const ScannedFile& file) const
{
    return DeepDive::unavailableReason(
        file, {lowMemoryMode(), aiFeaturesEnabled() && llmAvailable(), aiFeaturesEnabled()});
}

void AppState::deepDiveDetail(const ScannedFile& file)
{
    if (file.isDir || !canDeepDive(file) || detailDeepDiving())
        return;
    if (const auto reason = deepDiveUnavailableReason(file)) {
        flashToast(*reason);
        return;
    }
    setDetailDeepDiving(true);
    setDetailDeepText(std::nullopt);
    setDetailDeepFileID(file.id);
    setVlmProgress(std::nullopt);
    const bool llmReady = aiFeaturesEnabled() && llmAvailable();
    const bool analysed = analyzedIds().contains(file.id);
    // Captions come from the local caption model, which has its own feature;
    // until it is installed the briefing is made without one.
    const DeepDive::Services services{enrichServices(), {}};
    const std::shared_ptr<SQLiteStore> st = m_store;
    QPointer<AppState> self(this);
    QThreadPool::globalInstance()->start([=] {
        const DeepDive::Result r = DeepDive::run(file, *st, analysed, llmReady, std::nullopt, services);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, file, r] {
                if (!self)
                    return;
                AppState& s = *self;
                if (r.enriched) {
                    s.ingestEnrichOutcomes({*r.enriched});
                    s.setSelectedAnalysis(selected(s.store().analysis(file.path)));
                }
                s.setDetailDeepDiving(false);
                if (!r.briefing) {
                    s.setDetailDeepText(DeepDive::nothingFoundText);
                    return;
                }
                s.setDetailDeepText(*r.briefing);
                if (r.embedded)
                    s.setHasEmbeddings(true);
                if (isShownInDetail(s, file))
                    s.setSelectedAnalysis(selected(s.store().analysis(file.path)));
                s.flashToast(DeepDive::readyToast);
            },
            Qt::QueuedConnection);
    });
}
