// Opening a file's details and its tags, and enriching or deep-diving the file
// shown: synchronous single-row reads of the index on the main thread; the
// enrichment and the dive run on worker threads and deliver back here.
#include "Model/Search/DetailState.h"

#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Engines/OnDeviceSummaries.h"
#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/DeepDive.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SharedFileSet.h"
#include "Model/Search/DetailText.h"
#include "Model/Search/FindState.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Store/SQLiteStore.h"

#include <QPointer>
#include <QThreadPool>

namespace {

// A path without an analysis row stays empty here, which describe later reads as "no analysis"
// rather than as an analysis with blank fields.
std::optional<SelectedAnalysis> selected(const std::optional<SQLiteStore::Analysis>& a)
{
    if (!a)
        return std::nullopt;
    return SelectedAnalysis{a->summary, a->entities, a->method};
}

} // namespace

QVariant toQml(const SelectedAnalysis& v)
{
    return QVariantMap{{"summary", v.summary}, {"entities", v.entities}, {"method", v.method}};
}

DetailState::DetailState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    // Every signal in this list must have the same signature, since the loop variable takes a
    // single pointer type. The setters used below therefore update the views by themselves,
    // without a call to refreshView after each one.
    for (auto changed : {&DetailState::detailFileChanged, &DetailState::detailUserTagsChanged,
                         &DetailState::detailEnrichingChanged, &DetailState::detailDeepDivingChanged,
                         &DetailState::detailDeepTextChanged, &DetailState::detailDeepFileIDChanged,
                         &DetailState::selectedImageMetaChanged, &DetailState::selectedAnalysisChanged})
        connect(this, changed, this, &DetailState::refreshView);
    // The service pointers are used without a check from here on, so find, enrichment, downloader,
    // facts, shared and search must all be set before construction; the refreshView call at the
    // end already reads Find's selection. The archived, shared and analysed sets have no
    // connection here, so a change to them reaches the views only when refreshView is called or
    // another connected signal fires.
    FindState* find = m_services.find;
    connect(find, &FindState::selectedFileObjChanged, this, &DetailState::refreshView);
    connect(find, &FindState::browseDirectoryFactsChanged, this, &DetailState::refreshView);
    connect(find, &FindState::browseDirectoryFactsLoadingChanged, this, &DetailState::refreshView);
    EnrichmentState* enrichment = m_services.enrichment;
    connect(enrichment, &EnrichmentState::lowMemoryModeChanged, this, &DetailState::refreshView);
    connect(enrichment, &EnrichmentState::aiFeaturesEnabledChanged, this, &DetailState::refreshView);
    VLMDownloader* downloader = m_services.downloader;
    connect(downloader, &VLMDownloader::phaseChanged, this, &DetailState::refreshView);
    connect(downloader, &VLMDownloader::progressChanged, this, &DetailState::refreshView);
    refreshView();
}

void DetailState::refreshView()
{
    // Without a file the view is an explicit null, which QML sees as null; a default QVariant
    // would arrive there as undefined.
    const auto viewOf = [this](const std::optional<ScannedFile>& file) {
        return file ? QVariant(describe(*file)) : QVariant::fromValue(nullptr);
    };
    const QVariant view = viewOf(detailFile());
    // Many signals lead here and several can fire for one user action, so the new map is compared
    // with the old one and QML is told only of a real difference.
    if (view != m_view) {
        m_view = view;
        Q_EMIT viewChanged();
    }
    const QVariant selectionView = viewOf(m_services.find->selectedFileObj());
    if (selectionView != m_selectionView) {
        m_selectionView = selectionView;
        Q_EMIT selectionViewChanged();
    }
}

// Gathers the inputs for DetailText, which makes all the wording decisions. Folder facts,
// archived, shared and analysed marks are looked up for the given file, while analysis, tags and
// photo data are those last loaded for the selection. Callers that change the file must therefore
// load these too, as openDetail does through select.
QVariantMap DetailState::describe(const ScannedFile& file) const
{
    DetailText::Input in;
    in.file = file;
    const FindState& find = *m_services.find;
    if (const auto it = find.browseDirectoryFacts().constFind(file.path); it != find.browseDirectoryFacts().cend())
        in.folderFacts = *it;
    in.factsLoading = find.browseDirectoryFactsLoading().contains(file.path);
    in.archived = m_services.search->archivedPaths().contains(file.path);
    // Restoring from Glacier has no state yet: the Restore button stays enabled.
    in.restoring = false;
    in.shared = m_services.shared->nominated().contains(file.id);
    if (const auto& a = selectedAnalysis()) {
        in.hasAnalysis = true;
        in.summary = a->summary;
        in.entities = a->entities;
        in.method = a->method;
    }
    in.inAnalyzedIds = m_services.facts->isAnalyzed(file.id);
    in.userTags = detailUserTags();
    in.deepText = detailDeepText();
    in.deepFileID = detailDeepFileID();
    in.enriching = detailEnriching();
    in.deepDiving = detailDeepDiving();
    const VLMDownloader& downloader = *m_services.downloader;
    // A paused download still counts as downloading, so a running dive keeps showing the
    // percentage reached instead of the general waiting line.
    in.modelDownloading = m_services.enrichment->vlmDownloading() || downloader.phase() == VLMDownloader::Phase::paused;
    in.downloadFraction = downloader.fraction();
    in.canDeepDive = canDeepDive(file);
    in.deepDiveReason = deepDiveUnavailableReason(file);
    in.imageMeta = selectedImageMeta();
    return DetailText::toMap(DetailText::describe(in));
}

void DetailState::openDetail(const FileRow& row)
{
    const ScannedFile& file = row.file();
    if (file.isDir) {
        // A folder is browsed into (also from the search results, which show
        // no listing); the selection and the drawer stay.
        m_services.find->browseInto(file);
        m_services.find->setFindBrowse(true);
        return;
    }
    // Clearing the id also lets go of a dive still running for another file: its callback compares
    // this id with its own file and then leaves the pane's text and flags alone.
    if (!detailDeepFileID() || *detailDeepFileID() != file.id) {
        setDetailDeepText(std::nullopt);
        setDetailDeepFileID(std::nullopt);
    }
    // deepDiveDetail refuses to start while this flag is set, so a dive left behind by another
    // file must not keep it on.
    setDetailDeepDiving(false);
    setDetailUserTags(m_context.store()->userTags(file.path));
    // The selection's analysis, photo data and tags are loaded before the drawer's file is set,
    // because describe builds the drawer's view from them.
    select(file);
    setDetailFile(file);
}

void DetailState::select(const FileRow& row)
{
    const ScannedFile& file = row.file();
    SQLiteStore& store = *m_context.store();
    m_services.find->setSelectedFileObj(file);
    m_services.find->setSelectedFileID(file.id);
    setSelectedAnalysis(selected(store.analysis(file.path)));
    setSelectedImageMeta(store.imageMeta(file.path));
    setDetailUserTags(file.isDir ? QStringList() : store.userTags(file.path));
}

// Without a file only the loaded details are emptied; Find's own selected file and id are not
// touched here.
void DetailState::showSelection(const std::optional<ScannedFile>& file)
{
    if (file) {
        select(*file);
        return;
    }
    setSelectedAnalysis(std::nullopt);
    setSelectedImageMeta(std::nullopt);
    setDetailUserTags({});
}

void DetailState::reloadAnalysis(const QString& path)
{
    setSelectedAnalysis(selected(m_context.store()->analysis(path)));
}

void DetailState::addDetailTag(const FileRow& row, const QString& text)
{
    const ScannedFile& file = row.file();
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return;
    // Compared after trimming: with "Tax" already present, " tax " becomes "tax", matches, and
    // returns without a write or a toast.
    for (const QString& existing : detailUserTags()) {
        if (existing.compare(tag, Qt::CaseInsensitive) == 0)
            return;
    }
    SQLiteStore& store = *m_context.store();
    store.addUserTag(file.path, tag);
    // The list is read back from the store instead of being extended here, so the pane shows what
    // was actually kept. The analysis is read again too, since a user tag makes its row analysed,
    // and markAnalyzed brings the library's set into line with that.
    setDetailUserTags(store.userTags(file.path));
    reloadAnalysis(file.path);
    m_services.facts->markAnalyzed(file.id);
    m_context.flashToast(QStringLiteral("Added tag \u201C") + tag + QStringLiteral("\u201D"));
}

void DetailState::removeDetailTag(const FileRow& row, const QString& tag)
{
    const ScannedFile& file = row.file();
    SQLiteStore& store = *m_context.store();
    store.removeUserTag(file.path, tag);
    setDetailUserTags(store.userTags(file.path));
    reloadAnalysis(file.path);
}

void DetailState::requestDetailFolderFacts(const FileRow& row)
{
    const ScannedFile& file = row.file();
    if (!file.isDir)
        return;
    AppStateTypes::BrowseEntry entry;
    entry.file = file;
    // Entries with an id of zero or below, such as the applications with their negative ids, are
    // not rows of the index.
    entry.indexed = file.id > 0;
    m_services.find->requestBrowseDirectoryFacts({entry});
}

// Needs both the user's switch and a usable model. The answer can change at any time, so
// deepDiveDetail asks once and hands that value to its worker.
bool DetailState::llmReady() const
{
    return m_services.enrichment->aiFeaturesEnabled() && m_services.onDeviceLLM->available();
}

// The drawer's file and the selection can differ, as closing the drawer leaves the selection in
// place; a match by id with either one is enough.
bool DetailState::isShown(const ScannedFile& file) const
{
    const auto& selection = m_services.find->selectedFileObj();
    return (detailFile() && detailFile()->id == file.id) || (selection && selection->id == file.id);
}

void DetailState::enrichDetailFile(const FileRow& row)
{
    const ScannedFile& file = row.file();
    // The flag covers the whole pane and not one file, so a second request is ignored until the
    // first has delivered, even when it is for another file.
    if (file.isDir || detailEnriching())
        return;
    // No operating-system gate here: every machine can enrich on the device.
    setDetailEnriching(true);
    EnrichmentState* enrichment = m_services.enrichment;
    const EnrichRun::Services services = enrichment->deviceServices();
    // The callback captures file by value, which copies the ScannedFile behind the reference; the
    // row it came from may be gone when the outcome arrives.
    EnrichRun::startBatch(
        {file}, m_context.sharedStore(), llmReady(), 1, services, this, [this, file](QList<AppStateTypes::EnrichOutcome> o) {
            setDetailEnriching(false);
            m_services.enrichment->ingestEnrichOutcomes(o);
            // The outcome is ingested in any case, but the details are read again only while this
            // file is shown. Otherwise they would replace those of the file chosen meanwhile.
            if (isShown(file)) {
                SQLiteStore& store = *m_context.store();
                reloadAnalysis(file.path);
                setSelectedImageMeta(store.imageMeta(file.path));
            }
            m_context.flashToast(QStringLiteral("\u201C") + file.name + QStringLiteral("\u201D is now searchable"));
        });
}

bool DetailState::canDeepDive(const ScannedFile& file) const { return DeepDive::canDeepDive(file); }

std::optional<QString> DetailState::deepDiveUnavailableReason(const ScannedFile& file) const
{
    const EnrichmentState& enrichment = *m_services.enrichment;
    return DeepDive::unavailableReason(file,
                                       {enrichment.lowMemoryMode(), llmReady(), enrichment.aiFeaturesEnabled()});
}

void DetailState::deepDiveDetail(const FileRow& row)
{
    const ScannedFile& file = row.file();
    if (file.isDir || !canDeepDive(file) || detailDeepDiving())
        return;
    if (const auto reason = deepDiveUnavailableReason(file)) {
        m_context.flashFailure(*reason);
        return;
    }
    setDetailDeepDiving(true);
    setDetailDeepText(std::nullopt);
    setDetailDeepFileID(file.id);
    EnrichmentState* enrichment = m_services.enrichment;
    const bool ready = llmReady();
    const bool analysed = m_services.facts->isAnalyzed(file.id);
    // An image is captioned when the caption model is switched on and memory
    // allows; a model not on disk yet is fetched meanwhile, and used only if
    // it is there by the time the dive gets to the caption.
    const bool wantCaption = enrichment->vlmEnabled() && !enrichment->lowMemoryMode()
        && Content::imageExts.contains(file.ext.toLower());
    const std::shared_ptr<VisionCaption> captionModel = m_services.captionModel;
    if (wantCaption && !captionModel->isDownloaded()) {
        enrichment->downloadVLM();
        m_context.flashToast(
            QStringLiteral("Downloading the image AI model — keep working, we'll let you know when it's ready"));
    }
    DeepDive::Services services{enrichment->deviceServices(), {}};
    if (ready)
        services.deepAnalyze = [llm = m_services.onDeviceLLM](const QString& text, const QString& name) {
            return OnDeviceSummaries::deepAnalyze(llm->model(), text, name);
        };
    const std::shared_ptr<SQLiteStore> st = m_context.sharedStore();
    QPointer<DetailState> self(this);
    QThreadPool::globalInstance()->start([=] {
        std::optional<EnrichText::Caption> caption;
        if (wantCaption && captionModel->isDownloaded())
            if (const std::optional<VisionCaption::Result> c = captionModel->caption(file.path))
                caption = EnrichText::Caption{c->sentence, c->tags};
        const DeepDive::Result r = DeepDive::run(file, *st, analysed, ready, caption, services);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, file, r] {
                if (!self)
                    return;
                DetailState& s = *self;
                // Opening another file since let go of this dive: its text and
                // flags now belong to that file, and another dive may run.
                const bool stillShown = s.detailDeepFileID() == file.id;
                if (r.enriched) {
                    s.m_services.enrichment->ingestEnrichOutcomes({*r.enriched});
                    if (s.isShown(file))
                        s.reloadAnalysis(file.path);
                }
                if (r.embedded)
                    s.m_services.enrichment->markEmbeddings();
                if (!stillShown)
                    return;
                s.setDetailDeepDiving(false);
                if (!r.briefing) {
                    s.setDetailDeepText(DeepDive::nothingFoundText);
                    return;
                }
                s.setDetailDeepText(*r.briefing);
                if (s.isShown(file))
                    s.reloadAnalysis(file.path);
                s.m_context.flashToast(DeepDive::readyToast);
            },
            Qt::QueuedConnection);
    });
}

