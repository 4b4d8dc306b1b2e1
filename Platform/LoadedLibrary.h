// Where a shared library this process has loaded lives, found from one of its
// symbols: a library's companions (plug-ins it loads from its own folder) are
// found beside it wherever the run path found it, in the build tree and in an
// install alike.
#pragma once

#include <QString>

namespace LoadedLibrary {

// The folder of the loaded library that defines `symbol`; empty when no
// loaded library defines it (logged).
QString folderDefining(const char* symbol);

} // namespace LoadedLibrary
