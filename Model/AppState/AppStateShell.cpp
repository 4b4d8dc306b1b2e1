// Opening a file as a row's open does.
#include "Model/AppState/AppState.h"

#include "Model/Models/FileRowModel.h"
#include "Platform/Desktop/FileOpener.h"

void AppState::open(const ScannedFile& file)
{
    if (openFile)
        openFile(file);
    else
        FileOpener::open(file.path, file.ext, file.isPackage);
}

void AppState::open(const QVariantMap& file) { open(FileRowModel::fromMap(file)); }
