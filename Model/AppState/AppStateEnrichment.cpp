// Enriching the file shown in the detail view, and its deep dive: the work runs
// on worker threads through Model/Enrichment, its outcomes reach the
// enrichment state and the detail view on the main thread.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/DeepDive.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Store/SQLiteStore.h"

#include <QPointer>
#include <QThreadPool>

namespace {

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

void AppState::enrichDetailFile(const ScannedFile& file)
{
    if (file.isDir || detailEnriching())
        return;
    // No operating-system gate here: every machine can enrich on the device.
    setDetailEnriching(true);
    const bool useLLM = m_enrichment->aiFeaturesEnabled() && llmAvailable();
    const EnrichRun::Services services = m_enrichment->deviceServices();
    EnrichRun::startBatch({file}, m_store, useLLM, 1, services, this, [this, file](QList<EnrichOutcome> o) {
        setDetailEnriching(false);
        m_enrichment->ingestEnrichOutcomes(o);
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
        file, {m_enrichment->lowMemoryMode(), m_enrichment->aiFeaturesEnabled() && llmAvailable(),
               m_enrichment->aiFeaturesEnabled()});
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
    const bool llmReady = m_enrichment->aiFeaturesEnabled() && llmAvailable();
    const bool analysed = analyzedIds().contains(file.id);
    // Captions come from the local caption model, which has its own feature;
    // until it is installed the briefing is made without one.
    const DeepDive::Services services{m_enrichment->deviceServices(), {}};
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
                // Opening another file since let go of this dive: its text and
                // flags now belong to that file, and another dive may run.
                const bool stillShown = s.detailDeepFileID() == file.id;
                if (r.enriched) {
                    s.enrichment()->ingestEnrichOutcomes({*r.enriched});
                    if (isShownInDetail(s, file))
                        s.setSelectedAnalysis(selected(s.store().analysis(file.path)));
                }
                if (r.embedded)
                    s.setHasEmbeddings(true);
                if (!stillShown)
                    return;
                s.setDetailDeepDiving(false);
                if (!r.briefing) {
                    s.setDetailDeepText(DeepDive::nothingFoundText);
                    return;
                }
                s.setDetailDeepText(*r.briefing);
                if (isShownInDetail(s, file))
                    s.setSelectedAnalysis(selected(s.store().analysis(file.path)));
                s.flashToast(DeepDive::readyToast);
            },
            Qt::QueuedConnection);
    });
}
