// Answering one request of the private web scheme: the page's own HTML at
// "/" and "/index.html", otherwise a file under one of the page's folders
// (SchemeFiles says which). The offscreen pages and the live preview serve
// their pages this way.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWebEngineUrlRequestJob;

namespace SchemeReply {

// Answers `job`: `html` (as `htmlType`) for the page itself, else the file
// `resolve` gives for the decoded path, else "not found".
void reply(QWebEngineUrlRequestJob* job, const QByteArray& html, const QByteArray& htmlType,
           const std::function<QString(const QString& path)>& resolve);

} // namespace SchemeReply
