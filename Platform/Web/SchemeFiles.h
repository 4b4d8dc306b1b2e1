// Which file a request of the private web scheme names under one of a page's
// folders, and the media type it is served with (SchemeReply answers the
// request inside the web module).
#pragma once

#include <QByteArray>
#include <QString>

namespace SchemeFiles {

// The file `rel` names under `root`, or empty when a part of it is empty,
// ".", "..", or holds a backslash or NUL, or when the file it resolves to
// (links followed) lies outside the root or is not a plain file.
QString fileUnder(const QString& root, const QString& rel);

// The media type a file is served with.
QByteArray mimeFor(const QString& file);

} // namespace SchemeFiles
