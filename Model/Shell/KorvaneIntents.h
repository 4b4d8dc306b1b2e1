// The system shortcuts "Ask Korvane" and "Search Korvane": the desktop
// entry's actions open korvane://ask and korvane://search, and
// `Korvane --ask TEXT` / `Korvane --search TEXT` open the same links with the
// text in `q`. The running instance routes them (AppState::handleIncomingURL).
// Also installs the desktop entry that registers the korvane: scheme.
#pragma once

#include <QString>
#include <QStringList>

namespace KorvaneIntents {

// "korvane://" + host + "?q=" + the text, percent-encoded except the
// unreserved characters (letters, digits, - . _ ~), so "&", "=", "?", "+" and
// "#" arrive as part of the text.
QString route(const QString& host, const QString& text);
QString encodeQueryValue(const QString& text);

// The links asked for with --ask TEXT / --search TEXT (or --ask=TEXT), in
// argument order. An option without its text opens the link without one.
QStringList linksFromOptions(const QStringList& arguments);

// Writes `templateText` (resources/korvane.desktop) into
// `applicationsFolder`/korvane.desktop with every Exec line running
// `executable`; leaves an identical entry alone. True when the entry holds.
bool installDesktopEntry(const QString& templateText, const QString& applicationsFolder, const QString& executable);
// The user's applications folder ($XDG_DATA_HOME/applications).
QString applicationsFolder();

} // namespace KorvaneIntents
