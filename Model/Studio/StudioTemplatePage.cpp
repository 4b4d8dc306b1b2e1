#include "Model/Studio/StudioTemplatePage.h"

#include "Model/Studio/LayoutGovernorTexts.h"
#include "Model/Studio/StudioScaffold.h"

#include <algorithm>

namespace StudioTemplatePage {

namespace {

// Openers (a cover, a title slide) start the document; the other pages follow
// what is there.
bool opensTheDocument(const QString& id) { return id == u"cover" || id == u"slide-title"; }

// Where the first page starts: after the opening body tag, or before the first
// page when there is no body tag; -1 when neither is there.
qsizetype firstPagePlace(const QString& html)
{
    const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (body >= 0) {
        const qsizetype end = html.indexOf(QLatin1Char('>'), body);
        if (end >= 0)
            return end + 1;
    }
    return html.indexOf(QLatin1String("<div class=\"page\""), 0, Qt::CaseInsensitive);
}

} // namespace

std::optional<Output> insert(const Input& in)
{
    const QList<StudioScaffold::PageTemplate>& all = StudioScaffold::templates();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const StudioScaffold::PageTemplate& t) { return t.id == in.templateID; });
    if (found == all.end())
        return std::nullopt;

    const QString markup = StudioScaffold::pageMarkup(in.templateID, in.kit, in.docName, in.today);
    if (in.html.isEmpty())
        return Output{skeleton(markup, in.kit, in.page, in.docName), found->name};

    QString html = in.html;
    if (opensTheDocument(in.templateID)) {
        const qsizetype first = firstPagePlace(html);
        html.insert(std::max<qsizetype>(first, 0), QLatin1Char('\n') + markup + QLatin1Char('\n'));
        if (!html.contains(LayoutGovernorTexts::baseStyleMarker))
            html = StudioScaffold::inject(html, in.kit, in.page);
        return Output{html, found->name};
    }
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (close >= 0)
        html.insert(close, markup + QLatin1Char('\n'));
    else
        html += markup;
    if (!html.contains(LayoutGovernorTexts::baseStyleMarker))
        html = StudioScaffold::inject(html, in.kit, in.page);
    return Output{html, found->name};
}

QString skeleton(const QString& pageMarkup, const BrandKit* kit, const std::optional<StudioPageSpec>& page,
                 const QString& docName)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
           + (docName.isEmpty() ? QStringLiteral("Untitled document") : docName.toHtmlEscaped())
           + QStringLiteral("</title>\n<style id=\"korvane-base\">\n") + StudioScaffold::css(kit, page)
           + QStringLiteral("\n</style>\n<style></style>\n</head>\n<body>\n") + pageMarkup
           + QStringLiteral("\n</body>\n</html>");
}

QString note(const QString& templateName, int versionNumber)
{
    return QStringLiteral("Added a %1 page (v%2).").arg(templateName).arg(versionNumber);
}

} // namespace StudioTemplatePage
