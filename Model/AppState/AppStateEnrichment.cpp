// Enriching the file shown in the detail view, and its deep dive: the work runs
// on worker threads through Model/Enrichment, its outcomes reach the
// enrichment state and the detail view on the main thread.
#include "Model/AppState/AppState.h"

#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Engines/OnDeviceSummaries.h"
#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/DeepDive.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/VisionCaption.h"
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
    // An image is captioned when the caption model is switched on and memory
    // allows; a model not on disk yet is fetched meanwhile, and used only if
    // it is there by the time the dive gets to the caption.
    const bool wantCaption = m_enrichment->vlmEnabled() && !m_enrichment->lowMemoryMode()
        && Content::imageExts.contains(file.ext.toLower());
    const std::shared_ptr<VisionCaption> captionModel = m_services.captionModel;
    if (wantCaption && !captionModel->isDownloaded()) {
        m_enrichment->downloadVLM();
        flashToast(QStringLiteral("Downloading the image AI model — keep working, we'll let you know when it's ready"));
    }
    DeepDive::Services services{m_enrichment->deviceServices(), {}};
    if (llmReady)
        services.deepAnalyze = [llm = m_services.onDeviceLLM](const QString& text, const QString& name) {
            return OnDeviceSummaries::deepAnalyze(llm->model(), text, name);
        };
    const std::shared_ptr<SQLiteStore> st = m_store;
    QPointer<AppState> self(this);
    QThreadPool::globalInstance()->start([=] {
        std::optional<EnrichText::Caption> caption;
        if (wantCaption && captionModel->isDownloaded())
            if (const std::optional<VisionCaption::Result> c = captionModel->caption(file.path))
                caption = EnrichText::Caption{c->sentence, c->tags};
        const DeepDive::Result r = DeepDive::run(file, *st, analysed, llmReady, caption, services);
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
