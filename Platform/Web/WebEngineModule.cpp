/*
 * Finds the web module on disk, opens it with dlopen and hands out its function table. The first
 * call of functions() runs load(), which tries the candidate paths in order. Later calls return
 * the stored result, a null one included, so a failed load is not tried again.
 */
#include "Platform/Web/WebEngineModule.h"

#include "Platform/InstallLayout.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <atomic>

namespace WebEngineModule {

namespace {

constexpr const char* kFileName = "libkorvane_web.so";

std::atomic<bool> g_loaded {false};

const Functions* load()
{
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList failures;
    const QStringList candidates = searchPath(exeDir);
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        ::dlerror();
        // Local: nothing else in the process binds to its symbols.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            failures << QString::fromLocal8Bit(why ? why : "it could not be loaded");
            continue;
        }
        const auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, kEntryName));
        const Functions* f = entry ? entry() : nullptr;
        if (!f) {
            failures << path + QStringLiteral(" has no ") + QLatin1String(kEntryName);
            continue;
        }
        // Runs before a caller gets the table, and so before it can make a profile through it.
        f->registerScheme();
        g_loaded = true;
        // The library stays open, since `f` points into it.
        return f;
    }
    // No failures here means that no candidate file exists; one that exists but can't be used has
    // left its own reason.
    if (failures.isEmpty()) {
        QStringList folders;
        for (const QString& c : candidates)
            folders << QFileInfo(c).path();
        failures << QStringLiteral("%1 was not found (looked in %2)")
                        .arg(QLatin1String(kFileName), folders.join(QStringLiteral(", ")));
    }
    Log::write(QStringLiteral("Web pages are unavailable: ") + failures.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

const Functions* functions()
{
    // Main thread only, like every web page: a plain static is enough.
    static const Functions* f = load();
    return f;
}

bool isLoaded() { return g_loaded; }

QString fileName() { return QLatin1String(kFileName); }

QStringList searchPath(const QString& exeDir)
{
    return InstallLayout::moduleSearchPath(exeDir, QLatin1String(kFileName));
}

} // namespace WebEngineModule
