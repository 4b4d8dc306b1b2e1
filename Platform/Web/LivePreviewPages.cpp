#include "Platform/Web/LivePreviewPages.h"

#include "Platform/FolderScope.h"
#include "Platform/Web/OffscreenWeb.h"
#include "Platform/Web/SchemeFiles.h"
#include "Platform/Web/WebEngineModule.h"

#include <QHash>
#include <QRandomGenerator>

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

// What the module's scheme handler serves for a host.
std::optional<WebEngineModule::PreviewServe> serve(const QString& host)
{
    const auto it = hosts().constFind(host);
    if (it == hosts().constEnd())
        return std::nullopt;
    return WebEngineModule::PreviewServe {it->html, [host](const QString& path) { return resolve(host, path); }};
}

} // namespace

QString addHost()
{
    // A preview's web view comes with its host: the engine is loaded here,
    // and its scheme registered, before that view makes any profile.
    WebEngineModule::functions();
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
    static QObject* profile = [] {
        const WebEngineModule::Functions* module = WebEngineModule::functions();
        return module ? module->newPreviewProfile(&serve) : nullptr;
    }();
    return profile;
}

void installOn(QWebEngineProfile* profile)
{
    if (const WebEngineModule::Functions* module = WebEngineModule::functions())
        module->servePreviewOn(profile, &serve);
}

} // namespace LivePreviewPages
