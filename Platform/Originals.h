// The one check before an original goes. Every operation that removes or
// trashes a user's file or folder after copying it records the original's
// identity before it reads its bytes, and lets it go only through `remove`,
// which looks at it again right before the removal: an original that changed
// in between (new bytes at the same size, even with its old modification
// time put back, a file added to a folder, a new file at the same name) is
// kept, and the result names it.
//
// Each such operation has its value in `Operation`: a new one is added there
// (and to `operations()`), which is how it gets to call `remove`.
#pragma once

#include "Platform/FileIdentity.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Originals {

enum class Operation {
    glacier,          // a drive's cold archive: archived units go to the Trash
    compress,         // a file compressed to .zst/.zip, the original to the Trash
    folderArchive,    // a folder archived on request, then offered to the Trash
    selectionGlacier, // selected files archived to the Glacier, then trashed
    crossDeviceMove,  // a move across file systems: copied, then removed
};

// Every operation above, once.
QList<Operation> operations();
// Its name, for logs and tests ("glacier", "compress", …).
QString name(Operation op);

// The words a result uses for an original kept this way.
QString changedReason(); // "changed while it was being archived"
QString changedWhileMovedReason(); // "changed while it was being moved"

// An original as it was before its bytes were read.
struct Read {
    QString path;
    FileIdentity::Tree tree;
};
// Taken before the copy reads a byte.
Read read(const QString& path);

struct Removal {
    bool removed = false;
    // Set when the original is no longer what was read: it stays, and this
    // names the entry that changed.
    std::optional<QString> changed;
};

// Compares `original` with what is there now and, only when nothing of it
// changed, calls `remover` on its path (a Trash move or a removal). The
// original is kept when it changed or when `remover` fails.
Removal remove(Operation op, const Read& original, const std::function<bool(const QString& path)>& remover);

// For tests: called with each operation's path right before the comparison,
// the last moment an outside program could still change the original.
void setBeforeCheck(std::function<void(Operation op, const QString& path)> hook);

} // namespace Originals
