/*
 * Turns HTML into a PDF of JPEG pictures through a chain of callbacks: load, settle, measure,
 * resize the view, open the writer, then one snapshot after another until the rectangles run out.
 * The state of the running export sits in m_job, and a started export ends in finish, which clears
 * that state before it answers the caller. A callback can arrive after its export has ended, so it
 * carries the job's id and does nothing unless current still matches. One watchdog timer is
 * rearmed from step to step and ends the export with 0 when a step gives no answer.
 */
#include "Model/Studio/StudioPdfExporter.h"

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/JpegPdfWriter.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// A document shorter than this (in characters) is not worth exporting.
constexpr qsizetype kMinimumCharacters = 101;
// A rectangle this narrow or low (or less) is not a page.
constexpr double kMinimumSide = 10;
// Widest picture taken across the whole view; wider documents are
// photographed one rectangle at a time.
constexpr double kWidestViewPicture = 16000;
// The view never grows taller than this; snapshots size it themselves.
constexpr int kTallestView = 16384;

} // namespace

// Lives from exportPdf to finish. The writer stays null until the document has been measured, and
// finish relies on that to tell whether there is a file to commit or abandon.
struct StudioPdfExporter::Job {
    quint64 id = 0;
    QSizeF pageSize;
    QString filePath;
    std::function<void(int)> done;
    OffscreenWeb::Page* page = nullptr; // owned; deleted later on finish
    // A child of the page, so it is deleted with it and needs no cleanup of its own.
    QTimer* watchdog = nullptr;
    std::unique_ptr<JpegPdfWriter> writer;
    QList<QRectF> rects;
    // Index of the next rectangle to try, not the number of pages written: skipped rectangles and
    // failed pictures advance it too.
    int next = 0;
    double viewW = 0;
};

// The instance is created on the first call and never deleted, so its destructor does not run at
// program exit.
StudioPdfExporter& StudioPdfExporter::shared()
{
    static StudioPdfExporter* instance = new StudioPdfExporter();
    return *instance;
}

StudioPdfExporter::StudioPdfExporter(QObject* parent)
    : QObject(parent)
{
}

StudioPdfExporter::~StudioPdfExporter()
{
    // An export cut short by destruction still answers its caller, with 0.
    if (m_job)
        finish(0);
}

void StudioPdfExporter::setOptions(Options options)
{
    // The step timeout and the snapshot function are read again at each step, so a change reaches
    // an export already running; its page keeps the load timeout it was created with.
    m_options = std::move(options);
}

bool StudioPdfExporter::current(quint64 id) const
{
    // Ids are not reused, so a late callback from an earlier export fails here even when another
    // export has started since.
    return m_job && m_job->id == id;
}

void StudioPdfExporter::exportPdf(const QString& html, const std::optional<StudioPageSpec>& page,
                                  const QString& filePath, std::function<void(int)> done)
{
    // A refusal calls `done` before this function returns and leaves a running export untouched. A
    // count of 100 is refused, 101 goes through.
    if (m_job || BrandKitStore::characterCount(html) < kMinimumCharacters) {
        if (done)
            done(0);
        return;
    }
    const StudioPageSpec spec = page.value_or(StudioPageSpec {});
    // Each side falls back by itself, so a page with a width but a zero height keeps its width.
    const double w = spec.w > 0 ? spec.w : StudioPageSpec::defaultWidth;
    const double h = spec.h > 0 ? spec.h : StudioPageSpec::defaultHeight;

    m_job = std::make_unique<Job>();
    Job& job = *m_job;
    job.id = m_nextId++;
    job.pageSize = QSizeF(w, h);
    job.filePath = filePath;
    job.done = std::move(done);

    OffscreenWeb::Options options;
    // Rounded up so that a fractional page still fits: a width of 793.7 gives a view of 794.
    options.viewport = QSize(qCeil(w), qCeil(h));
    options.loadTimeout = m_options.loadTimeout;
    job.page = new OffscreenWeb::Page(options);
    job.watchdog = new QTimer(job.page);
    job.watchdog->setSingleShot(true);
    connect(job.watchdog, &QTimer::timeout, this, [this, id = job.id] {
        if (current(id))
            finish(0);
    });

    // The page's own cut-off ends the load; the watchdog only guards against
    // a page that stops answering altogether.
    armWatchdog(m_options.loadTimeout + m_options.stepTimeout);
    // Callbacks capture the id and not the job, which may be gone by the time they run.
    const quint64 id = job.id;
    // The load result is ignored on purpose: after a failed or cut-off load the export goes on
    // with what has rendered.
    job.page->load(html.toUtf8(), [this, id](bool) { loaded(id); });
}

void StudioPdfExporter::armWatchdog(std::chrono::milliseconds timeout)
{
    // Starting a running QTimer restarts it, so each call replaces the previous step's deadline
    // instead of adding to it.
    if (m_job)
        m_job->watchdog->start(timeout);
}

void StudioPdfExporter::loaded(quint64 id)
{
    if (!current(id))
        return;
    // Five seconds longer than the script's own limit, so a slow script reports its timeout first
    // and the export continues; the watchdog would end it with 0.
    armWatchdog(m_options.stepTimeout + std::chrono::seconds(5));
    m_job->page->runAsync(settleScript(), m_options.stepTimeout, [this, id](std::optional<QVariant>) {
        // Fonts or images that never settle do not stop the export.
        settled(id);
    });
}

void StudioPdfExporter::settled(quint64 id)
{
    if (!current(id))
        return;
    // This script is run without a time limit of its own, so the watchdog is the only thing that
    // ends the wait.
    armWatchdog(m_options.stepTimeout);
    m_job->page->run(measureScript(), [this, id](const QVariant& value) { measured(id, value); });
}

void StudioPdfExporter::measured(quint64 id, const QVariant& value)
{
    if (!current(id))
        return;
    if (value.typeId() != QMetaType::QString) {
        finish(0);
        return;
    }
    const std::optional<Measurement> m = parseMeasurement(value.toString());
    if (!m) {
        finish(0);
        return;
    }
    Job& job = *m_job;
    // Page elements win over slices; both are held to kMaxPages.
    job.rects = m->pages.isEmpty() ? slices(m->docW, m->docH, job.pageSize.height())
                                   : m->pages.mid(0, kMaxPages);
    // The view is never narrower than the page, and captureNext needs this width to decide how a
    // rectangle is photographed.
    job.viewW = std::max(m->docW, job.pageSize.width());
    const double viewH = std::max(m->docH, job.pageSize.height());
    job.page->resize(QSize(qCeil(job.viewW), std::min(qCeil(viewH), kTallestView)));

    armWatchdog(m_options.stepTimeout + std::chrono::seconds(5));
    // Gives the page 150 ms to lay itself out at the new size before the first picture; a timeout
    // here does not stop the export.
    job.page->runAsync(QStringLiteral("await new Promise(r => setTimeout(r, 150)); return true;"),
                       m_options.stepTimeout, [this, id](std::optional<QVariant>) { grown(id); });
}

void StudioPdfExporter::grown(quint64 id)
{
    if (!current(id))
        return;
    // Opened only now, so an export that fails earlier has no file to abandon.
    m_job->writer = std::make_unique<JpegPdfWriter>(m_job->filePath);
    if (!m_job->writer->open()) {
        finish(0);
        return;
    }
    captureNext(id);
}

// Starts at most one snapshot and returns; captured calls it again, so pictures are taken and
// written strictly in page order.
void StudioPdfExporter::captureNext(quint64 id)
{
    if (!current(id))
        return;
    Job& job = *m_job;
    while (job.next < job.rects.size() && job.next < kMaxPages) {
        // Advanced before the picture is taken, so a page that fails is passed over rather than
        // tried again.
        const QRectF rect = job.rects.at(job.next++);
        // Written as negated comparisons so that a NaN side is skipped as well; a side of exactly
        // 10 is skipped too.
        if (!(rect.width() > kMinimumSide) || !(rect.height() > kMinimumSide))
            continue;
        armWatchdog(m_options.stepTimeout);
        auto done = [this, id, rect](QImage image) {
            // Snapshots report from inside the page's own callbacks; carry on
            // from the event loop so the page is never deleted under them.
            QTimer::singleShot(0, this, [this, id, rect, image = std::move(image)] { captured(id, rect, image); });
        };
        if (m_options.snapshot) {
            m_options.snapshot(*job.page, rect, kSnapshotScale, std::move(done));
        } else if (job.viewW * kSnapshotScale <= kWidestViewPicture && rect.x() >= 0
                   && rect.right() <= job.viewW + 0.5) {
            // The whole width of the view, cut to the rectangle afterwards:
            // the view keeps the width the document was laid out at.
            const double viewW = job.viewW;
            job.page->grab(QRectF(0, rect.y(), viewW, rect.height()), kSnapshotScale,
                           [rect, done = std::move(done)](QImage image) {
                               if (!image.isNull()) {
                                   // CSS pixels become picture pixels: a rectangle at x 100 and
                                   // 800 wide is cut from column 250, 2000 columns wide.
                                   const QRect crop(qRound(rect.x() * kSnapshotScale), 0,
                                                    qRound(rect.width() * kSnapshotScale), image.height());
                                   // QImage::copy fills whatever lies outside the picture with
                                   // blank pixels, so the cut is first limited to the picture.
                                   image = image.copy(crop.intersected(image.rect()));
                               }
                               done(std::move(image));
                           });
        } else {
            job.page->grab(rect, kSnapshotScale, std::move(done));
        }
        return;
    }
    // When no page was written the count is 0, and finish then abandons the file.
    finish(job.writer->pageCount());
}

void StudioPdfExporter::captured(quint64 id, const QRectF& rect, const QImage& image)
{
    if (!current(id))
        return;
    // A missing picture or failed JPEG only drops that page and the export goes on; a failed write
    // ends it.
    if (!image.isNull()) {
        const QByteArray jpeg = jpegData(image);
        // Pages measure CSS pixels; a PDF page measures points (72 per inch
        // against 96 pixels).
        if (!jpeg.isEmpty() && !m_job->writer->addPage(jpeg, image.size(), rect.size() * (72.0 / 96.0))) {
            // The file could not be written (disk full): no PDF.
            finish(0);
            return;
        }
    }
    captureNext(id);
}

void StudioPdfExporter::finish(int pages)
{
    // Taking the job out first makes the exporter idle before `done` runs, so `done` may start the
    // next export, and a second call to finish does nothing.
    std::unique_ptr<Job> job = std::move(m_job);
    if (!job)
        return;
    job->watchdog->stop();
    if (job->writer) {
        // The file is committed only with at least one page, and a failed commit is reported as 0
        // like any other failure.
        if (pages <= 0 || !job->writer->commit()) {
            job->writer->abandon();
            pages = 0;
        }
    } else {
        pages = 0;
    }
    // The page may be calling back into us right now.
    job->page->deleteLater();
    // Called last, after the file is settled, so the caller can use it at once.
    if (job->done)
        job->done(pages);
}

QString StudioPdfExporter::settleScript()
{
    // Uses await and return at the top level, so it must run as the body of an async function. A
    // picture that fails to decode yields null instead of rejecting, which would end the wait for
    // the others.
    return QStringLiteral(
        "try { if (document.fonts && document.fonts.ready) await document.fonts.ready; } catch (e) {}\n"
        "await Promise.all(Array.from(document.images || []).map(i => {\n"
        "  try { return i.decode().catch(() => null); } catch (e) { return null; }\n"
        "}));\n"
        "await new Promise(r => setTimeout(r, 120));\n"
        "return true;");
}

QString StudioPdfExporter::pageFinderScript()
{
    // Declares `body` and `found` for the script around it, so it belongs inside a function. A
    // lone tall block is replaced by its tall children only when there are two or more: a wrapper
    // holding three pages gives three, a single page with one tall section stays one page.
    return QStringLiteral(
        "  const skip = e => e.tagName === 'SCRIPT' || e.tagName === 'STYLE' || e.tagName === 'LINK';\n"
        "  const tall = e => { const r = e.getBoundingClientRect(); return r.height > 300 && r.width > 200; };\n"
        "  const body = document.body;\n"
        "  let found = body ? Array.from(body.children).filter(e => !skip(e)).filter(tall) : [];\n"
        "  if (found.length === 1 && found[0].children.length > 0) {\n"
        "    const inner = Array.from(found[0].children).filter(tall);\n"
        "    if (inner.length >= 2) found = inner;\n"
        "  }\n");
}

QString StudioPdfExporter::measureScript()
{
    // Rectangles come relative to the view, so the scroll offsets are added to make them document
    // coordinates. The page limit is filled into the last literal alone; the shared finder text is
    // not searched for placeholders.
    return QStringLiteral("(function () {\n") + pageFinderScript() + QStringLiteral(
        "  const sx = window.scrollX, sy = window.scrollY;\n"
        "  const pages = found.slice(0, %1).map(e => {\n"
        "    const r = e.getBoundingClientRect();\n"
        "    return { x: r.left + sx, y: r.top + sy, w: r.width, h: r.height };\n"
        "  });\n"
        "  const root = document.documentElement;\n"
        "  return JSON.stringify({\n"
        "    docW: Math.max(root.scrollWidth, body ? body.scrollWidth : 0),\n"
        "    docH: Math.max(root.scrollHeight, body ? body.scrollHeight : 0),\n"
        "    pages: pages\n"
        "  });\n"
        "})()")
        .arg(kMaxPages);
}

std::optional<StudioPdfExporter::Measurement> StudioPdfExporter::parseMeasurement(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("docW")).isDouble() || !o.value(QStringLiteral("docH")).isDouble())
        return std::nullopt;
    Measurement m;
    m.docW = o.value(QStringLiteral("docW")).toDouble();
    m.docH = o.value(QStringLiteral("docH")).toDouble();
    for (const QJsonValue& v : o.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject p = v.toObject();
        const QJsonValue x = p.value(QStringLiteral("x")), y = p.value(QStringLiteral("y")),
                         w = p.value(QStringLiteral("w")), h = p.value(QStringLiteral("h"));
        if (!x.isDouble() || !y.isDouble() || !w.isDouble() || !h.isDouble())
            continue;
        m.pages.append(QRectF(x.toDouble(), y.toDouble(), w.toDouble(), h.toDouble()));
    }
    return m;
}

QList<QRectF> StudioPdfExporter::slices(double docW, double docH, double pageH)
{
    // The negated test also turns away NaN.
    if (!(pageH > 0))
        return {};
    // A height of 2500 with pages of 1123 gives 2.23, so three slices, the last reaching past the
    // document's end. An empty document still gets one slice, an endless one kMaxPages.
    const double count = std::isfinite(docH) ? std::ceil(std::max(0.0, docH) / pageH) : kMaxPages;
    const int n = int(std::clamp(count, 1.0, double(kMaxPages)));
    const double width = std::clamp(std::isfinite(docW) ? docW : 6000.0, 200.0, 6000.0);
    QList<QRectF> out;
    out.reserve(n);
    for (int j = 0; j < n; ++j)
        out.append(QRectF(0, j * pageH, width, pageH));
    return out;
}

QByteArray StudioPdfExporter::jpegData(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // JPEG stores no transparency, so the alpha channel is dropped before encoding.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (!rgb.save(&buffer, "JPG", kJpegQuality))
        return {};
    return data;
}
