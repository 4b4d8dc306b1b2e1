/*
 * Turns counts, stored page sizes and client records into the wording and choices the AI access
 * screen shows. A tile takes two steps: status picks one case from the client's flags and
 * category, and statusText words it, while actionLabel makes its own test for the button. page and
 * nextLimit start from the same default, so paging goes on from what is already shown.
 */
#include "Model/Access/AccessPresentation.h"

#include "Model/Models/Format.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace AccessPresentation {

bool isWide(double width) { return width >= wideMin; }

QString filesSuffix(qint64 count) { return count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"); }

QString headerTitle(qint64 count)
{
    return QStringLiteral("Your assistant can read ") + groupedNumber(count) + filesSuffix(count);
}

QString statusPill(bool accessOn, qint64 count)
{
    if (!accessOn)
        return QStringLiteral("Access paused");
    return QStringLiteral("Sharing ") + groupedNumber(count) + filesSuffix(count) + QStringLiteral(", read-only");
}

QString filesHeader(qint64 groups, qint64 files)
{
    return groupedNumber(groups) + QStringLiteral(" GROUPS · ") + groupedNumber(files)
        + (files == 1 ? QStringLiteral(" FILE") : QStringLiteral(" FILES"));
}

Page page(int total, std::optional<int> stored)
{
    // With total 200 and nothing stored, limit and shown are 60, remaining is 140 and the text
    // reads "Show 60 more · 140 hidden"; with 180 stored it reads "Show 20 more · 20 hidden". A
    // total of 50 leaves remaining at -10, so moreText stays empty.
    Page p;
    p.limit = stored.value_or(groupPage);
    p.shown = std::clamp(p.limit, 0, std::max(total, 0));
    p.remaining = total - p.limit;
    if (p.remaining > 0)
        p.moreText = QStringLiteral("Show ") + groupedNumber(std::min(p.remaining, groupPage)) + QStringLiteral(" more · ")
            + groupedNumber(p.remaining) + QStringLiteral(" hidden");
    return p;
}

// The total is not known here, so the result is not capped: a block of 70 goes from 60 to 120, and
// page then clamps shown to 70.
int nextLimit(std::optional<int> stored) { return stored.value_or(groupPage) + groupPage; }

QString linkedHeader(const QList<LocalClient>& clients)
{
    int total = 0;
    int linked = 0;
    for (const LocalClient& c : clients) {
        if (c.category != LocalClient::Category::client)
            continue;
        ++total;
        if (c.connected)
            ++linked;
    }
    return QString::number(linked) + QStringLiteral(" OF ") + QString::number(total) + QStringLiteral(" LINKED");
}

Status status(const LocalClient& c)
{
    // The order decides: a connected agent is linked, and an agent that is installed but not
    // connected still reads as agent, because the installed case takes clients only.
    if (c.connected)
        return Status::linked;
    if (c.installed && c.category == LocalClient::Category::client)
        return Status::installed;
    if (c.category == LocalClient::Category::agent)
        return Status::agent;
    return Status::notInstalled;
}

QString statusText(Status s)
{
    switch (s) {
    case Status::linked:
        return QStringLiteral("Linked");
    case Status::installed:
        return QStringLiteral("Installed");
    case Status::agent:
        return QStringLiteral("Agent");
    case Status::notInstalled:
        break;
    }
    return QStringLiteral("Not installed");
}

QString actionLabel(const LocalClient& c)
{
    if (c.category == LocalClient::Category::agent)
        return QStringLiteral("Copy config");
    return c.connected ? QStringLiteral("Re-link") : QStringLiteral("Connect");
}

QString maskedSecret(const QString& value)
{
    // Counted in characters as a reader sees them, so a combined character is
    // never cut in two.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    int end = 0;
    for (int n = 0; n < 14; ++n) {
        // Gives -1 once the text is used up, which leaves end at the last boundary found.
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = int(next);
    }
    return value.left(end) + QString(4, QChar(0x2026));
}

QString bridgeDetail(qint64 sharedCount)
{
    return QStringLiteral("Bound to 127.0.0.1 · bearer-token auth · ")
           + countText(sharedCount, QStringLiteral("file exposed"), QStringLiteral("files exposed"));
}

QString tunnelCommand(const QString& url) { return QStringLiteral("cloudflared tunnel --url ") + url; }

QString folderOf(const QString& path)
{
    // "/a/b.txt" gives "/a", "/b.txt" gives "/" because cutting at 0 would leave nothing, and
    // "b.txt" gives an empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace AccessPresentation
