// The texts and counts the AI access screen and the connector sheet show,
// worked out here so the views only bind: the header and pill wording, the
// column headers, a tool tile's status and button, a shared block's paging,
// the masked bearer token and the wide/narrow choice. Pure functions.
#pragma once

#include "Model/Access/LocalClients.h"

#include <QList>
#include <QString>

#include <optional>

namespace AccessPresentation {

// Files a shared block shows at first, and adds per "Show more".
inline constexpr int groupPage = 60;
// The least width of the screen's area that gets the three-column layout.
inline constexpr double wideMin = 980;

bool isWide(double width);

// " file" for exactly one, else " files".
QString filesSuffix(qint64 count);
// "Your assistant can read 12 files" (the count with digit grouping).
QString headerTitle(qint64 count);
// "Sharing 12 files, read-only" while access is on, else "Access paused".
QString statusPill(bool accessOn, qint64 count);
// "2 GROUPS · 1 FILE": GROUPS stays plural, FILE follows its count.
QString filesHeader(qint64 groups, qint64 files);

// One open block: `stored` is its page size when the user has paged it.
struct Page {
    int limit = groupPage; // files the block may show
    int shown = 0;         // files it shows
    int remaining = 0;     // files hidden (none when zero or less)
    QString moreText;      // the show-more button's text; empty without one
};
Page page(int total, std::optional<int> stored);
// The page size after one click of "Show more".
int nextLimit(std::optional<int> stored);

// "L OF C LINKED", counting entries of the client category only.
QString linkedHeader(const QList<LocalClient>& clients);
// The tile's status, first match: Linked, Installed (clients), Agent,
// Not installed.
enum class Status { linked, installed, agent, notInstalled };
Status status(const LocalClient& client);
QString statusText(Status s);
// The tile's button: "Connect", "Re-link" or, for agents, "Copy config".
QString actionLabel(const LocalClient& client);

// A secret as shown: its first 14 characters, then four "…".
QString maskedSecret(const QString& value);
// The running bridge's detail line; the count in plain digits.
QString bridgeDetail(qint64 sharedCount);
// The tunnel command for the bridge's address.
QString tunnelCommand(const QString& url);

// The folder holding `path` (the path without its last component).
QString folderOf(const QString& path);

} // namespace AccessPresentation
