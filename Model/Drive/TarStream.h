// A tar stream of the named items of a folder, written here the way GNU tar
// writes `tar -cf - --hard-dereference -C <parent> -- <names>` in its default
// (gnu) format: the same headers byte for byte, folders before their
// contents in the order the directory lists them, names and link targets past
// 100 bytes in "././@LongLink" records, hard links stored as files, sockets
// left out, and the stream padded to 10 KiB records. So `tar -x` and `tar -tv`
// see exactly what they would of tar's own stream.
//
// A file that can't be read whole, or that changes while it is read, fails the
// stream, as it makes tar exit with an error.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace TarStream {

// Takes the stream in pieces; false stops the writing.
using Sink = std::function<bool(const char* data, size_t size)>;

// A regular file written into the stream: its member path (relative to the
// parent) and size.
struct Written {
    QString path;
    qint64 size = 0;
};

struct Result {
    bool ok = false;
    QList<Written> files; // in stream order
};

// Writes the items `names` of `parent` (and everything below the folders
// among them) into `sink`, ending the stream.
Result write(const QString& parent, const QStringList& names, const Sink& sink);

} // namespace TarStream
