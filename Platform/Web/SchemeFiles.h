// Answering one request of the private web scheme: the page's own HTML at
// "/" and "/index.html", otherwise a file under one of the page's folders.
// The offscreen pages and the live preview serve their pages this way.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWebEngineUrlRequestJob;

namespace SchemeFiles {

// The file `rel` names under `root`, or empty when a part of it is empty,
// ".", "..", or holds a backslash or NUL, or when the file it resolves to
// (links followed) lies outside the root or is not a plain file.
QString fileUnder(const QString& root, const QString& rel);

// The media type a file is served with.
QByteArray mimeFor(const QString& file);

// Answers `job`: `html` (as `htmlType`) for the page itself, else the file
// `resolve` gives for the decoded path, else "not found".
void reply(QWebEngineUrlRequestJob* job, const QByteArray& html, const QByteArray& htmlType,
           const std::function<QString(const QString& path)>& resolve);

} // namespace SchemeFiles
