/*
 * Serves page thumbnails and page templates to the views as list rows. In both models data() finds
 * the row through rowAt() and answers by role, and roleNames() gives those roles the names
 * delegates use. The setters hand a whole new list to replaceRows() with two comparisons and a
 * callback that emits countChanged.
 */
#include "Model/Studio/StudioNavigatorModels.h"

StudioPageRows::StudioPageRows(QObject* parent)
    : RowListModel(parent)
{
}

QVariant StudioPageRows::data(const QModelIndex& index, int role) const
{
    const StudioPageThumb* page = rowAt(index);
    if (!page)
        return {};
    switch (role) {
    case PageIdRole:
        return page->id;
    case CaptionRole:
        // Counted from the page's id, not its row: id 2 reads "3" even if an earlier page is
        // missing.
        return QString::number(page->id + 1);
    case HelpRole:
        return QStringLiteral("Jump to page ") + QString::number(page->id + 1);
    case FracRole:
        return page->frac;
    case ImageRole:
        return page->image;
    default:
        return {};
    }
}

QHash<int, QByteArray> StudioPageRows::roleNames() const
{
    // A new role needs an entry here as well as a case in data(); without one a delegate has no
    // name to read it by.
    return {{PageIdRole, "pageId"}, {CaptionRole, "caption"}, {HelpRole, "help"}, {FracRole, "frac"},
            {ImageRole, "image"}};
}

void StudioPageRows::setPages(const QList<StudioPageThumb>& pages)
{
    // The first comparison asks whether two entries are the same page, the second whether their
    // contents match too. A page with a new picture passes the first and fails the second.
    replaceRows(
        pages, [](const StudioPageThumb& a, const StudioPageThumb& b) { return a.id == b.id; },
        [](const StudioPageThumb& a, const StudioPageThumb& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}

StudioTemplateRows::StudioTemplateRows(QObject* parent)
    : RowListModel(parent)
{
}

QVariant StudioTemplateRows::data(const QModelIndex& index, int role) const
{
    const StudioScaffold::PageTemplate* t = rowAt(index);
    if (!t)
        return {};
    switch (role) {
    case TemplateIdRole:
        return t->id;
    case NameRole:
        return t->name;
    case BlurbRole:
        return t->blurb;
    case SlidesRole:
        return t->slides;
    case HelpRole:
        return QStringLiteral("Insert a ") + t->name + QStringLiteral(" page styled by the current brand");
    default:
        return {};
    }
}

QHash<int, QByteArray> StudioTemplateRows::roleNames() const
{
    return {{TemplateIdRole, "templateId"}, {NameRole, "name"}, {BlurbRole, "blurb"}, {SlidesRole, "slides"},
            {HelpRole, "help"}};
}

void StudioTemplateRows::setTemplates(const QList<StudioScaffold::PageTemplate>& templates)
{
    // Identity is the template's id alone; full equality tells whether its contents differ.
    replaceRows(
        templates,
        [](const StudioScaffold::PageTemplate& a, const StudioScaffold::PageTemplate& b) { return a.id == b.id; },
        [](const StudioScaffold::PageTemplate& a, const StudioScaffold::PageTemplate& b) { return a == b; },
        [this] { Q_EMIT countChanged(); });
}
