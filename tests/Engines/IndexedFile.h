// Puts one file on disk into the index as a scan would find it, for the tests
// of the assistant's reading tools.
#pragma once

#include "Model/Store/SQLiteStore.h"

#include <QFileInfo>

#include <gtest/gtest.h>

inline void indexFile(SQLiteStore& store, const QString& path)
{
    ScannedFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.ext = QFileInfo(path).suffix();
    f.size = QFileInfo(path).size();
    store.indexSingle(f);
    ASSERT_TRUE(store.fileRow(path).has_value()) << path.toStdString();
}
