// The names of a list of files, in order, for comparing answers by name.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QStringList>

inline QStringList fileNames(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.name;
    return out;
}
