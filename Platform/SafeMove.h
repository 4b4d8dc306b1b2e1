// Moving and copying files and folders without ever replacing what is already
// at the target, also when another program creates it meanwhile. Every
// feature that moves or copies a user's file into place (the per-file "Move
// to…" and "Duplicate", the device import) goes through here.
//
// A move is a rename with RENAME_NOREPLACE. File systems that do not know
// that flag (some network file systems answer EINVAL) get a hard link and an
// unlink of the source (link fails with EEXIST when the target exists) or, for
// a folder, an exclusive mkdir of the target that the rename then takes the
// place of (a rename only replaces an empty folder, and that one is ours).
// Where neither works, and across file systems, the item is copied into
// exclusively created targets and the source removed only once the copy is
// complete and only while it is still what was copied; a copy that fails
// removes what it created.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace SafeMove {

// The error of a move across file systems whose source changed while it was
// copied (new bytes, an entry added to a folder): the source stays where it
// was and the copy is removed again. Not an errno value.
inline constexpr int changedError = -1;

// Moves `source` (a file, a symlink as a link, or a folder tree) to `target`,
// which must not exist. On failure nothing is replaced, the source stays and
// `error` (when given) holds the errno value (EEXIST: the target is taken).
bool move(const QString& source, const QString& target, int* error = nullptr);

// Like move, but never copies: across file systems (EXDEV), or where neither
// a rename nor a hard link works, it fails and the source stays.
bool rename(const QString& source, const QString& target, int* error = nullptr);

// Copies `source` to `target`, which must not exist; a copy that fails part
// way removes the partial target.
bool copy(const QString& source, const QString& target, int* error = nullptr);

// Moves `source` to the first of `candidate(1)`, `candidate(2)`, … (at most
// `limit` names) that is free: taken names are skipped, and one another
// program takes meanwhile moves the item on to the next. Gives the target, or
// nothing with `error` holding the errno value (EEXIST: every name was taken).
std::optional<QString> moveToFirstFree(const QString& source, const std::function<QString(int n)>& candidate,
                                       int* error = nullptr, int limit = 10000);

// "report 2.pdf" for ("report.pdf", 2), "notes 2" for ("notes", 2) and
// ".bashrc 2" (a leading dot starts no extension); below 2 the name itself.
// A path keeps its folder.
QString numberedName(const QString& name, int n);

struct CopyOutcome {
    int copied = 0;
    int failed = 0;
};

// Copies each item (a folder whole) into `folder`: first under a hidden
// temporary name, then renamed to the first free name. Nothing there is ever
// replaced ("report 2.pdf", "report 3.pdf", …, also when another program
// takes a name meanwhile), and a copy that fails leaves nothing behind. The
// first numbered name has `firstNumber` ("report 1.pdf" for 1).
CopyOutcome copyIntoFolder(const QStringList& sources, const QString& folder, int firstNumber = 2);

// A plain sentence for an errno value from the calls above.
QString describe(int error);

// The system calls the helpers go through, replaceable by tests (to act as a
// file system without RENAME_NOREPLACE or hard links, or one that fills up
// mid-copy). Each returns like the system call and sets errno.
struct SystemCalls {
    int (*renameNoReplace)(const char* from, const char* to);
    ssize_t (*write)(int fd, const void* data, size_t size);
    // linkat(2) of `from` itself (a symlink is linked, not followed).
    int (*link)(const char* from, const char* to);
};
// The real calls.
SystemCalls systemCalls();
// Replaces the calls until the returned value is set back; not thread-safe
// against moves under way.
void setSystemCalls(const SystemCalls& calls);

} // namespace SafeMove
