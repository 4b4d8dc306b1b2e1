#include "Platform/ExtractionModule.h"

#include "Platform/InstallLayout.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <mutex>

namespace ExtractionModule {

namespace {

constexpr const char* kFileName = "libkorvane_extraction.so";

struct Module {
    Load load;
    QString problem; // "PDF text is unavailable: …", empty when loaded
};

Module& module()
{
    static Module m;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        m.load = loadFrom(searchPath(exeDir));
        if (!m.load.handle) {
            m.problem = QStringLiteral("PDF text is unavailable: ") + m.load.error;
            Log::write(QStringLiteral("Extraction module: ") + m.problem);
        }
    });
    return m;
}

} // namespace

QString fileName() { return QLatin1String(kFileName); }

QStringList searchPath(const QString& exeDir)
{
    return InstallLayout::moduleSearchPath(exeDir, QLatin1String(kFileName));
}

Load loadFrom(const QStringList& candidates)
{
    Load result;
    QStringList failures;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        ::dlerror();
        if (void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
            result.handle = handle;
            result.path = path;
            return result;
        }
        const char* why = ::dlerror();
        failures << QString::fromLocal8Bit(why ? why : "it could not be loaded");
    }
    if (!failures.isEmpty()) {
        result.error = failures.join(QStringLiteral("; "));
    } else {
        QStringList folders;
        for (const QString& c : candidates)
            folders << QFileInfo(c).path();
        result.error = QStringLiteral("%1 was not found (looked in %2)")
                           .arg(QLatin1String(kFileName), folders.join(QStringLiteral(", ")));
    }
    return result;
}

QString unavailableReason() { return module().problem; }

QString loadedFrom() { return module().load.path; }

void* symbol(const char* name)
{
    void* handle = module().load.handle;
    return handle ? ::dlsym(handle, name) : nullptr;
}

} // namespace ExtractionModule
