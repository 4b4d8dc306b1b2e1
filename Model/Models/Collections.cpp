#include "Model/Models/Collections.h"

#include "Model/Models/Published.h"

#include <QVariantMap>

QVariant toQml(const FileCollection& v)
{
    return QVariantMap{{"id", v.id},
                       {"name", v.name},
                       {"createdAt", v.createdAt},
                       {"updatedAt", v.updatedAt},
                       {"itemCount", v.itemCount},
                       {"availableCount", v.availableCount},
                       {"totalSize", v.totalSize}};
}

QVariant toQml(const CollectionItem& v)
{
    return QVariantMap{{"id", v.identity()},
                       {"collectionID", v.collectionID},
                       {"path", v.path},
                       {"snapshotName", v.snapshotName},
                       {"snapshotSize", v.snapshotSize},
                       {"snapshotModified", v.snapshotModified},
                       {"addedAt", v.addedAt},
                       {"file", toQml(v.file)}};
}
