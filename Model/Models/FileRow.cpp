#include "Model/Models/FileRow.h"

#include <QFileInfo>

FileRow FileRow::at(const QString& path, bool isDir)
{
    ScannedFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.isDir = isDir;
    return FileRow(f);
}
