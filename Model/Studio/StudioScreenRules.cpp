/*
 * Turns plain state values into the texts, flags and choices the studio screen shows. The
 * functions keep no state: the caller passes flags, counts and an optional page or brand, and gets
 * a value back. Apart from orderedTemplates(), which asks isSlideFormat() which templates lead,
 * they do not call each other. Where several conditions can hold at once, as in firstRun() and
 * navigatorBody(), the order of the tests decides which one wins.
 */
#include "Model/Studio/StudioScreenRules.h"

#include <algorithm>

namespace StudioScreenRules {

QString headerLine(const std::optional<StudioPageSpec>& page, const std::optional<QString>& brandName,
                   int sourceCount)
{
    QStringList parts;
    if (page)
        parts << page->label;
    parts << (brandName ? QStringLiteral("Brand: ") + *brandName : QStringLiteral("No brand imported"));
    // A count of 0 adds no part at all, so the join below leaves no dangling separator.
    if (sourceCount > 0)
        parts << QString::number(sourceCount) + QStringLiteral(" source file")
                     + (sourceCount == 1 ? QString() : QStringLiteral("s"));
    return parts.join(QStringLiteral(" · "));
}

QString versionLabel(int index, int count)
{
    return QStringLiteral("v%1/%2").arg(index + 1).arg(count);
}

ToolbarCommands toolbarCommands(const ToolbarInput& in)
{
    ToolbarCommands c;
    c.versionControlsShown = in.versionCount > 0;
    // Manual editing freezes the document-level commands; a running turn
    // only stops a new round of editing.
    const bool free = !in.editing;
    c.projects = free;
    // Index 0 has no version before it and the default -1 points at none, so stepping back starts
    // at 1.
    c.previous = free && in.versionIx >= 1;
    c.history = free;
    c.next = free && in.canRedo;
    c.viewChips = free;
    c.navigator = true;
    // Not tied to `free`: the same pill saves the edits, so editing must not switch it off.
    c.edit = !in.thinking;
    c.exportPDF = free;
    c.exportHTML = free;
    c.newDocument = free;
    return c;
}

PillText editPill(bool editing)
{
    if (editing)
        return {QStringLiteral("checkmark"), QStringLiteral("Save edits"),
                QStringLiteral("Save your manual edits as a new version")};
    return {QStringLiteral("cursorarrow.and.square.on.square.dashed"), QStringLiteral("Edit"),
            QStringLiteral("Edit the document by hand — click text to type, click images to replace them")};
}

QString navigatorHelp(bool navigatorShown)
{
    return navigatorShown ? QStringLiteral("Hide the page navigator") : QStringLiteral("Show the page navigator");
}

FirstRun firstRun(const FirstRunInput& in)
{
    if (in.alreadyPrompted || in.hasMessages || in.hasVersions || in.hasPage)
        return {};
    // Projects are tested before the brand: with both present the chooser is offered, not a new
    // document.
    if (in.hasProjects)
        return {FirstRunOffer::startChooser, true};
    if (in.hasBrand)
        return {FirstRunOffer::newDocument, true};
    return {FirstRunOffer::none, true};
}

NavigatorBody navigatorBody(bool hasThumbnails, bool hasDocument)
{
    // Thumbnails win whatever `hasDocument` says.
    if (hasThumbnails)
        return NavigatorBody::pages;
    return hasDocument ? NavigatorBody::spinner : NavigatorBody::hint;
}

bool navigatorColumnShown(bool showNavigator, bool hasDocument, bool hasPage)
{
    return showNavigator && (hasDocument || hasPage);
}

bool isSlideFormat(const std::optional<StudioPageSpec>& page)
{
    if (!page)
        return false;
    return page->label.contains(QStringLiteral("16:9"))
        || page->label.contains(QStringLiteral("presentation"), Qt::CaseInsensitive);
}

QList<StudioScaffold::PageTemplate> orderedTemplates(const std::optional<StudioPageSpec>& page)
{
    const bool slides = isSlideFormat(page);
    QList<StudioScaffold::PageTemplate> out = StudioScaffold::templates();
    // True only when `a` matches the format and `b` does not, so two templates of one group
    // compare as equal and the stable sort keeps their order. For a deck, page1, deck1, page2,
    // deck2 becomes deck1, deck2, page1, page2.
    std::stable_sort(out.begin(), out.end(), [slides](const auto& a, const auto& b) {
        return (a.slides == slides) && (b.slides != slides);
    });
    return out;
}

} // namespace StudioScreenRules
