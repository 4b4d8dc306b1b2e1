// The enrichment state's core: the switches and their settings, running
// batches on workers and applying what they produced.
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Models/PostBack.h"

#include "Model/Engines/OnDeviceSummaries.h"

#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/ExtractionModule.h"
#include "Platform/Settings.h"

#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>

namespace {

const QStringList spreadsheetExts = {"xlsx", "xls", "xlsm", "numbers", "ods"};

// -1: not read from the settings yet.
std::atomic<int> s_cloudDownload{-1};

} // namespace

std::atomic<OnDeviceLLM::SummaryDepth> EnrichmentState::enrichSummaryDepth{OnDeviceLLM::SummaryDepth::brief};
std::atomic<bool> EnrichmentState::vlmBackgroundEnabled{false};

EnrichmentState::EnrichmentState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    buildExtractOptions();
}

EnrichmentState::~EnrichmentState()
{
    // Runs of batches still going stop at their workers' next file, rather
    // than page through the rest of their files for an object that is gone
    // (and keep the thread pool, which the application's exit waits for).
    nextEnrichToken();
    nextBgToken();
}

// Reads the setting on the first call and answers from the atomic afterwards.
bool EnrichmentState::cloudDownloadAllowed()
{
    int v = s_cloudDownload.load();
    if (v < 0) {
        v = Settings().flag(SettingsKeys::cloudDownload).value_or(false) ? 1 : 0;
        int expected = -1;
        // Stores the value just read only if the slot is still -1. If setCloudDownloadAllowed ran
        // in between, its value stays, and the load below returns that one.
        s_cloudDownload.compare_exchange_strong(expected, v);
        v = s_cloudDownload.load();
    }
    return v == 1;
}

// Changes the value in memory; writing the setting is left to the caller.
void EnrichmentState::setCloudDownloadAllowed(bool allowed) { s_cloudDownload.store(allowed ? 1 : 0); }

// Assigns the members directly instead of going through setters such as setAiFeaturesEnabled, so
// loading neither announces a change nor writes the settings back.
void EnrichmentState::loadSwitches(const Switches& s)
{
    m_aiFeaturesEnabled = s.aiFeaturesEnabled;
    m_vlmEnabled = s.vlmEnabled;
    m_vlmAutoDescribe = s.vlmAutoDescribe;
    m_lowMemoryMode = s.lowMemoryMode;
    m_cloudDownloadEnabled = s.cloudDownloadEnabled;
    m_requireIdle = s.requireIdle;
}

// The five switchable enrichment rows; the first is settled once the model's
// availability is known (applyAISummaryOption).
void EnrichmentState::buildExtractOptions()
{
    auto row = [](const char* title, const char* meta, const char* highlight, bool on) {
        ExtractOption o;
        o.title = QString::fromUtf8(title);
        o.meta = QString::fromUtf8(meta);
        o.metaHighlight = QString::fromUtf8(highlight);
        o.on = on;
        return o;
    };
    // The AI summary has to stay the first row: applyAISummaryOption, setExtractOptionOn and
    // enrichUsesLLM address it by position.
    m_extractOptions = {
        row("AI summary · on-device model", "llama.cpp · on-device", "llama.cpp", false),
        row("Content extraction · PDF · OCR · text", "Poppler · Tesseract · on-device", "on-device", true),
        row("Entities → suggested tags", "NER · on-device", "NER", true),
        row("Embeddings for semantic search", "sentence embedding · on-device", "on-device", true),
        row("Sensitivity heuristics", "flag paths under sensitive dirs", "", false),
    };
}

void EnrichmentState::applyAISummaryOption(bool defaultOn)
{
    if (m_extractOptions.isEmpty())
        return;
    ExtractOption& o = m_extractOptions.first();
    if (llmAvailable()) {
        // A choice the user has stored wins; defaultOn counts just while there is none.
        o.on = m_context.settings->flag(SettingsKeys::aiSummary).value_or(defaultOn);
        if (enrichSummaryDepth == OnDeviceLLM::SummaryDepth::deep) {
            o.title = QStringLiteral("AI summary · deep — reads the whole document");
            o.meta = QStringLiteral("llama.cpp · deep document reading");
        } else {
            o.title = QStringLiteral("AI summary · on-device model");
            o.meta = QStringLiteral("llama.cpp · on-device");
        }
    } else {
        // Switches the row off without touching the stored choice, which applies again once this
        // runs with a model available.
        o.on = false;
        o.meta = QStringLiteral("unavailable · needs on-device model");
    }
}

bool EnrichmentState::llmAvailable() const { return m_services.onDeviceLLM && m_services.onDeviceLLM->available(); }

bool EnrichmentState::vlmDownloaded() const
{
    return m_services.captionModel && m_services.captionModel->isDownloaded();
}

// ---- the lists ----

void EnrichmentState::setEnrichQueue(const QList<EnrichJob>& jobs)
{
    m_queueModel->setJobs(jobs);
    Q_EMIT enrichQueueChanged();
}

void EnrichmentState::setEnrichResults(const QList<EnrichResult>& results)
{
    m_resultsModel->setResults(results);
    Q_EMIT enrichResultsChanged();
}

// ---- settings ----

void EnrichmentState::setExtractOptionOn(int index, bool on)
{
    if (index < 0 || index >= m_extractOptions.size())
        return;
    // Changes a copy and hands it to the setter, so the new list is published as a whole.
    QList<ExtractOption> options = m_extractOptions;
    options[index].on = on;
    setExtractOptions(options);
    // Start-up reads this choice back; without it the user's choice would be
    // replaced by the memory default at every start.
    if (index == 0)
        m_context.settings->setBool(SettingsKeys::aiSummary, on);
}

// The four values are saved as one object under the key that loadSchedule reads, so a change to
// its fields must be matched by EnrichSchedule::parse.
void EnrichmentState::setSchedule(bool enabled, int start, int end, bool idle)
{
    setScheduleEnabled(enabled);
    setScheduleStart(start);
    setScheduleEnd(end);
    setScheduleRequireIdle(idle);
    m_context.settings->setValue(SettingsKeys::enrichSchedule, QJsonObject{{QStringLiteral("enabled"), enabled},
                                                                          {QStringLiteral("start"), start},
                                                                          {QStringLiteral("end"), end},
                                                                          {QStringLiteral("idle"), idle}});
}

// A drain already going keeps the useLLM it was started with; enrichUsesLLM reads this switch when
// the next one starts.
void EnrichmentState::setAIFeatures(bool on)
{
    setAiFeaturesEnabled(on);
    m_context.settings->setBool(SettingsKeys::aiFeatures, on);
    m_context.flashToast(on ? QStringLiteral("On-device model features on")
                            : QStringLiteral("On-device model features off"));
}

// ---- running enrichment ----

EnrichRun::Services EnrichmentState::deviceServices() const
{
    // Built anew for each run, so the summary depth is a snapshot: changing it later does not
    // affect the services already handed out.
    EnrichRun::Services s = EnrichRun::Services::device();
    s.baseDepth = enrichSummaryDepth.load();
    // Summaries come from the on-device model while one can run; the runs
    // ask only when enrichUsesLLM() said so.
    if (const std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM; llm && llm->available())
        s.summarize = [llm](const QString& text, EnrichRun::SummaryDepth depth) {
            // The lambda owns a shared pointer to the model, which keeps it alive while a worker
            // is still summarising.
            return OnDeviceSummaries::summarize(llm->model(), text, depth);
        };
    return s;
}

// The row, the general switch and the model must all agree. Asking the model last matters after a
// start without one, when the row may be on but nothing can run.
bool EnrichmentState::enrichUsesLLM() const
{
    const QList<ExtractOption>& options = extractOptions();
    return !options.isEmpty() && options.first().on && aiFeaturesEnabled() && llmAvailable();
}

// Splits the extensions into up to three groups, with images and iWork documents second and
// spreadsheets third. An extension found in both the iWork and the spreadsheet list goes to the
// second, which is tested first.
QList<QStringList> EnrichmentState::costTiers(const QStringList& exts)
{
    QStringList first, second, third;
    for (const QString& e : exts) {
        const QString x = e.toLower();
        if (Content::imageExts.contains(x) || Content::iworkExts.contains(x))
            second << x;
        else if (spreadsheetExts.contains(x))
            third << x;
        else
            first << x;
    }
    QList<QStringList> tiers;
    // Empty tiers are dropped, so a position does not identify a tier: "TXT" and "xlsx" give two
    // lists, {txt} and {xlsx}, with the spreadsheets at index 1.
    for (const QStringList& tier : {first, second, third})
        if (!tier.isEmpty())
            tiers << tier;
    return tiers;
}

// Without files, done runs before this method returns; otherwise it is called once the batch has
// reported. Callers must cope with both.
void EnrichmentState::enrichConcurrently(const QList<ScannedFile>& files, bool useLLM,
                                         std::function<void(const QList<EnrichOutcome>&)> done,
                                         EnrichRun::StopCheck stop)
{
    if (files.isEmpty()) {
        if (done)
            done({});
        return;
    }
    EnrichRun::startBatch(files, sharedStore(), useLLM, EnrichRun::parallelWidth(lowMemoryMode(), useLLM),
                          deviceServices(), this, [done](QList<EnrichOutcome> outcomes) {
                              if (done)
                                  done(outcomes);
                          },
                          std::move(stop));
}

// Works on a snapshot: the library's part is read in, this object's own fields are added,
// EnrichRun::ingest updates the whole, and both parts are written back. Nothing else may change
// the library between reading and writing, as the older snapshot would overwrite it.
void EnrichmentState::ingestEnrichOutcomes(const QList<EnrichOutcome>& outcomes)
{
    if (outcomes.isEmpty())
        return;
    EnrichRun::Progress p;
    if (m_services.readLibrary)
        m_services.readLibrary(p);
    p.enrichScoped = enrichScoped();
    p.enrichFocusPath = enrichFocusPath();
    p.enrichUniverseReady = enrichUniverseReady();
    p.enrichUniverseTotal = enrichUniverseTotal();
    p.enrichResults = enrichResults();
    p.enrichKickingOff = enrichKickingOff();
    EnrichRun::ingest(p, outcomes);
    if (m_services.writeLibrary)
        m_services.writeLibrary(p);
    // Just the fields that belong to this object and may have changed are taken back; scope, focus
    // path and universe total served as input.
    setEnrichUniverseReady(p.enrichUniverseReady);
    setEnrichResults(p.enrichResults);
    setEnrichKickingOff(p.enrichKickingOff);
}

void EnrichmentState::refreshPdfText()
{
    // Copied out before the worker starts, so the worker does not reach into this object, which
    // may be destroyed meanwhile.
    const auto problem = m_services.pdfTextProblem;
    QPointer<EnrichmentState> self(this);
    inBackground([problem, self]() -> std::function<void()> {
        const QString why = problem ? problem() : ExtractionModule::unavailableReason();
        return [self, why] {
            if (self)
                self->setPdfTextUnavailable(why);
        };
    });
}

// ---- plumbing ----

void EnrichmentState::inBackground(std::function<std::function<void()>()> work)
{
    // The work runs on a pool thread and should use just what it captured. State is changed in the
    // function it returns, which postWhileAlive delivers for as long as the object exists.
    QPointer<EnrichmentState> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work)] {
        // Work that returns an empty function has nothing to publish, and nothing is posted.
        if (std::function<void()> then = work())
            postWhileAlive(self, std::move(then));
    });
}

VLMDownloader& EnrichmentState::downloader() const { return *m_services.downloader(); }

// Has the library fill a whole Progress for this one set, so call it once before a loop, as
// runEnrichList does. Without a reader the set is empty and no file counts as analysed.
EnrichmentState::IdSet EnrichmentState::analyzedIds() const
{
    EnrichRun::Progress p;
    if (m_services.readLibrary)
        m_services.readLibrary(p);
    return p.analyzedIds;
}

// Reads the library's state first, so that writing it back changes the one flag and leaves the
// other fields as they were.
void EnrichmentState::markEmbeddings()
{
    EnrichRun::Progress p;
    if (m_services.readLibrary)
        m_services.readLibrary(p);
    p.hasEmbeddings = true;
    if (m_services.writeLibrary)
        m_services.writeLibrary(p);
}

void EnrichmentState::refreshUniverse()
{
    if (m_services.refreshUniverse)
        m_services.refreshUniverse();
}

// Falls back to default figures when no provider was supplied, so callers need no check of their
// own.
EnrichmentState::LibraryFigures EnrichmentState::library() const
{
    return m_services.library ? m_services.library() : LibraryFigures();
}
