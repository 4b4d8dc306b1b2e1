/*
 * Converts the clean-up records to plain values for QML: a record becomes a map whose keys are the
 * property names scripts read, and an enum becomes its raw value. Records that hold lists or ids
 * pass them on to further `toQml` overloads, so nested data is converted on the way. One function
 * goes the other way and rebuilds a folder-tree node from such a map.
 */
#include "Model/Cleanup/CleanupQml.h"

#include "Model/Cleanup/SimilarDuplicates.h"
#include "Model/Models/Published.h"

QVariant toQml(CleanupSort v) { return rawValue(v); }

QVariant toQml(const DupGroup& v)
{
    return QVariantMap{{"id", toQml(v.id)}, {"size", v.size}, {"paths", v.paths}, {"name", v.name()}};
}

QVariant toQml(const SemDupGroup& v)
{
    // The label is made here, so QML gets finished text beside the numbers; `similarity` is
    // widened to double, the number type of QML.
    return QVariantMap{{"id", toQml(v.id)},
                       {"files", toQml(v.files)},
                       {"similarity", double(v.similarity)},
                       {"wastedBytes", v.wastedBytes},
                       {"byName", v.byName},
                       {"removable", v.removable},
                       {"label", SimilarDuplicates::label(v)}};
}

QVariant toQml(const AStat& v)
{
    return QVariantMap{{"id", toQml(v.id)}, {"name", v.name}, {"count", v.count}, {"size", v.size}};
}

QVariant toQml(const ADup& v)
{
    return QVariantMap{{"id", toQml(v.id)}, {"name", v.name}, {"size", v.size}, {"count", v.count}};
}

QVariant toQml(const CleanupData& v)
{
    return QVariantMap{{"freeBytes", v.freeBytes},
                       {"totalBytes", v.totalBytes},
                       {"indexedBytes", v.indexedBytes},
                       {"largest", toQml(v.largest)},
                       {"oldest", toQml(v.oldest)},
                       {"duplicates", toQml(v.duplicates)},
                       {"byType", toQml(v.byType)}};
}

QVariant toQml(const DriveInfo& v)
{
    return QVariantMap{{"name", v.name}, {"path", v.path}, {"total", v.total}, {"free", v.free}};
}

QVariant toQml(const DirChild& v)
{
    // `dirChildFromQml` reads these same keys back. A key renamed on one side only raises no
    // error; the field just falls back to its default.
    return QVariantMap{{"name", v.name},
                       {"path", v.path},
                       {"bytes", v.bytes},
                       {"fileCount", v.fileCount},
                       {"isDir", v.isDir},
                       {"isMore", v.isMore},
                       {"indexed", v.indexed},
                       {"recentBytes", v.recentBytes}};
}

namespace AppStateTypes {

// These two overloads sit in the namespace of their argument types, so an unqualified `toQml` call
// finds them by argument-dependent lookup.
QVariant toQml(DupMode v) { return rawValue(v); }

QVariant toQml(const TrashEntry& v)
{
    return QVariantMap{
        {"name", v.name}, {"path", v.path}, {"size", v.size}, {"deleted", v.deleted}, {"isDir", v.isDir}};
}

} // namespace AppStateTypes

DirChild dirChildFromQml(const QVariantMap& m)
{
    // A missing key gives an invalid QVariant, which converts to an empty string, 0 or false, so
    // an incomplete map still yields a usable node.
    DirChild c;
    c.name = m.value(QStringLiteral("name")).toString();
    c.path = m.value(QStringLiteral("path")).toString();
    c.bytes = m.value(QStringLiteral("bytes")).toLongLong();
    c.fileCount = m.value(QStringLiteral("fileCount")).toLongLong();
    c.isDir = m.value(QStringLiteral("isDir")).toBool();
    c.isMore = m.value(QStringLiteral("isMore")).toBool();
    // The one field with a default of its own: a node without this key counts as indexed, where a
    // plain lookup would make it false.
    c.indexed = m.value(QStringLiteral("indexed"), true).toBool();
    c.recentBytes = m.value(QStringLiteral("recentBytes")).toLongLong();
    return c;
}
