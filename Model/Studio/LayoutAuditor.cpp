/*
 * Loads a document into an offscreen page, lets it settle, runs a measuring script in it and hands
 * the resulting sentences to the caller. Control passes from audit through loaded and measure to
 * finish, each step a callback that checks the id against m_audit, the one shared record of the
 * running audit. A cut-off timer started alongside the load calls finish with no findings, and
 * whichever call to finish comes first ends the audit.
 */
#include "Model/Studio/LayoutAuditor.h"

#include "Model/Studio/BrandKitStore.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Documents this short (in characters) or shorter are not audited.
constexpr qsizetype kMaximumIgnoredCharacters = 200;

} // namespace

// One audit in progress. Everything the page or a timer reports carries the
// audit's id, so a report arriving after its audit ended (by the cut-off)
// is dropped instead of completing a later audit.
struct LayoutAuditor::Audit {
    quint64 id = 0;
    std::function<void(QStringList)> done;
    OffscreenWeb::Page* page = nullptr; // owned; deleted later on finish
    QTimer* cutoff = nullptr;
};

LayoutAuditor& LayoutAuditor::shared()
{
    static LayoutAuditor* instance = new LayoutAuditor();
    return *instance;
}

LayoutAuditor::LayoutAuditor(QObject* parent)
    : QObject(parent)
{
}

LayoutAuditor::~LayoutAuditor()
{
    // A caller still waiting is answered with an empty list instead of being left without a call.
    if (m_audit)
        finish(m_audit->id, {});
}

void LayoutAuditor::audit(const QString& html, std::function<void(QStringList)> done)
{
    // The limit is inclusive: 200 characters are skipped, 201 are audited. This answer comes
    // before audit returns, so callers must be ready for done to run inside their own call.
    if (m_audit || BrandKitStore::characterCount(html) <= kMaximumIgnoredCharacters) {
        if (done)
            done({});
        return;
    }
    m_audit = std::make_unique<Audit>();
    Audit& audit = *m_audit;
    audit.id = m_nextId++;
    audit.done = std::move(done);

    OffscreenWeb::Options options;
    options.viewport = QSize(1600, 1200);
    // The audit's own cut-off decides; the page's load cut-off only has to
    // come no sooner.
    options.loadTimeout = m_options.timeout + std::chrono::seconds(1);
    audit.page = new OffscreenWeb::Page(options);
    // The timer is a child of the page and is deleted with it, so finish has only the page to
    // dispose of.
    audit.cutoff = new QTimer(audit.page);
    audit.cutoff->setSingleShot(true);
    const quint64 id = audit.id;
    connect(audit.cutoff, &QTimer::timeout, this, [this, id] { finish(id, {}); });
    audit.cutoff->start(m_options.timeout);
    audit.page->load(html.toUtf8(), [this, id](bool ok) { loaded(id, ok); });
}

void LayoutAuditor::loaded(quint64 id, bool ok)
{
    // A load that failed leaves the cut-off to answer.
    if (!ok || !m_audit || m_audit->id != id)
        return;
    // With the page as context, the delayed call is dropped once the page is deleted. The id check
    // in measure covers the gap in which the page is only scheduled for deletion.
    QTimer::singleShot(m_options.settleDelay, m_audit->page, [this, id] { measure(id); });
}

void LayoutAuditor::measure(quint64 id)
{
    if (!m_audit || m_audit->id != id)
        return;
    m_audit->page->run(auditScript(), [this, id](const QVariant& value) { finish(id, parseFindings(value)); });
}

void LayoutAuditor::finish(quint64 id, const QStringList& findings)
{
    if (!m_audit || m_audit->id != id)
        return;
    // The record leaves m_audit before done runs, so the callback may start the next audit
    // straight away, and a late report for this one no longer matches.
    std::unique_ptr<Audit> audit = std::move(m_audit);
    audit->cutoff->stop();
    // The page may be calling back into us right now.
    audit->page->deleteLater();
    if (audit->done)
        audit->done(findings);
}

QStringList LayoutAuditor::parseFindings(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!doc.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        // One element that is not a string discards the whole list, including strings already
        // collected.
        if (!v.isString())
            return {};
        out.append(v.toString());
    }
    return out;
}

QString LayoutAuditor::auditScript()
{
    // Descends only into elements that cross the content bottom by more than 4px, and reports an
    // element only when none of its children crosses, so the innermost block is named and not its
    // containers. For a page ending at 1000 with 60px of bottom padding the limit is 940: a block
    // ending at 994 is reported as 54px into the band, and one ending at 1012 as 72px with "12px
    // past the page edge" added. The arg calls fill %1 to %3, so the script must not contain a
    // percent sign followed by a digit anywhere else.
    return QStringLiteral(R"JS((function () {
  const MAX_FINDINGS = %1, MAX_PAGES = %2, TEXT_UNITS = %3;
  const skip = e => e.tagName === 'SCRIPT' || e.tagName === 'STYLE' || e.tagName === 'LINK';
  const kids = e => Array.from(e.children).filter(c => !skip(c));
  const tall = e => e.getBoundingClientRect().height > 300;
  const body = document.body;
  if (!body) return JSON.stringify([]);

  const bottomPadding = e => {
    const p = parseFloat(getComputedStyle(e).paddingBottom);
    return isFinite(p) ? p : 0;
  };
  // A single tall element is a wrapper around the pages unless it keeps a
  // bottom band of its own: then it is the one page, and its tall blocks
  // are content.
  let pages = kids(body).filter(tall);
  if (pages.length === 1 && pages[0].children.length > 0 && bottomPadding(pages[0]) === 0) {
    const inner = Array.from(pages[0].children).filter(tall);
    if (inner.length >= 1) pages = inner;
  }
  if (pages.length === 0) pages = [body];

  const CHROME = /header|footer|folio|pagenum|page-num|running/i;
  const nameOf = e => {
    let c = e.className;
    if (c && typeof c === 'object' && 'baseVal' in c) c = c.baseVal;
    return (typeof c === 'string' ? c : '') + ' ' + e.tagName;
  };
  const isChrome = (e, page) => {
    for (let n = e; n && n !== page; n = n.parentElement) {
      if (CHROME.test(nameOf(n))) return true;
      const position = getComputedStyle(n).position;
      if (position === 'absolute' || position === 'fixed') return true;
    }
    return false;
  };
  const label = e => {
    let t = (e.textContent || '').replace(/\s+/g, ' ').trim();
    if (!t) t = e.tagName.toUpperCase();
    if (t.length > TEXT_UNITS) {
      let end = TEXT_UNITS;
      const last = t.charCodeAt(end - 1);
      if (last >= 0xD800 && last <= 0xDBFF) end -= 1; // never half a character
      t = t.slice(0, end);
    }
    return t;
  };

  const findings = [];
  for (let i = 0; i < pages.length && i < MAX_PAGES && findings.length < MAX_FINDINGS; i++) {
    const page = pages[i];
    const r = page.getBoundingClientRect();
    const contentBottom = r.bottom - bottomPadding(page);
    const visit = e => {
      const style = getComputedStyle(e);
      if (style.display === 'none' || style.visibility === 'hidden') return false;
      if (isChrome(e, page)) return false;
      const b = e.getBoundingClientRect();
      if (b.height < 2 || b.width < 2) return false;
      const spill = b.bottom - contentBottom;
      if (spill <= 4) return false;
      let childCrosses = false;
      for (const c of kids(e)) if (visit(c)) childCrosses = true;
      if (!childCrosses && findings.length < MAX_FINDINGS) {
        const past = Math.round(b.bottom - r.bottom);
        findings.push('Page ' + (i + 1) + ': "' + label(e) + '" extends ' + Math.round(spill)
          + 'px into the bottom margin/footer zone' + (past > 2 ? ' (and ' + past + 'px past the page edge)' : ''));
      }
      return true;
    };
    for (const c of kids(page)) visit(c);
  }
  return JSON.stringify(findings);
})())JS")
        .arg(kMaxFindings)
        .arg(kMaxPages)
        .arg(kTextUnits);
}
