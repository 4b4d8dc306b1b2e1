// Incoming korvane:// links (IncomingLinks.h).
#include "Model/Access/IncomingLinks.h"

#include "Model/Access/AccessState.h"
#include "Model/Access/AssistantHandoffs.h"
#include "Model/Access/LinkSharePrompt.h"
#include "Model/Models/Format.h"
#include "Model/Search/FindState.h"
#include "Model/Search/PaletteState.h"
#include "Model/Slack/SlackState.h"
#include "Model/Window/ShellState.h"
#include "Platform/Desktop/AppLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

namespace {

// The value of the first item named one of `names`, in link order; nothing
// when there is none or it has no value.
std::optional<QString> firstValue(const QList<std::pair<QString, QString>>& items, const QStringList& names)
{
    for (const auto& [name, value] : items) {
        if (!names.contains(name))
            continue;
        if (value.isNull())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// The paths of a list file, one per line, if the file is a plain file of the
// links folder; the file is deleted after reading. Anything else is not read.
QStringList readListFile(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(IncomingLinks::linkListFolder()).canonicalFilePath();
    if (folder.isEmpty() || info.isSymLink() || !info.isFile()
        || QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
        return {};
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QStringList paths;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype b = 0, e = line.size();
        while (b < e && (line[b] == QLatin1Char(' ') || line[b] == QLatin1Char('\t')))
            ++b;
        while (e > b && (line[e - 1] == QLatin1Char(' ') || line[e - 1] == QLatin1Char('\t')))
            --e;
        if (e > b)
            paths << line.mid(b, e - b);
    }
    QFile::remove(info.absoluteFilePath());
    return paths;
}

} // namespace

IncomingLinks::IncomingLinks(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
{
    if (m_services.prompt)
        connect(m_services.prompt, &LinkSharePrompt::confirmed, this, &IncomingLinks::finishLinkShare);
}

QString IncomingLinks::linkListFolder() { return QDir::tempPath() + QStringLiteral("/korvane-links"); }

namespace {

QString tooLongLink()
{
    return QStringLiteral("Link not opened: it is longer than ") + groupedNumber(IncomingLinks::maxLinkLength)
           + QStringLiteral(" characters");
}

} // namespace

void IncomingLinks::handleIncomingLink(const QString& link)
{
    // A forwarded link takes the same way, and the same check, as one given
    // at the first launch; its length is checked before parsing, since any
    // program can hand over a link of any size.
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0 || link.left(colon).compare(QLatin1String("korvane"), Qt::CaseInsensitive) != 0)
        return;
    if (link.size() > maxLinkLength) {
        m_context.flashFailure(tooLongLink());
        return;
    }
    handleIncomingURL(QUrl(link));
}

void IncomingLinks::handleIncomingURL(const QUrl& url)
{
    // Schemes are case-insensitive: "Korvane://" is ours too.
    if (!url.isValid() || url.scheme().compare(QLatin1String("korvane"), Qt::CaseInsensitive) != 0)
        return;
    if (url.toEncoded().size() > maxLinkLength) {
        m_context.flashFailure(tooLongLink());
        return;
    }
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const std::optional<QString> text = firstValue(items, {"q", "query", "text"});
    const QString host = url.host();

    if (host == QLatin1String("ask")) {
        emit activateRequested();
        if (linkActions.ask)
            linkActions.ask(text);
        else if (m_services.ask)
            m_services.ask(text);
        return;
    }
    if (host == QLatin1String("search")) {
        emit activateRequested();
        if (text && text->size() > maxQueryLength()) {
            m_context.flashFailure(QStringLiteral("Search not run: its text is longer than ")
                                   + groupedNumber(maxQueryLength()) + QStringLiteral(" characters"));
        } else if (text && !text->isEmpty()) {
            m_services.find->setSearchText(*text);
            m_services.shell->setMoreMenuOpen(false);
            m_services.shell->setScreen(AppScreen::find);
            // submitSearch records the query and runs the search once, in the
            // current search mode.
            m_services.find->submitSearch();
        } else {
            m_services.palette->setPaletteOpen(true);
            m_services.palette->paletteRefresh();
        }
        return;
    }
    if (host == QLatin1String("slack-callback")) {
        emit activateRequested();
        m_services.slack->resumeSignIn(url);
        return;
    }

    // Any other host: a share with assistants, proposed for confirmation.
    std::optional<QString> provider = firstValue(items, {"provider"});
    QStringList paths;
    if (const std::optional<QString> list = firstValue(items, {"list"}); list && !list->isEmpty())
        paths << readListFile(*list);
    for (const auto& [name, value] : items)
        if (name == QLatin1String("path") && !value.isEmpty())
            paths << value;
    const QString providerKey = provider ? provider->toLower() : QString();
    if (paths.isEmpty()) {
        finishLinkShare({}, providerKey);
        return;
    }
    m_services.prompt->ask(paths, providerKey);
    emit activateRequested();
}

void IncomingLinks::finishLinkShare(const QStringList& paths, const QString& provider)
{
    const qint64 count = linkActions.nominate ? linkActions.nominate(paths) : m_services.access->nominatePaths(paths);
    // The AI access screen, open or about to open, lists what was just shared.
    if (!linkActions.nominate)
        m_services.access->refreshSharedGroups();
    emit activateRequested();
    m_services.shell->go(FlowStep::connect);
    QString line = QStringLiteral("Added ") + groupedNumber(count) + QStringLiteral(" file");
    if (count != 1)
        line += QLatin1Char('s');
    line += QStringLiteral(" to the MCP allow list");
    const auto show = [this](const QString& text) {
        m_services.shell->setFinderToast(text);
        m_services.shell->clearToastSoon();
    };
    if (provider.isEmpty()) {
        show(line);
        return;
    }
    // A link opens the provider's web application only: it never starts the
    // bridge, keeps a switch or puts the bridge's token anywhere. The line
    // says what happened once the browser has answered, so a failed opening
    // is said and the user knows to open the page.
    const std::optional<QUrl> web = AssistantHandoffs::providerWebApp(provider);
    if (!web) {
        show(line + QStringLiteral(" · nothing opened: Korvane doesn't know an assistant called ") + QChar(0x201C)
             + provider + QChar(0x201D));
        return;
    }
    const QString name = providerName(provider);
    const QString host = web->host();
    auto told = [show, line, name, host](bool opened) {
        show(opened ? line + QStringLiteral(" · opened ") + name
                    : line + QStringLiteral(" · couldn't open ") + name
                          + QStringLiteral(" (no web browser answered) — open ") + host + QStringLiteral(" yourself"));
    };
    if (linkActions.openProviderApp)
        linkActions.openProviderApp(provider, std::move(told));
    else
        AppLauncher::openWebAddress(*web, this, std::move(told));
}
