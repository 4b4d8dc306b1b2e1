// Source ingestion, early in every turn: the PDF sources not mined yet for
// this project give their embedded pictures (and, when the imagery plan asks
// for them, page renders) to the document's media. Each mined PDF leaves a
// marker, so it is mined once; what it produced is recorded against it.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioImageryPlan.h"
#include "Model/Studio/StudioMediaOrigins.h"
#include "Model/Studio/StudioPdfMining.h"
#include "Model/Studio/StudioSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <thread>
#include <utility>

namespace {

constexpr int kMaxPdfsPerTurn = 16;
constexpr int kPlannerFrom = 3;
constexpr int kFigureBudget = 40;
constexpr int kPageBudget = 16;
constexpr int kPerPdf = 8;

using Pick = StudioImageryPlan::Pick;

struct PdfJob {
    ScannedFile file;
    QString stem;
};

// One ingestion in progress.
struct Ingestion {
    QList<PdfJob> jobs;
    QList<Pick> picks;
    int figureBudget = kFigureBudget;
    int pageBudget = kPageBudget;
    int next = 0;
    QString mediaFolder;
    QString projectFolder;
    std::function<void()> done;
};

// Runs `work` on a thread of its own and hands its result to `then` on the
// main thread while `owner` lives.
template <typename Result>
void offMainThread(QPointer<StudioState> owner, std::function<Result()> work, std::function<void(Result)> then)
{
    std::thread([owner, work = std::move(work), then = std::move(then)] {
        Result result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, then, result = std::move(result)] {
                if (owner)
                    then(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

// The stem the media mined from `file` are named with. The plain stem
// unless another source holds it (its marker is recorded for another path,
// another PDF of this ingestion took it, or the media folder holds files
// named like its pictures that this source did not make); then a stem of
// the source's own, so no source overwrites another's pictures or a user's.
QString stemFor(const ScannedFile& file, const StudioMediaOrigins::Map& origins, const QStringList& mediaNames,
                const QSet<QString>& claimed)
{
    // A stem this source already owns.
    for (auto it = origins.begin(); it != origins.end(); ++it)
        if (it.value() == file.path && it.key().endsWith(QLatin1String(".mined")))
            return it.key().chopped(6);
    const QString base = StudioSources::mediaBase(file);
    if (base.isEmpty())
        return StudioSources::distinctBase(base, file.path);
    const QString owner = origins.value(base + QStringLiteral(".mined"));
    bool taken = claimed.contains(base) || (!owner.isEmpty() && owner != file.path);
    for (const QString& name : mediaNames)
        if (!taken && name.startsWith(base + QLatin1Char('-')) && origins.value(name) != file.path)
            taken = true;
    return taken ? StudioSources::distinctBase(base, file.path) : base;
}

// Mines the next PDF of the ingestion, then the one after it; clears the
// progress line and finishes once every PDF is done or the turn stops.
void mineNext(QPointer<StudioState> self, std::shared_ptr<Ingestion> run)
{
    if (!self)
        return;
    const int n = int(run->jobs.size());
    if (run->next >= n || self->stopRequested()) {
        self->setProgress({});
        if (auto done = std::exchange(run->done, nullptr))
            done();
        return;
    }
    const int i = run->next++;
    const PdfJob job = run->jobs.at(i);
    const Pick* pick = StudioImageryPlan::pickFor(run->picks, job.file.name);
    QList<int> pages;
    if (pick && run->pageBudget > 0)
        for (int page : pick->renderPages)
            if (page >= 1 && pages.size() < std::min(kPerPdf, run->pageBudget))
                pages << page;
    const int figCap = pick && pick->figures ? std::min(kPerPdf, run->figureBudget) : 0;

    const auto finish = [self, run, job](const QStringList& paths) {
        if (!self)
            return;
        StudioMediaOrigins::Map made;
        QStringList media = self->media();
        for (const QString& path : paths) {
            if (path.contains(QLatin1String("-fig")))
                --run->figureBudget;
            else
                --run->pageBudget;
            if (!media.contains(path))
                media << path;
            made.insert(QFileInfo(path).fileName(), job.file.path);
        }
        self->setMedia(media);
        const QString marker = job.stem + QStringLiteral(".mined");
        QFile(run->mediaFolder + QLatin1Char('/') + marker).open(QIODevice::WriteOnly);
        made.insert(marker, job.file.path);
        StudioMediaOrigins::record(run->projectFolder, made);
        mineNext(self, run);
    };
    if (figCap <= 0 && pages.isEmpty()) {
        finish({});
        return;
    }
    self->setProgress(QStringLiteral("Extracting from %1 (%2/%3)…").arg(job.file.name).arg(i + 1).arg(n));
    const QString folder = run->mediaFolder;
    offMainThread<QStringList>(
        self,
        [job, folder, figCap, pages] { return StudioPdfMining::minePDF(job.file.path, job.stem, folder, figCap, pages); },
        finish);
}

} // namespace

void StudioState::ingestSources(const QString& request, std::function<void()> done)
{
    QList<ScannedFile> pdfs;
    for (const ScannedFile& f : m_sourceFiles)
        if (f.ext.toLower() == QLatin1String("pdf"))
            pdfs << f;
    if (pdfs.isEmpty()) {
        done();
        return;
    }
    auto run = std::make_shared<Ingestion>();
    run->mediaFolder = ensureMediaFolder();
    run->projectFolder = projectFolder();
    run->done = std::move(done);

    const StudioMediaOrigins::Map origins = StudioMediaOrigins::read(run->projectFolder);
    const QStringList mediaNames = QDir(run->mediaFolder).entryList(QDir::Files | QDir::Hidden);
    QSet<QString> claimed;
    for (const ScannedFile& pdf : pdfs) {
        const QString stem = stemFor(pdf, origins, mediaNames, claimed);
        claimed.insert(stem);
        if (QFileInfo::exists(run->mediaFolder + QLatin1Char('/') + stem + QStringLiteral(".mined")))
            continue;
        run->jobs << PdfJob{pdf, stem};
    }
    if (run->jobs.isEmpty()) {
        run->done();
        return;
    }
    run->jobs = run->jobs.mid(0, kMaxPdfsPerTurn);
    const int n = int(run->jobs.size());

    QPointer<StudioState> self(this);
    const auto defaults = [run] {
        QList<Pick> picks;
        for (const PdfJob& job : run->jobs)
            picks << Pick{job.file.name, {}, true};
        return picks;
    };
    if (n < kPlannerFrom) {
        run->picks = defaults();
        mineNext(self, run);
        return;
    }

    setProgress(QStringLiteral("Reading %1 source documents…").arg(n));
    QList<StudioPdfMining::Source> files;
    for (const PdfJob& job : run->jobs)
        files << StudioPdfMining::Source{job.file.name, job.file.path};
    const int budget = m_engine == ChatEngine::onDevice ? 8000 : 60000;
    offMainThread<QList<StudioPdfMining::Digest>>(
        self, [files, budget] { return StudioPdfMining::pageDigests(files, budget); },
        [self, run, request, defaults](const QList<StudioPdfMining::Digest>& digests) {
            if (self->stopRequested()) {
                mineNext(self, run); // ends at once: clears the progress and finishes
                return;
            }
            self->setProgress(QStringLiteral("Deciding which pages and figures to extract…"));
            self->planImagery(request, digests,
                              [self, run, defaults](const std::optional<QList<Pick>>& picks) {
                                  if (!self)
                                      return;
                                  run->picks = picks ? *picks : defaults();
                                  mineNext(self, run);
                              });
        });
}

void StudioState::planImagery(const QString& request, const QList<StudioPdfMining::Digest>& digests,
                              std::function<void(std::optional<QList<StudioImageryPlan::Pick>>)> done)
{
    const std::optional<QString> text = StudioImageryPlan::userText(request, digests);
    if (!text) {
        done(std::nullopt);
        return;
    }
    runEngine(m_engine, StudioImageryPlan::systemPrompt(), *text, {}, {}, [](const QString&) {},
              [done](const StudioEngineRunner::Outcome& outcome) {
                  if (!outcome.ok()) {
                      done(std::nullopt);
                      return;
                  }
                  done(StudioImageryPlan::parseReply(outcome.answer));
              });
}
