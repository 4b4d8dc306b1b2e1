// The page-overflow audit: renders a studio document offscreen and reports
// body content that runs into a page's bottom margin band (where the running
// footer sits) or past the page's bottom edge, as short sentences for the
// writing model:
//
//   Page 2: "Quarterly totals" extends 54px into the bottom margin/footer zone
//   Page 3: "IMG" extends 76px into the bottom margin/footer zone (and 12px past the page edge)
//
// Pages and chrome are known only by geometry and names: pages are the tall
// children of the body (or of a single wrapper without a bottom band of its
// own; a single page with one is the page itself), the band is the page's
// bottom padding, and running chrome is whatever is absolutely or fixed
// placed or carries header, footer, folio, pagenum, page-num or running in
// its class or tag name. So it fits the scaffold's pages and any other
// document.
//
// One process-wide instance on the main thread; one audit at a time. Every
// failure (busy, a document of 200 characters or fewer, a load or script
// that fails, the 12 s cut-off) gives no findings.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class LayoutAuditor : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The audit gives up (no findings) this long after it started.
        std::chrono::milliseconds timeout {12000};
        // Time the document gets to settle after loading before it is measured.
        std::chrono::milliseconds settleDelay {500};
    };

    static LayoutAuditor& shared();

    explicit LayoutAuditor(QObject* parent = nullptr);
    ~LayoutAuditor() override;

    void setOptions(Options options) { m_options = options; }
    const Options& options() const { return m_options; }

    bool isPending() const { return bool(m_audit); }

    // At most 8 findings in page order; none when nothing overflows or no
    // audit could be made. `done` runs at once when busy or for a short
    // document, otherwise later on the main thread.
    void audit(const QString& html, std::function<void(QStringList findings)> done);

    // ---- Inside the audit (open for tests) ----

    static constexpr int kMaxFindings = 8;
    static constexpr int kMaxPages = 30;
    static constexpr int kTextUnits = 60;

    // The script run in the loaded document: the findings as JSON text.
    static QString auditScript();

    // The script's result read: the strings of a JSON array of strings;
    // nothing for anything else.
    static QStringList parseFindings(const QVariant& value);

private:
    struct Audit;
    void loaded(quint64 id, bool ok);
    void measure(quint64 id);
    void finish(quint64 id, const QStringList& findings);

    Options m_options;
    std::unique_ptr<Audit> m_audit;
    quint64 m_nextId = 1;
};
