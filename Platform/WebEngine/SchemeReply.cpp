/*
 * Turns a request's path into a reply from memory or from disk, or into a failure. Each device is
 * a child of the job, because Qt reads it after reply returns.
 */
#include "Platform/WebEngine/SchemeReply.h"

#include "Platform/Web/SchemeFiles.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace SchemeReply {

void reply(QWebEngineUrlRequestJob* job, const QByteArray& html, const QByteArray& htmlType,
           const std::function<QString(const QString& path)>& resolve)
{
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    if (path == QLatin1String("/index.html") || path == QLatin1String("/")) {
        // QBuffer ignores setData once open, so the bytes go in first.
        auto* buffer = new QBuffer(job);
        buffer->setData(html);
        buffer->open(QIODevice::ReadOnly);
        job->reply(htmlType, buffer);
        return;
    }
    // Calling an empty std::function would throw, so a page without a resolver counts as finding
    // no file.
    const QString file = resolve ? resolve(path) : QString();
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(SchemeFiles::mimeFor(file), device);
}

} // namespace SchemeReply
