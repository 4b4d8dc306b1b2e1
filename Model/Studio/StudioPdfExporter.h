// PDF export of a finished studio document, one PDF page per document page.
// The document is laid out in an offscreen web page; a script finds the page
// elements (or, when there are none, the document is cut into slices of the
// page height), each page is photographed at 2.5 times its size, stored as a
// JPEG (quality 88) and placed as one PDF page of that page's own size (CSS
// pixels at 96 per inch, in points). The studio uses it only when the engine's
// print path, which keeps the text, fails.
//
// One process-wide instance on the main thread; one export at a time. A
// second export while one runs, or a document under 101 characters, is
// answered with 0 at once. Every failure ends in 0 pages, never in an error:
// the caller then falls back to the print path. A file already at the
// destination is replaced only by a finished PDF; on 0 pages it stays as it
// was.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace OffscreenWeb {
class Page;
}

class StudioPdfExporter : public QObject {
    Q_OBJECT
public:
    // How a page is photographed: `done` gets the picture of `rect` (CSS
    // pixels, document coordinates) at `scale`, or a null image.
    using Snapshot = std::function<void(OffscreenWeb::Page& page, const QRectF& rect, double scale,
                                        std::function<void(QImage)> done)>;

    struct Options {
        // The load is cut off after this long; the export then goes on with
        // whatever rendered.
        std::chrono::milliseconds loadTimeout {15000};
        // The longest wait for one script or one snapshot. A page that does
        // not answer within it (a script stuck in a loop) ends the export
        // with 0.
        std::chrono::milliseconds stepTimeout {20000};
        // Replaces the engine's snapshot (tests).
        Snapshot snapshot;
    };

    static StudioPdfExporter& shared();

    explicit StudioPdfExporter(QObject* parent = nullptr);
    ~StudioPdfExporter() override;

    void setOptions(Options options);
    const Options& options() const { return m_options; }

    bool isBusy() const { return bool(m_job); }

    // Exports `html` (self-contained: it is loaded without a base address)
    // with pages of `page` (the default document page when absent) into
    // `filePath`. `done` gets the number of PDF pages written, 0 when no PDF
    // was made; it runs at once for a busy exporter or a short document,
    // otherwise later on the main thread.
    void exportPdf(const QString& html, const std::optional<StudioPageSpec>& page, const QString& filePath,
                   std::function<void(int pages)> done);

    // ---- Inside the export (open for tests) ----

    static constexpr int kMaxPages = 400;
    static constexpr double kSnapshotScale = 2.5;
    static constexpr int kJpegQuality = 88;

    struct Measurement {
        double docW = 0;
        double docH = 0;
        QList<QRectF> pages;
    };

    // The script that settles the document (fonts, image decoding, 120 ms)
    // and the one that measures it (JSON text with docW, docH and pages).
    static QString settleScript();
    static QString measureScript();
    // The part of the page scripts (the measuring one, and the print
    // fallback's paging) that finds the document's pages: the tall blocks of
    // the body, or of its one tall block, as `found`.
    static QString pageFinderScript();

    // The measuring script's text read: absent without a JSON object holding
    // the numbers "docW" and "docH"; page entries lacking a numeric x, y, w
    // or h are left out, and a missing or malformed "pages" gives none.
    static std::optional<Measurement> parseMeasurement(const QString& json);

    // The slices of a document without page elements: ceil(docH / pageH)
    // slices (1 to 400) of width docW kept within 200–6000.
    static QList<QRectF> slices(double docW, double docH, double pageH);

    // A snapshot as JPEG data at quality 88; empty for a null image.
    static QByteArray jpegData(const QImage& image);

private:
    struct Job;
    void loaded(quint64 id);
    void settled(quint64 id);
    void measured(quint64 id, const QVariant& value);
    void grown(quint64 id);
    void captureNext(quint64 id);
    void captured(quint64 id, const QRectF& rect, const QImage& image);
    void armWatchdog(std::chrono::milliseconds timeout);
    bool current(quint64 id) const;
    void finish(int pages);

    Options m_options;
    std::unique_ptr<Job> m_job;
    quint64 m_nextId = 1;
};
