#include "Platform/LoadedLibrary.h"

#include "Platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace LoadedLibrary {

QString folderDefining(const char* symbol)
{
    void* address = ::dlsym(RTLD_DEFAULT, symbol);
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        Log::write(QStringLiteral("Korvane: no loaded library defines %1").arg(QLatin1String(symbol)));
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
}

} // namespace LoadedLibrary
