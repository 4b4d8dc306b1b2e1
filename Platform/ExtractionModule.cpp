#include "Platform/ExtractionModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <mutex>

namespace ExtractionModule {

namespace {

constexpr const char* kFileName = "libkorvane_extraction.so";

// Beside the running executable first, then the install layout's library folder.
void* load()
{
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (exeDir.isEmpty())
        return nullptr;
    const QStringList candidates = {
        exeDir + QLatin1Char('/') + QLatin1String(kFileName),
        QDir::cleanPath(exeDir + QStringLiteral("/../lib/korvane/") + QLatin1String(kFileName)),
    };
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        if (void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return nullptr;
}

} // namespace

void* symbol(const char* name)
{
    static std::once_flag once;
    static void* handle = nullptr;
    std::call_once(once, [] { handle = load(); });
    return handle ? ::dlsym(handle, name) : nullptr;
}

} // namespace ExtractionModule
