#include "Platform/Web/SchemeFiles.h"

#include "Platform/FolderScope.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace SchemeFiles {

QString fileUnder(const QString& root, const QString& rel)
{
    if (rel.isEmpty())
        return {};
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('\\')) || part.contains(QChar(0)))
            return {};
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return {};
    const QString file = QFileInfo(canonicalRoot + QLatin1Char('/') + rel).canonicalFilePath();
    if (file.isEmpty() || !FolderScope::contains(canonicalRoot, file) || !QFileInfo(file).isFile())
        return {};
    return file;
}

QByteArray mimeFor(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("js") || suffix == QLatin1String("mjs"))
        return "text/javascript";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    if (suffix == QLatin1String("json") || suffix == QLatin1String("geojson"))
        return "application/json";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("wasm"))
        return "application/wasm";
    static const QMimeDatabase db;
    return db.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
}

void reply(QWebEngineUrlRequestJob* job, const QByteArray& html, const QByteArray& htmlType,
           const std::function<QString(const QString& path)>& resolve)
{
    const QString path = job->requestUrl().path(QUrl::FullyDecoded);
    if (path == QLatin1String("/index.html") || path == QLatin1String("/")) {
        auto* buffer = new QBuffer(job);
        buffer->setData(html);
        buffer->open(QIODevice::ReadOnly);
        job->reply(htmlType, buffer);
        return;
    }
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
    job->reply(mimeFor(file), device);
}

} // namespace SchemeFiles
