#include "Platform/Web/LivePreviewPages.h"

#include "Platform/FolderScope.h"
#include "Platform/Web/OffscreenWeb.h"
#include "Platform/Web/SchemeFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QQuickWebEngineProfile>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace LivePreviewPages {

namespace {

struct Entry {
    QByteArray html;
    QStringList folders;
};

QHash<QString, Entry>& hosts()
{
    static QHash<QString, Entry> all;
    return all;
}

class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const auto it = hosts().constFind(url.host());
        if (it == hosts().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString host = url.host();
        SchemeFiles::reply(job, it->html, "text/html;charset=utf-8",
                           [host](const QString& path) { return resolve(host, path); });
    }
};

class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == QLatin1String(OffscreenWeb::kScheme) || scheme == QLatin1String("data")
            || scheme == QLatin1String("blob"))
            return;
        info.block(true);
    }
};

} // namespace

QString addHost()
{
    for (;;) {
        const QString host
            = QStringLiteral("live%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        if (!hosts().contains(host)) {
            hosts().insert(host, Entry {});
            return host;
        }
    }
}

void removeHost(const QString& host)
{
    hosts().remove(host);
}

void setPage(const QString& host, const QByteArray& html, const QStringList& folders)
{
    hosts().insert(host, Entry {html, folders});
}

QUrl indexUrl(const QString& host, quint64 generation)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(OffscreenWeb::kScheme));
    url.setHost(host);
    url.setPath(QStringLiteral("/index.html"));
    url.setQuery(QStringLiteral("g=%1").arg(generation));
    return url;
}

QString resolve(const QString& host, const QString& urlPath)
{
    const auto it = hosts().constFind(host);
    if (it == hosts().constEnd())
        return {};
    QString rel = urlPath;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    if (rel.isEmpty())
        return {};
    for (const QString& folder : it->folders)
        if (const QString file = SchemeFiles::fileUnder(folder, rel); !file.isEmpty())
            return file;
    return {};
}

QObject* quickProfile()
{
    static QQuickWebEngineProfile* profile = [] {
        auto* p = new QQuickWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        p->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
        p->installUrlSchemeHandler(OffscreenWeb::kScheme, new SchemeHandler(p));
        p->setUrlRequestInterceptor(new Interceptor(p));
        return p;
    }();
    return profile;
}

void installOn(QWebEngineProfile* profile)
{
    profile->installUrlSchemeHandler(OffscreenWeb::kScheme, new SchemeHandler(profile));
    profile->setUrlRequestInterceptor(new Interceptor(profile));
}

} // namespace LivePreviewPages
