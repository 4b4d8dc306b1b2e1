// Streamed drafts and the resolution of a complete answer.
#include "Model/Studio/StudioDrafts.h"
#include "Model/Engines/TextPrefix.h"

#include "Model/Studio/StudioEditBlocks.h"
#include "Model/Studio/StudioPrompts.h"
#include "Model/Studio/StudioScaffold.h"
#include "Model/Studio/StudioText.h"

#include <chrono>

namespace StudioDrafts {

namespace {


// The first "<!doctype" or "<html", any case; -1 without either.
qsizetype documentStart(QStringView text)
{
    const qsizetype doctype = text.indexOf(u"<!doctype", 0, Qt::CaseInsensitive);
    const qsizetype html = text.indexOf(u"<html", 0, Qt::CaseInsensitive);
    if (doctype < 0)
        return html;
    if (html < 0)
        return doctype;
    return std::min(doctype, html);
}

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QString progressText(const QString& answer, const QLocale& locale)
{
    return progressText(answer, [&answer] { return TextPrefix::length(answer); }, locale);
}

QString progressText(const QString& answer, const std::function<qsizetype()>& length, const QLocale& locale)
{
    if (StudioEditBlocks::hasEditMarker(answer)) {
        const qsizetype ready = answer.count(QStringView(StudioEditBlocks::kReplaceMarker));
        if (ready < 1)
            return QStringLiteral("Writing targeted edits…");
        return QStringLiteral("Writing targeted edits… ") + QString::number(ready) + QStringLiteral(" ready");
    }
    if (answer.size() >= kCountFrom) {
        const qsizetype count = length();
        if (count >= kCountFrom)
            return QStringLiteral("Writing… ") + locale.toString(qlonglong(count)) + QStringLiteral(" characters");
    }
    return QStringLiteral("Starting to write…");
}

std::optional<QString> liveDraft(const QString& answer)
{
    const qsizetype start = documentStart(answer);
    if (start < 0)
        return std::nullopt;
    const QString draft = answer.mid(start);
    if (!StudioText::longerThan(draft, kMinDraft))
        return std::nullopt;
    const QLatin1StringView body("<body");
    const qsizetype at = draft.indexOf(body, 0, Qt::CaseInsensitive);
    if (at < 0 || !StudioText::longerThan(draft.mid(at + body.size()), kMinBodyTail))
        return std::nullopt;
    return draft;
}

QString withBaseStyle(const QString& html, const BrandKit* kit, const std::optional<StudioPageSpec>& page)
{
    if (!html.contains(QStringView(StudioPrompts::kBaseMarker)))
        return html;
    return StudioScaffold::inject(html, kit, page);
}

DraftFeed::DraftFeed(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
}

void DraftFeed::restart()
{
    m_lastPush.reset();
    m_length.reset();
}

DraftFeed::Update DraftFeed::feed(const QString& answer, const BrandKit* kit,
                                  const std::optional<StudioPageSpec>& page, const QLocale& locale)
{
    Update update;
    update.progress = progressText(answer, [this, &answer] { return m_length(answer); }, locale);
    const qint64 now = m_clock();
    if (m_lastPush && now - *m_lastPush <= kPushIntervalMs)
        return update;
    const auto draft = liveDraft(answer);
    if (!draft)
        return update;
    m_lastPush = now;
    update.liveHTML = withBaseStyle(*draft, kit, page);
    return update;
}

std::optional<QString> extractHTMLDocument(const QString& answer)
{
    const QString trimmed = answer.trimmed();
    const qsizetype start = documentStart(trimmed);
    if (start < 0)
        return std::nullopt;
    const QLatin1StringView close("</html>");
    const qsizetype last = trimmed.lastIndexOf(close, -1, Qt::CaseInsensitive);
    // A closing tag before the start ends nothing: keep the rest.
    const qsizetype end = last >= start ? last + close.size() : trimmed.size();
    return trimmed.mid(start, end - start);
}

Resolution resolve(const ResolveInput& in)
{
    Resolution out;
    const int versionNumber = in.versionCount + 1;
    const bool revision = !in.document.isEmpty();

    if (revision && StudioEditBlocks::hasEditMarker(in.answer)) {
        const StudioEditBlocks::Result edits = StudioEditBlocks::apply(in.answer, in.document);
        out.applied = edits.applied;
        out.failed = edits.failed;
        if (edits.applied >= 1) {
            out.kind = Resolution::Kind::Edits;
            out.html = edits.html;
            out.text = StudioEditBlocks::appliedNote(edits.applied, edits.failed, versionNumber);
        } else {
            out.kind = Resolution::Kind::Reply;
            out.text = QStringLiteral(
                "The edits didn't match the current document, so nothing was changed — try rephrasing the request.");
        }
        return out;
    }

    const auto document = extractHTMLDocument(in.answer);
    if (!document || !StudioText::longerThan(*document, kMinDocument)) {
        out.kind = Resolution::Kind::Reply;
        out.text = in.answer;
        return out;
    }
    if (!revision) {
        out.kind = Resolution::Kind::NewDocument;
        out.html = StudioScaffold::inject(*document, in.kit, in.page);
        out.text = QStringLiteral("Built the document — it's in the preview. Tell me what to change.");
    } else {
        out.kind = Resolution::Kind::Rewrite;
        out.html = withBaseStyle(*document, in.kit, in.page);
        out.text = QStringLiteral("Rebuilt the document (v") + QString::number(versionNumber) + QStringLiteral(").");
    }
    return out;
}

} // namespace StudioDrafts
