// Image captions and the caption model's settings: image descriptions,
// automatic photo descriptions, low-memory mode, the cloud-download flag, the
// model's download and removal, and the caption pass that describes analysed
// photos one after another while background work is allowed.
//
// The pass's control flow runs on the main thread; captioning, the analysis
// reads and saves and the embedding of each photo run on a worker thread.
#include "Model/Enrichment/EnrichmentState.h"

#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/EnrichText.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Log.h"
#include "Platform/Settings.h"

#include <QPointer>
#include <QThreadPool>

namespace {

// The seconds after which the model is dropped once a pass has ended.
constexpr double unloadAfterPass = 8;
// Small batches keep the list of waiting photos fresh: after every four photos the pass asks the
// store again instead of working through one long list.
constexpr int passBatchSize = 4;

// Carries the worker's result back to the main thread. `described` becomes true once a caption has
// been saved; it stays false for a photo that was merely marked.
struct PhotoOutcome {
    bool described = false;
};

// Describes one photo and saves what came of it (worker thread). A photo
// stored online only is marked without being read while cloud downloads are
// off; a photo the model cannot describe is marked with its former summary,
// so neither comes back.
PhotoOutcome describePhoto(SQLiteStore& store, VisionCaption& model, const QString& path, bool cloudAllowed)
{
    PhotoOutcome out;
    auto former = [&] { return store.analysis(path).value_or(SQLiteStore::Analysis{}); };
    if (!cloudAllowed && Content::isOnlineOnly(path)) {
        const SQLiteStore::Analysis a = former();
        store.saveAnalysis(path, a.summary, SQLiteStore::mergeUnique(a.entities, store.userTags(path)),
                           EnrichmentState::markedVLM(a.method));
        return out;
    }
    const std::optional<VisionCaption::Result> result = model.caption(path);
    // The analysis is read after the captioning, not before it, so that a change saved while the
    // model was working is carried over rather than overwritten with an older copy.
    const SQLiteStore::Analysis a = former();
    const QString method = EnrichmentState::markedVLM(a.method);
    if (!result) {
        store.saveAnalysis(path, a.summary, SQLiteStore::mergeUnique(a.entities, store.userTags(path)), method);
        return out;
    }
    // mergeTags keeps the former entities and stops at 20 in all, so with 18 of them at most two
    // caption tags get in. The user's tags are merged afterwards, so that limit cannot push them
    // out.
    const QStringList entities =
        SQLiteStore::mergeUnique(EnrichText::mergeTags(a.entities, result->tags), store.userTags(path));
    store.saveAnalysis(path, result->sentence, entities, method);
    out.described = true;
    // The vector covers the new sentence and its tags, not the former entities. If no vector comes
    // back, the caption still stands and `described` stays true.
    if (const auto vec = NLP::embed(result->sentence + QLatin1Char(' ') + result->tags.join(QLatin1Char(' '))))
        store.saveEmbedding(path, *vec);
    return out;
}

// Keeps the order of the files, because the pass compares two such lists to see whether it is
// getting the same batch again.
QStringList pathsOf(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.path;
    return out;
}

} // namespace

// Appends the mark once: an empty method becomes "VLM", "OCR" becomes "OCR · VLM", and a method
// that already contains "VLM" comes back unchanged, so marking a photo again does not lengthen it.
QString EnrichmentState::markedVLM(const QString& method)
{
    if (method.contains(QLatin1String("VLM")))
        return method;
    return method.isEmpty() ? QStringLiteral("VLM") : method + QStringLiteral(" \u00B7 VLM");
}

// ---- Settings ----

void EnrichmentState::setVLM(bool on)
{
    setVlmEnabled(on);
    m_context.settings->setBool(SettingsKeys::vlm, on);
    m_context.flashToast(on ? QStringLiteral("Image descriptions on") : QStringLiteral("Image descriptions off"));
}

void EnrichmentState::setVLMAuto(bool on)
{
    setVlmAutoDescribe(on);
    if (on) {
        vlmBackgroundEnabled = !lowMemoryMode();
        m_context.settings->setBool(SettingsKeys::vlmAuto, true);
        if (!vlmDownloaded()) {
            m_context.flashToast(QStringLiteral("Downloading the image AI model first\u2026"));
            downloadVLM(); // its completion starts the pass
            return;
        }
        m_context.flashToast(QStringLiteral("Will describe photos after the first pass (when idle)"));
        startVLMDeepPass();
        return;
    }
    stopVLMAuto();
    m_context.flashToast(QStringLiteral("Photo descriptions off"));
}

void EnrichmentState::stopVLMAuto()
{
    setVlmAutoDescribe(false);
    vlmBackgroundEnabled = false;
    m_context.settings->setBool(SettingsKeys::vlmAuto, false);
    ++vlmPassToken; // a running pass ends at its next checkpoint
    setVlmPassRunning(false);
}

void EnrichmentState::setLowMemoryMode(bool on)
{
    publishLowMemoryMode(on);
    m_context.settings->setBool(SettingsKeys::lowMem, on);
    if (!on) {
        m_context.flashToast(QStringLiteral("Low-memory mode off \u2014 richer AI features enabled"));
        return;
    }
    // This also stores automatic descriptions as off, and leaving low-memory mode does not turn
    // them on again; the user has to do that.
    setVLMAuto(false);
    const std::shared_ptr<VisionCaption> model = m_services.captionModel;
    // Unloading runs on a worker so the main thread does not wait for it; the captured shared
    // pointer keeps the model alive until then.
    QThreadPool::globalInstance()->start([model] { model->unload(); });
    m_context.flashToast(QStringLiteral("Low-memory mode on \u2014 AI models won\u2019t stay resident"));
}

void EnrichmentState::setCloudDownload(bool on)
{
    setCloudDownloadEnabled(on);
    setCloudDownloadAllowed(on);
    m_context.settings->setBool(SettingsKeys::cloudDownload, on);
    m_context.flashToast(on ? QStringLiteral("Cloud files will be downloaded for full enrichment")
                            : QStringLiteral("Cloud files indexed by name only \u2014 never downloaded"));
}

QString EnrichmentState::aiStatusLine() const
{
    if (llmAvailable())
        return aiFeaturesEnabled() ? QStringLiteral("Ready \u00B7 on-device & private")
                                   : QStringLiteral("Available, but turned off below");
    return QStringLiteral("No on-device model is installed yet \u2014 add a GGUF model to use on-device AI.");
}

// ---- The model: download and removal ----

bool EnrichmentState::vlmDownloading() const
{
    const VLMDownloader::Phase p = downloader().phase();
    return p == VLMDownloader::Phase::preparing || p == VLMDownloader::Phase::downloading;
}

VLMDownloader* EnrichmentState::vlmDownloadObject() const
{
    return m_services.downloader ? m_services.downloader() : nullptr;
}

void EnrichmentState::downloadVLM()
{
    if (lowMemoryMode())
        return;
    if (vlmDownloaded()) {
        setVlmInstallReady(true);
        return;
    }
    VLMDownloader& model = downloader();
    if (model.isActive())
        return;
    QPointer<EnrichmentState> self(this);
    model.start(
        [self] {
            if (self)
                self->vlmDownloadFinished();
        },
        [self](const QString& why) {
            if (self)
                self->vlmDownloadFailed(why);
        });
}

void EnrichmentState::vlmDownloadFinished()
{
    setVlmModelSize(m_services.captionModel->sizeBytes());
    setVlmInstallReady(true);
    m_context.flashToast(QStringLiteral("Image AI model downloaded"));
    // Asked again at this point because the user may have switched automatic descriptions off
    // while the download was running.
    if (vlmAutoDescribe())
        startVLMDeepPass();
}

void EnrichmentState::vlmDownloadFailed(const QString& why)
{
    m_context.flashFailure(QStringLiteral("Couldn\u2019t download the image AI model: ") + why);
    // Without the model no photo is described, so the switch doesn't stay on
    // as if they were; turning it on again tries the download again.
    if (vlmAutoDescribe() && !vlmDownloaded())
        stopVLMAuto();
}

void EnrichmentState::removeVLM()
{
    if (downloader().isActive())
        downloader().cancel(); // also deletes the model folder
    const std::shared_ptr<VisionCaption> model = m_services.captionModel;
    const QString dir = model->modelDir();
    if (dir.isEmpty() || !model->isDownloaded()) {
        setVlmModelSize(model->sizeBytes());
        return;
    }
    QPointer<EnrichmentState> self(this);
    const auto trash = m_services.moveToTrash;
    QThreadPool::globalInstance()->start([self, model, dir, trash] {
        model->unload();
        const bool moved = trash ? trash(dir) : Trash::moveToTrash({dir}).failed.isEmpty();
        QMetaObject::invokeMethod(
            self.data(),
            [self, model, moved] {
                if (!self)
                    return;
                // The size is read from what is left on disk, moved or not.
                self->setVlmModelSize(model->sizeBytes());
                if (moved)
                    self->m_context.flashToast(QStringLiteral("Image AI model removed (moved to Trash)"));
                else
                    self->m_context.flashFailure(QStringLiteral("Couldn't move the image AI model to the Trash "
                                                                "\u2014 it is still on this computer"));
            },
            Qt::QueuedConnection);
    });
}

void EnrichmentState::cancelVLMDownload()
{
    downloader().cancel(); // also deletes the model folder
    setVlmModelSize(m_services.captionModel->sizeBytes());
    m_context.flashToast(QStringLiteral("Download cancelled"));
}

// ---- The caption pass ----

void EnrichmentState::startVLMDeepPass()
{
    if (!vlmAutoDescribe() || lowMemoryMode() || !vlmDownloaded() || vlmPassRunning())
        return;
    // The new token makes callbacks of an earlier pass stale. The running flag is set before the
    // queued call, so a second start in between returns at the check above.
    const qint64 token = ++vlmPassToken;
    setVlmPassRunning(true);
    QMetaObject::invokeMethod(this, [this, token] { runVLMDeepPass(token); }, Qt::QueuedConnection);
}

// The token is compared first, so a stale pass ends without asking the rule. A captionPassAllowed
// service, when set, replaces enrichmentAllowedNow() altogether.
bool EnrichmentState::vlmPassMayGoOn(qint64 token) const
{
    const auto& allowed = m_services.captionPassAllowed;
    return vlmPassToken == token && (allowed ? allowed() : enrichmentAllowedNow());
}

// Fetches a batch, has describeNextPhoto work through it, and is then called again with that
// batch's paths. There is no cursor: the pass moves forward only because describePhoto marks each
// photo, which takes it out of the next query.
void EnrichmentState::runVLMDeepPass(qint64 token, const QStringList& previous)
{
    if (!vlmPassMayGoOn(token))
        return endVLMDeepPass(token);
    const std::shared_ptr<SQLiteStore> st = sharedStore();
    QPointer<EnrichmentState> self(this);
    QThreadPool::globalInstance()->start([self, st, token, previous] {
        const std::vector<ScannedFile> found = st->imagesNeedingVLM(passBatchSize);
        const QList<ScannedFile> batch(found.begin(), found.end());
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, batch, previous] {
                if (!self)
                    return;
                if (self->vlmPassToken != token || batch.isEmpty())
                    return self->endVLMDeepPass(token);
                // The same paths in the same order mean that no mark was stored, and going on
                // would describe these photos forever. If even one had left the list, the batch
                // would differ and the pass would continue.
                if (pathsOf(batch) == previous) {
                    Log::write(QStringLiteral("Korvane: the caption pass could not mark its photos; it stops"));
                    return self->endVLMDeepPass(token);
                }
                self->describeNextPhoto(token, batch, 0);
            },
            Qt::QueuedConnection);
    });
}

void EnrichmentState::describeNextPhoto(qint64 token, const QList<ScannedFile>& batch, int index)
{
    if (index >= batch.size())
        return runVLMDeepPass(token, pathsOf(batch)); // the next batch, when still current and allowed
    if (!vlmPassMayGoOn(token))
        return endVLMDeepPass(token);
    const std::shared_ptr<SQLiteStore> st = sharedStore();
    const std::shared_ptr<VisionCaption> model = m_services.captionModel;
    const QString path = batch[index].path;
    // Read anew for each photo, on the main thread, so a changed cloud setting applies from the
    // next photo on.
    const bool cloudAllowed = cloudDownloadAllowed();
    QPointer<EnrichmentState> self(this);
    QThreadPool::globalInstance()->start([=] {
        const PhotoOutcome outcome = describePhoto(*st, *model, path, cloudAllowed);
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, batch, index, outcome] {
                if (!self)
                    return;
                // Done without a token check: the worker has already saved this photo, even if the
                // pass was stopped meanwhile. The next call then checks the token before another
                // photo begins.
                if (outcome.described)
                    self->markEmbeddings();
                self->describeNextPhoto(token, batch, index + 1);
            },
            Qt::QueuedConnection);
    });
}

void EnrichmentState::endVLMDeepPass(qint64 token)
{
    if (vlmPassToken != token)
        return; // a newer pass or the stopper owns the flag
    setVlmPassRunning(false);
    m_services.captionModel->scheduleUnload(unloadAfterPass);
}
