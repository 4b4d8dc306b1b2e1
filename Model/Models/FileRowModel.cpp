#include "Model/Models/FileRowModel.h"

#include "Model/Models/TypeGroups.h"

#include <cmath>

bool FileRowModel::sameValues(const ScannedFile& a, const ScannedFile& b)
{
    return a.id == b.id && a.name == b.name && a.path == b.path && a.ext == b.ext && a.group == b.group &&
           a.size == b.size && a.modified == b.modified && a.isPackage == b.isPackage && a.isDir == b.isDir &&
           a.accessed == b.accessed;
}

FileRowModel::FileRowModel(QObject* parent) : RowListModel(parent) {}

QVariant FileRowModel::data(const QModelIndex& index, int role) const
{
    const ScannedFile* row = rowAt(index);
    return row ? fileData(*row, role, m_selected.contains(row->id)) : QVariant();
}

QVariant FileRowModel::fileData(const ScannedFile& f, int role, bool selected)
{
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return f.name;
    case IdRole:
        return f.id;
    case PathRole:
        return f.path;
    case ExtRole:
        return f.ext;
    case GroupRole:
        return f.group ? QVariant(*f.group) : QVariant();
    case SizeRole:
        return f.size;
    case ModifiedRole:
        return f.modified;
    case AccessedRole:
        return f.accessed;
    case IsDirRole:
        return f.isDir;
    case IsPackageRole:
        return f.isPackage;
    case ThumbnailKeyRole:
        return thumbnailKey(f);
    case SelectedRole:
        return selected;
    case FileRowRole:
        return QVariant::fromValue(FileRow(f));
    case FileRole:
        return toMap(f);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileRowModel::roleNames() const { return fileRoleNames(); }

QHash<int, QByteArray> FileRowModel::fileRoleNames()
{
    return {{IdRole, "fileId"},
            {NameRole, "name"},
            {PathRole, "path"},
            {ExtRole, "ext"},
            {GroupRole, "group"},
            {SizeRole, "size"},
            {ModifiedRole, "modified"},
            {AccessedRole, "accessed"},
            {IsDirRole, "isDir"},
            {IsPackageRole, "isPackage"},
            {ThumbnailKeyRole, "thumbnailKey"},
            {SelectedRole, "selected"},
            {FileRowRole, "fileRow"},
            {FileRole, "file"}};
}

void FileRowModel::setFiles(const QList<ScannedFile>& files)
{
    replaceRows(
        files, [](const ScannedFile& a, const ScannedFile& b) { return a.id == b.id; }, sameValues,
        [this] { Q_EMIT countChanged(); });
}

bool FileRowModel::updateFile(const ScannedFile& file)
{
    const int row = rowOf(file.id);
    if (row < 0)
        return false;
    if (!sameValues(m_rows[row], file)) {
        m_rows[row] = file;
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
    }
    return true;
}

void FileRowModel::setSelectedIds(const QSet<qint64>& ids)
{
    if (ids == m_selected)
        return;
    const QSet<qint64> before = std::exchange(m_selected, ids);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const qint64 id = m_rows[i].id;
        if (before.contains(id) != m_selected.contains(id)) {
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, {SelectedRole});
        }
    }
}

QVariantMap FileRowModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return toMap(m_rows.at(row));
}

int FileRowModel::rowOf(qint64 id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return int(i);
    }
    return -1;
}

QString FileRowModel::thumbnailKey(const ScannedFile& file)
{
    return QStringLiteral("%1|%2|%3").arg(file.path).arg(qint64(std::trunc(file.modified))).arg(file.size);
}

QVariant toQml(const ScannedFile& v) { return FileRowModel::toMap(v); }

QVariantMap FileRowModel::toMap(const ScannedFile& f)
{
    return QVariantMap{{"id", f.id},
                       {"name", f.name},
                       {"path", f.path},
                       {"ext", f.ext},
                       {"group", f.group ? QVariant(*f.group) : QVariant()},
                       {"size", f.size},
                       {"modified", f.modified},
                       {"isPackage", f.isPackage},
                       {"isDir", f.isDir},
                       {"isPicture", TypeGroups::isPicture(f.ext, f.group, f.isDir)},
                       {"accessed", f.accessed},
                       {"row", QVariant::fromValue(FileRow(f))}};
}

ScannedFile FileRowModel::fromMap(const QVariantMap& map)
{
    ScannedFile f;
    f.id = map.value(QStringLiteral("id")).toLongLong();
    f.name = map.value(QStringLiteral("name")).toString();
    f.path = map.value(QStringLiteral("path")).toString();
    f.ext = map.value(QStringLiteral("ext")).toString();
    const QVariant group = map.value(QStringLiteral("group"));
    if (group.isValid() && !group.isNull())
        f.group = group.toString();
    f.size = map.value(QStringLiteral("size")).toLongLong();
    f.modified = map.value(QStringLiteral("modified")).toDouble();
    f.isPackage = map.value(QStringLiteral("isPackage")).toBool();
    f.isDir = map.value(QStringLiteral("isDir")).toBool();
    f.accessed = map.value(QStringLiteral("accessed")).toDouble();
    return f;
}
