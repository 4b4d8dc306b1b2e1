// The live preview's profile inside the web module: the scheme handler that
// serves the preview's hosts (LivePreviewPages keeps them) and the request
// filter that blocks everything but the scheme, data: and blob:.
#include "Platform/WebEngine/PreviewProfile.h"

#include "Platform/WebEngine/SchemeReply.h"

#include <QCoreApplication>
#include <QQuickWebEngineProfile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace WebEngineModule {

namespace {

// Asks the lookup again for each request, so no page is kept here and a changed answer shows on
// the next load.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    SchemeHandler(PreviewLookup lookup, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_lookup(std::move(lookup))
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The URL's host alone picks the page; the path is left to SchemeReply. An empty optional
        // means no page has that host, and the job fails as not found.
        const std::optional<PreviewServe> serve = m_lookup(job->requestUrl().host());
        if (!serve) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        SchemeReply::reply(job, serve->html, "text/html;charset=utf-8", serve->resolve);
    }

private:
    PreviewLookup m_lookup;
};

// Qt lets a request go on unless block is called, so returning early is what allows it: "blob"
// passes, "https" reaches the block.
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

QObject* newPreviewProfile(PreviewLookup lookup)
{
    // The application object must exist by now; as parent it deletes the profile at its own end if
    // nobody has before.
    auto* p = new QQuickWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
    p->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    // Installing a handler or interceptor does not hand it to the profile, so both get the profile
    // as parent and are deleted with it.
    p->installUrlSchemeHandler(OffscreenWeb::kScheme, new SchemeHandler(std::move(lookup), p));
    p->setUrlRequestInterceptor(new Interceptor(p));
    return p;
}

// Gives a profile the caller already has the same handler and filter, leaving its cache and cookie
// settings as they are.
void servePreviewOn(QWebEngineProfile* profile, PreviewLookup lookup)
{
    profile->installUrlSchemeHandler(OffscreenWeb::kScheme, new SchemeHandler(std::move(lookup), profile));
    profile->setUrlRequestInterceptor(new Interceptor(profile));
}

} // namespace WebEngineModule
