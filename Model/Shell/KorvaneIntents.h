// The system shortcuts "Ask Korvane" and "Search Korvane": the desktop
// entry's actions open korvane://ask and korvane://search, and
// `Korvane --ask TEXT` / `Korvane --search TEXT` open the same links with the
// text in `q`. The running instance routes them (IncomingLinks::handleIncomingURL).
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

// The folders the desktop reads entries from besides the user's:
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
QStringList systemDataFolders();
// True when the program in `exeDir` is an install whose own entry
// (<prefix>/share/applications/korvane.desktop, Exec=Korvane) the desktop
// reads and can run: its share folder is one of `dataFolders` and the first
// Korvane on `pathFolders` ($PATH) is its <prefix>/bin/Korvane. Such a copy
// writes no entry of its own: the package's entry, registered by its
// trigger, serves it.
bool installedEntryServes(const QString& exeDir, const QStringList& dataFolders, const QStringList& pathFolders);
QStringList pathFolders(); // $PATH

// Makes the korvane: scheme's handler in `applicationsFolder` known to the
// desktop: when the folder's MIME cache (mimeinfo.cache, which gio reads)
// does not name korvane.desktop for x-scheme-handler/korvane, runs
// update-desktop-database on the folder. True when the cache names it.
bool registerSchemeHandler(const QString& applicationsFolder);
bool cacheNamesHandler(const QString& applicationsFolder);
// For an install served by its own entry: removes the user's korvane.desktop
// in `applicationsFolder` (another copy's, e.g. a build tree's, which would
// take the links ahead of the installed entry) and drops it from that
// folder's MIME cache. True when neither names it any more.
bool removeUserEntry(const QString& applicationsFolder);

} // namespace KorvaneIntents
