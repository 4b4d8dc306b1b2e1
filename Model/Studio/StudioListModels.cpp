/*
 * Presents the saved projects and the brand kits to QML as list rows. A view learns the property
 * names from roleNames() and then asks data() for one value of one row at a time. New contents
 * arrive as whole lists through the setters, which leave the comparison with the present rows to
 * replaceRows. A new role needs its enum entry, its case in data() and its name in roleNames().
 */
#include "Model/Studio/StudioListModels.h"

StudioProjectRows::StudioProjectRows(QObject* parent) : RowListModel<StudioProject>(parent) {}

QVariant StudioProjectRows::data(const QModelIndex& index, int role) const
{
    const StudioProject* p = rowAt(index);
    if (!p)
        return {};
    switch (role) {
    case IdRole: return p->id;
    case NameRole: return p->name;
    // A missing brand becomes an empty string, so QML gets text either way.
    case BrandIdRole: return p->brandID.value_or(QString());
    case SourceCountRole: return int(p->sourcePaths.size());
    case VersionCountRole: return p->versionCount;
    case UpdatedAtRole: return p->updatedAt;
    case FolderRole: return p->folder;
    case PageLabelRole: return p->pageLabel.value_or(QString());
    case IsTemplateRole: return p->isTemplate;
    default: return {};
    }
}

QHash<int, QByteArray> StudioProjectRows::roleNames() const
{
    // Delegates bind to these names as text, so renaming one breaks them without a compile error.
    return {{IdRole, "id"},
            {NameRole, "name"},
            {BrandIdRole, "brandID"},
            {SourceCountRole, "sourceCount"},
            {VersionCountRole, "versionCount"},
            {UpdatedAtRole, "updatedAt"},
            {FolderRole, "folder"},
            {PageLabelRole, "pageLabel"},
            {IsTemplateRole, "isTemplate"}};
}

void StudioProjectRows::setProjects(const QList<StudioProject>& projects)
{
    // The first test says whether two rows are the same project, the second whether anything in it
    // differs: a renamed project passes the first and fails the second.
    replaceRows(
        projects, [](const StudioProject& a, const StudioProject& b) { return a.id == b.id; },
        [](const StudioProject& a, const StudioProject& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}

BrandKitRows::BrandKitRows(QObject* parent) : RowListModel<BrandKit>(parent) {}

QVariant BrandKitRows::data(const QModelIndex& index, int role) const
{
    const BrandKit* k = rowAt(index);
    if (!k)
        return {};
    switch (role) {
    case IdRole: return k->id;
    case NameRole: return k->name;
    case ColorsRole: return k->colors;
    case FontsRole: return k->fonts;
    case FolderRole: return k->folder;
    default: return {};
    }
}

QHash<int, QByteArray> BrandKitRows::roleNames() const
{
    return {{IdRole, "id"}, {NameRole, "name"}, {ColorsRole, "colors"}, {FontsRole, "fonts"}, {FolderRole, "folder"}};
}

void BrandKitRows::setKits(const QList<BrandKit>& kits)
{
    replaceRows(
        kits, [](const BrandKit& a, const BrandKit& b) { return a.id == b.id; },
        [](const BrandKit& a, const BrandKit& b) { return a == b; }, [this] { Q_EMIT countChanged(); });
}
