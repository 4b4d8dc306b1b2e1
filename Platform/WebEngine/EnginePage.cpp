/*
 * Renders HTML in a web view that never appears on screen, runs scripts in it, takes pictures of
 * it and prints it to PDF. Each page gets a random host name, under which the registry holds its
 * HTML, folders and allowed hosts; the scheme handler and request filter of the one shared profile
 * look requests up there. Results come back through callbacks, kept so that the answer, a timeout
 * or the destructor can deliver them, whichever is first. A picture needs several rounds: a script
 * prepares the page, then settleAndGrab() repeats until the frame is right.
 */
#include "Platform/WebEngine/EnginePage.h"

#include "Platform/Web/SchemeFiles.h"
#include "Platform/WebEngine/SchemeReply.h"

#include "Platform/FolderScope.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QtMath>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWebEnginePage>

#include <algorithm>
#include <unistd.h>

namespace WebEngineModule {

using OffscreenWeb::kScheme;
using OffscreenWeb::Options;

namespace {

// What the scheme serves for one page: its HTML and its asset roots.
struct PageEntry {
    // Empty until the first load() fills it in.
    QByteArray html;
    // From a root's name, the first part of an asset's URL path, to the folder it stands for.
    QMap<QString, QString> roots;
    // Kept in lower case, because the interceptor lowers the requested host and then wants an
    // exact match.
    QStringList allowedHosts;
};

// An entry lives from its page's constructor to its destructor. Don't keep a reference or iterator
// into the table across an insert or remove, which can invalidate it.
QHash<QString, PageEntry>& registry()
{
    static QHash<QString, PageEntry> pages;
    return pages;
}

QString newPageHost()
{
    for (;;) {
        // Sixteen hex digits, padded with zeros: 255 gives "p00000000000000ff". They are lower
        // case, as QUrl makes hosts lower case and the registry lookup is exact.
        const QString host = QStringLiteral("p%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        if (!registry().contains(host))
            return host;
    }
}

// The file a page asks for under one of its roots, or empty when the path
// leaves the root (by "..", an absolute part or a link) or names no file.
QString resolveAsset(const PageEntry& entry, const QString& urlPath)
{
    QString path = urlPath;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // "/img/a/b.png" has become "img/a/b.png": the slash at 3 gives the root "img" and the rest
    // "a/b.png". A path without a second part, such as "/index.html", gives -1 and is no asset.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    const auto it = entry.roots.constFind(path.left(slash));
    if (it == entry.roots.constEnd())
        return {};
    return SchemeFiles::fileUnder(*it, path.mid(slash + 1));
}

class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const auto it = registry().constFind(url.host());
        if (it == registry().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // A copy, so that the resolver given to the reply does not depend on the registry entry,
        // which goes when the page is deleted.
        const PageEntry entry = *it;
        SchemeReply::reply(job, entry.html, "text/html",
                           [entry](const QString& path) { return resolveAsset(entry, path); });
    }
};

// Lets a page reach its own scheme, data: and blob: addresses and the https
// hosts it was allowed; blocks everything else.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String(kScheme) || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
            return;
        if (scheme == QLatin1String("https")) {
            // The first-party address tells which page is asking, so one page's allowed hosts
            // don't open them to another. The match is on the whole name: allowing "example.org"
            // does not allow "cdn.example.org".
            const auto it = registry().constFind(info.firstPartyUrl().host());
            if (it != registry().constEnd() && it->allowedHosts.contains(url.host().toLower()))
                return;
        }
        info.block(true);
    }
};

// Made when the first page is constructed, so registerScheme() must have run by then. The handler
// and the interceptor are children of the profile and go with it.
QWebEngineProfile* sharedProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QCoreApplication::instance()); // no storage name: off the record
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->installUrlSchemeHandler(kScheme, new SchemeHandler(p));
        p->setUrlRequestInterceptor(new Interceptor(p));
        QWebEngineSettings* s = p->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, true);
        s->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
        // A grab pictures the whole viewport, so scroll bars would end up in the image.
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        s->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        return p;
    }();
    return profile;
}

// Parses the JSON text a script handed back into a QVariant (any JSON value).
std::optional<QVariant> fromJsonText(const QString& text)
{
    // QJsonDocument is given an array so that bare values parse too: "42" becomes "[42]" and its
    // one element is returned. Empty text becomes "[]", has no element and counts as a failure,
    // while "null" is a valid result.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0).toVariant();
}

} // namespace

struct EnginePage::Impl {
    Options options;
    QString host;
    QWebEngineView* view = nullptr;
    quint64 loadGeneration = 0;
    // Set only while a load is pending. Whoever ends the load takes it out first, so it is called
    // once.
    std::function<void(bool)> loadDone;
    QTimer* loadTimer = nullptr;
    // Numbers the runAsync() calls, which keeps their results apart in the page; grab() also
    // derives its marker colour from it.
    int nextAsyncId = 1;
    // Pending callbacks by id, each called with its failure value when the
    // page goes away first.
    QHash<int, std::function<void()>> cancellations;
    int nextCancellation = 1;

    int remember(std::function<void()> cancel)
    {
        const int id = nextCancellation++;
        cancellations.insert(id, std::move(cancel));
        return id;
    }
    // True for the first caller only. Answers check it before they report, so one that comes after
    // the destructor has cancelled it is dropped.
    bool forget(int id) { return cancellations.remove(id) > 0; }
};

EnginePage::EnginePage(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->host = newPageHost();
    QStringList hosts;
    for (const QString& h : d->options.allowedHosts)
        hosts.append(h.toLower());
    // Registered before the view exists; the HTML follows in load().
    registry().insert(d->host, PageEntry {QByteArray(), d->options.assetRoots, hosts});

    d->view = new QWebEngineView();
    // The view is the page's parent, so deleting the view in the destructor deletes the page as
    // well.
    auto* page = new QWebEnginePage(sharedProfile(), d->view);
    d->view->setPage(page);
    // The view is "shown" (the engine draws only for a visible view) but
    // never on screen. Its top-level window must be made once with the
    // surface the engine's drawing needs: made before the engine's own
    // child widget exists, it would be made again when that child comes,
    // and on X11 that second window is mapped, a real window over the
    // user's. An empty page first brings the child.
    d->view->setAttribute(Qt::WA_DontShowOnScreen);
    d->view->setZoomFactor(std::clamp(d->options.zoom, 0.25, 5.0));
    // The widget grows with the zoom so that the layout keeps its size: a viewport of 800 x 600 at
    // zoom 2 needs a widget of 1600 x 1200. The factor is read back from the view, so the clamped
    // value counts.
    d->view->resize(d->options.viewport * d->view->zoomFactor());
    page->load(QUrl(QStringLiteral("about:blank")));
    d->view->show();

    d->loadTimer = new QTimer(this);
    d->loadTimer->setSingleShot(true);
    connect(d->loadTimer, &QTimer::timeout, this, [this] {
        // The member is emptied before the call, so the callback may start a new load without its
        // own callback being wiped afterwards.
        if (auto done = std::exchange(d->loadDone, nullptr))
            done(false);
    });
    // Only the page's own address ends a load (not the empty first page).
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.url() != indexUrl())
            return;
        d->loadTimer->stop();
        if (auto done = std::exchange(d->loadDone, nullptr))
            done(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
}

EnginePage::~EnginePage()
{
    d->loadTimer->stop();
    if (auto done = std::exchange(d->loadDone, nullptr))
        done(false);
    // The table is emptied before the callbacks run and before the view goes. A script answer
    // delivered while the view is being deleted then finds nothing to forget and stays silent.
    const auto pending = std::exchange(d->cancellations, {});
    for (const auto& cancel : pending)
        cancel();
    registry().remove(d->host);
    delete d->view;
}

QWebEngineView* EnginePage::view() const
{
    return d->view;
}

QUrl EnginePage::indexUrl() const
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(d->host);
    url.setPath(QStringLiteral("/index.html"));
    return url;
}

QUrl EnginePage::assetUrl(const QString& root, const QString& relativePath) const
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(d->host);
    // The counterpart of resolveAsset(): root "img" and path "a/b.png" give "/img/a/b.png".
    url.setPath(QLatin1Char('/') + root + QLatin1Char('/') + relativePath);
    return url;
}

void EnginePage::load(const QByteArray& html, std::function<void(bool)> done)
{
    // A new load replaces the pending one, whose caller is told false before anything of the new
    // load is set.
    if (auto previous = std::exchange(d->loadDone, nullptr))
        previous(false);
    // Stored before the navigation starts, since the scheme handler reads the HTML from the
    // registry when the request comes in.
    registry()[d->host].html = html;
    d->loadDone = std::move(done);
    d->loadTimer->start(d->options.loadTimeout);
    d->view->page()->load(indexUrl());
}

// The callback is shared between the script's answer and the cancellation, and the first of them
// empties it. If the page is deleted first, it gets an invalid QVariant. An empty `done` is
// allowed.
void EnginePage::run(const QString& script, std::function<void(const QVariant&)> done)
{
    auto shared = std::make_shared<std::function<void(const QVariant&)>>(std::move(done));
    const int id = d->remember([shared] {
        if (auto f = std::exchange(*shared, nullptr))
            f(QVariant());
    });
    QPointer<EnginePage> self(this);
    d->view->page()->runJavaScript(script, [self, id, shared](const QVariant& value) {
        // The order matters: `self` must be tested before its `d` is touched.
        if (!self || !self->d->forget(id))
            return;
        if (auto f = std::exchange(*shared, nullptr))
            f(value);
    });
}

// Runs `body` as an async function and fetches its result by polling: the start script leaves the
// outcome in window.__kwRes under the call's id, and a timer asks for it every 20 ms. An
// exception, a timeout or the end of the page gives nullopt; a body that returns nothing gives a
// null value, which is a success.
void EnginePage::runAsync(const QString& body, std::chrono::milliseconds timeout,
                    std::function<void(std::optional<QVariant>)> done)
{
    const int asyncId = d->nextAsyncId++;
    // The body is filled in last, so a "%1" inside it is left alone. The line breaks around it
    // keep a closing // comment in the body from swallowing the code that follows.
    const QString start = QStringLiteral(
        "(function(){window.__kwRes=window.__kwRes||{};const id=%1;"
        "(async()=>{\n%2\n})().then(v=>{window.__kwRes[id]={ok:true,v:JSON.stringify(v===undefined?null:v)};},"
        "e=>{window.__kwRes[id]={ok:false,e:String(e&&e.message||e)};});return true;})()")
                              .arg(asyncId)
                              .arg(body);
    // Gives null until the outcome is there, then hands it over as JSON text and deletes it, so
    // results don't pile up in the page.
    const QString poll = QStringLiteral(
        "(function(){const r=window.__kwRes&&window.__kwRes[%1];if(!r)return null;"
        "delete window.__kwRes[%1];return JSON.stringify(r);})()")
                             .arg(asyncId);

    auto shared = std::make_shared<std::function<void(std::optional<QVariant>)>>(std::move(done));
    auto finish = [shared](std::optional<QVariant> value) {
        if (auto f = std::exchange(*shared, nullptr))
            f(std::move(value));
    };
    const int cancelId = d->remember([finish] { finish(std::nullopt); });
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    QPointer<EnginePage> self(this);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Call this only after testing `self`: the timer is a child of the page and is used here
    // before `self` is tested again.
    auto end = [self, cancelId, timer, finish](std::optional<QVariant> value) {
        timer->stop();
        timer->deleteLater();
        if (self && self->d->forget(cancelId))
            finish(std::move(value));
    };
    connect(timer, &QTimer::timeout, this, [self, poll, deadline, end, timer] {
        if (!self)
            return;
        // Counted from the call of runAsync(), not from the first poll, and checked at each tick
        // before the page is asked.
        if (std::chrono::steady_clock::now() > deadline) {
            end(std::nullopt);
            return;
        }
        timer->stop(); // one poll in flight at a time
        self->d->view->page()->runJavaScript(poll, [self, end, timer](const QVariant& v) {
            if (!self)
                return;
            // No string means the script is still running, so the timer is started for another
            // round.
            if (v.typeId() != QMetaType::QString) {
                timer->start();
                return;
            }
            const QJsonObject r = QJsonDocument::fromJson(v.toString().toUtf8()).object();
            if (!r.value(QStringLiteral("ok")).toBool()) {
                end(std::nullopt);
                return;
            }
            // The value was made JSON text inside the page and is parsed a second time here. A
            // value that JSON.stringify can't express, such as a function, leaves "v" out, and the
            // empty text gives nullopt.
            end(fromJsonText(r.value(QStringLiteral("v")).toString()));
        });
    });
    // Polling starts only once the start script has answered, so the first poll can't run ahead of
    // it.
    d->view->page()->runJavaScript(start, [self, timer](const QVariant&) {
        if (self)
            timer->start();
    });
}

void EnginePage::resize(QSize viewport)
{
    // `viewport` is in page pixels; the zoom in force turns it into the widget's size.
    d->options.viewport = viewport;
    d->view->resize(viewport * d->view->zoomFactor());
}

// Pictures `rect`, given in page pixels, at `scale` image pixels to one of them. It sizes the view
// to the rectangle, scrolls there, and leaves the waiting for a finished frame to settleAndGrab().
// The null image stands for failure.
void EnginePage::grab(const QRectF& rect, double scale, std::function<void(QImage)> done)
{
    auto shared = std::make_shared<std::function<void(QImage)>>(std::move(done));
    auto finish = [shared](QImage image) {
        if (auto f = std::exchange(*shared, nullptr))
            f(std::move(image));
    };
    // Answered at once, before the view is changed or anything is remembered.
    if (rect.width() < 1 || rect.height() < 1 || scale <= 0) {
        finish(QImage());
        return;
    }
    const int cancelId = d->remember([finish] { finish(QImage()); });
    // A scale outside the range is clamped, so 8 gives a picture at 5. The view keeps this zoom
    // and size after the grab.
    const double zoom = std::clamp(scale, 0.25, 5.0);
    d->view->setZoomFactor(zoom);
    // Rounded up so the widget is not smaller than the picture; settleAndGrab() cuts off what is
    // over.
    d->view->resize(QSize(qCeil(rect.width() * zoom), qCeil(rect.height() * zoom)));
    // A hidden spacer keeps the document at least as tall and wide as the
    // rectangle, so the last page can scroll fully into view. A small marker
    // of a colour unique to this grab sits in the viewport's corner until a
    // grabbed frame shows it: only then is the frame known to be drawn at the
    // new size and position (a stale or blank frame can repeat itself). The
    // marker then goes, and the first steady frame without it is the picture.
    const int mark = 1 + (d->nextAsyncId % 250);
    // For a rectangle at y 1000 with height 600, bottom() is 1600 and the spacer's top 1599, so
    // its one pixel stretches the document to 1600 and scrollTo can reach 1000. Two animation
    // frames are awaited before the script ends, to give the change time to be drawn.
    const QString body = QStringLiteral(
        "let s=document.getElementById('__kwSpacer');"
        "if(!s){s=document.createElement('div');s.id='__kwSpacer';"
        "s.style.cssText='position:absolute;width:1px;height:1px;visibility:hidden;pointer-events:none;margin:0;padding:0';"
        "document.documentElement.appendChild(s);}"
        "s.style.left=(%1-1)+'px';s.style.top=(%2-1)+'px';"
        "let m=document.getElementById('__kwMark');"
        "if(!m){m=document.createElement('div');m.id='__kwMark';document.documentElement.appendChild(m);}"
        "m.style.cssText='position:fixed;left:0;top:0;width:4px;height:4px;margin:0;padding:0;border:0;"
        "pointer-events:none;z-index:2147483647;background:rgb(1,254,%5)';"
        "window.scrollTo(%3,%4);"
        "await new Promise(r=>requestAnimationFrame(()=>requestAnimationFrame(r)));"
        "return [window.scrollX,window.scrollY];")
                             .arg(rect.right())
                             .arg(rect.bottom())
                             .arg(rect.x())
                             .arg(rect.y())
                             .arg(mark);
    QPointer<EnginePage> self(this);
    // The script's outcome is ignored: if it failed, the marker may not show, and the attempt
    // limit still brings the grab to an end.
    runAsync(body, std::chrono::seconds(5), [self, cancelId, finish, rect, zoom, mark](std::optional<QVariant>) {
        if (!self)
            return;
        self->settleAndGrab(cancelId, finish, rect, zoom, mark, QImage(), 0);
    });
}

namespace {
bool showsMark(const QImage& image, double zoom, int mark)
{
    // The middle of the marker, which is 4 page pixels wide: at zoom 1.5 it covers 6 image pixels
    // and pixel 3 is tested; at 0.25 it covers one, pixel 0.
    const QPoint at(qFloor(2 * zoom), qFloor(2 * zoom));
    if (image.isNull() || !image.rect().contains(at))
        return false;
    const QColor c = image.pixelColor(at);
    // Each channel may be off by 3: for mark 8, blue from 5 to 11 passes.
    return std::abs(c.red() - 1) <= 3 && std::abs(c.green() - 254) <= 3 && std::abs(c.blue() - mark) <= 3;
}
} // namespace

// Phase one (`previous` null): grab until the marker shows, then remove it.
// Phase two: grab until the marker is gone and two grabs in a row agree.
void EnginePage::settleAndGrab(int cancelId, std::function<void(QImage)> finish, QRectF rect, double zoom, int mark,
                         QImage previous, int attempt)
{
    QPointer<EnginePage> self(this);
    // Each attempt is a new single shot with the page as its context, so it does not fire once the
    // page is gone.
    QTimer::singleShot(attempt == 0 ? 30 : 40, this, [self, cancelId, finish, rect, zoom, mark, previous, attempt] {
        if (!self)
            return;
        QImage image = self->d->view->grab().toImage();
        // The widget was rounded up, the picture is rounded to nearest: a width of 100.3 at zoom
        // 1.5 is 150.45, so the 151 pixel frame is cut to 150.
        const QSize want(qRound(rect.width() * zoom), qRound(rect.height() * zoom));
        if (!image.isNull() && image.size() != want)
            image = image.copy(QRect(QPoint(0, 0), want));
        // One format without alpha for all frames, so that comparing two of them compares colours
        // alone.
        if (!image.isNull())
            image = image.convertToFormat(QImage::Format_RGB32);
        constexpr int kMaxAttempts = 75; // about 3 s per phase
        // The sign of `mark` is needed too: the second phase also starts without a previous frame,
        // but with a negative mark.
        const bool markerPhase = previous.isNull() && mark > 0;
        if (markerPhase) {
            // After the last attempt the first phase gives up on the marker and goes on to the
            // second.
            if (!showsMark(image, zoom, mark) && attempt < kMaxAttempts) {
                self->settleAndGrab(cancelId, finish, rect, zoom, mark, QImage(), attempt + 1);
                return;
            }
            // The frame is current: take the marker away and wait for the
            // frame without it.
            self->runAsync(QStringLiteral("const m=document.getElementById('__kwMark');if(m)m.remove();"
                                          "await new Promise(r=>requestAnimationFrame(()=>requestAnimationFrame(r)));"
                                          "return true;"),
                           std::chrono::seconds(5), [self, cancelId, finish, rect, zoom, mark](std::optional<QVariant>) {
                               // Negating the mark switches to the second phase, and the attempts
                               // count from 0 again.
                               if (self)
                                   self->settleAndGrab(cancelId, finish, rect, zoom, -mark, QImage(), 0);
                           });
            return;
        }
        // The first frame of this phase has nothing to match, so at least two are needed. The mark
        // is negated back to the colour that must be gone.
        const bool stable = !image.isNull() && !showsMark(image, zoom, -mark) && image == previous;
        if (!stable && attempt < kMaxAttempts) {
            self->settleAndGrab(cancelId, finish, rect, zoom, mark, image.isNull() ? QImage(1, 1, QImage::Format_RGB32) : image,
                                attempt + 1);
            return;
        }
        // Also reached when the attempts run out: the caller then gets the last frame, even if it
        // was still changing.
        if (self->d->forget(cancelId))
            finish(image);
    });
}

// The engine reports the end of a print by a signal of the page, not to the caller, so each call
// makes its own connection and removes it after its own file.
void EnginePage::printToPdf(const QString& filePath, const QPageLayout& layout, std::function<void(bool)> done)
{
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [shared](bool ok) {
        if (auto f = std::exchange(*shared, nullptr))
            f(ok);
    };
    const int cancelId = d->remember([finish] { finish(false); });
    // Shared, because the slot must hold the handle of its own connection, which exists only after
    // connect() has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<EnginePage> self(this);
    *connection = connect(d->view->page(), &QWebEnginePage::pdfPrintingFinished, this,
                          [self, cancelId, finish, connection, filePath](const QString& path, bool ok) {
                              // Another print of the same page may finish first; its path differs,
                              // and this call goes on waiting.
                              if (path != filePath)
                                  return;
                              QObject::disconnect(*connection);
                              if (self && self->d->forget(cancelId))
                                  finish(ok);
                          });
    d->view->page()->printToPdf(filePath, layout);
}

void EnginePage::probeWebGL(std::function<void(bool)> done)
{
    // Through run(), so a page deleted before the answer gives an invalid value, which the type
    // test turns into false.
    run(QStringLiteral("(function(){try{const c=document.createElement('canvas');"
                       "return !!(c.getContext('webgl2')||c.getContext('webgl'));}catch(e){return false;}})()"),
        [done = std::move(done)](const QVariant& v) { done(v.typeId() == QMetaType::Bool && v.toBool()); });
}

void registerScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    // With host syntax the host is part of the origin, so pages with different hosts are different
    // origins although they share the scheme and the profile.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed
                    | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace WebEngineModule
