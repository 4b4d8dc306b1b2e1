/*
 * Holds the app's navigation as fixed tables, with small functions that turn state into the
 * wording shown beside them. The third string of each destination is a key that `screens()` also
 * lists, and `screen()` looks such a key up. Screens, overlays and sheets name their QML view
 * without a folder, the form `viewUrl()` takes to find the file in the compiled-in resources. The
 * screen, overlay and sheet tables are built on first use and then shared by reference, while the
 * destinations are made afresh for each call because they depend on its two arguments.
 */
#include "Model/Shell/Navigation.h"

#include "Model/Models/OnDeviceAvailability.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace Navigation {

// Builds the list by value, so a change in either argument shows only after another call. Each key
// used here needs a row in `screens()`, or `screen()` answers null for it; the reverse does not
// hold, as "home", "library" and "settings" are screens without a destination.
std::vector<NavDest> destinations(bool aiCapable, bool hasExternalDrives)
{
    // The closing number groups the rows and never falls from one row to the next: first the 1s,
    // then the 2s. A new row belongs beside the others of its number. The flag before it is false
    // except for "enrich", where it is true when `aiCapable` is false; that row is flagged, not
    // left out.
    std::vector<NavDest> d{
        {QStringLiteral("Sources"), QStringLiteral("externaldrive"), QStringLiteral("locations"), false, 1},
        {QStringLiteral("Find"), QStringLiteral("magnifyingglass"), QStringLiteral("find"), false, 1},
        {QStringLiteral("File Collections"), QStringLiteral("folder.fill"), QStringLiteral("collections"), false, 1},
        {QStringLiteral("Prep for AI"), QStringLiteral("sparkles"), QStringLiteral("enrich"), !aiCapable, 1},
        {QStringLiteral("AI access"), QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("access"),
         false, 1},
        {QStringLiteral("AI Insights"), QStringLiteral("brain.head.profile"), QStringLiteral("insights"), false, 1},
        {QStringLiteral("Studio"), QStringLiteral("paintbrush.pointed"), QStringLiteral("studio"), false, 1},
        {QStringLiteral("Free Disk Space"), QStringLiteral("trash"), QStringLiteral("cleanup"), false, 2},
        {QStringLiteral("Glacier Archive"), QStringLiteral("snowflake"), QStringLiteral("glacier"), false, 2},
        {QStringLiteral("Encrypt"), QStringLiteral("lock.shield"), QStringLiteral("encrypt"), false, 2},
        {QStringLiteral("Cloud Drives"), QStringLiteral("cloud"), QStringLiteral("cloud"), false, 2},
        {QStringLiteral("Package & transfer"), QStringLiteral("shippingbox"), QStringLiteral("package"), false, 2},
    };
    // Appended last, so its 3 follows the 2s and the groups stay in order. Without external drives
    // there is no group 3 at all.
    if (hasExternalDrives)
        d.push_back({QStringLiteral("SSD/HDD Optimize"), QStringLiteral("externaldrive.badge.checkmark"),
                     QStringLiteral("optimize"), false, 3});
    return d;
}

QString availabilityMessage(Availability state)
{
    // Indexed by the enum's numeric value, so this order must match the declaration of
    // `Availability`: value 3, for example, picks "turnedOff". An enumerator added or moved there
    // needs the same change here, since nothing checks the index against the six names.
    static const char* const names[] = {"available", "needsNewerSystem", "deviceNotEligible",
                                        "turnedOff", "modelNotReady", "other"};
    return OnDeviceAvailability::message(QString::fromLatin1(names[int(state)]));
}

// The engine's name is matched exactly, case included, so "Cloud" or an empty string falls through
// to the last sentence, which says that nothing can answer. A new engine needs its own branch here
// or the hint will claim that.
QString askHint(const QString& engine)
{
    static const QString lead = QStringLiteral("Ask questions across your whole library — ");
    if (engine == QLatin1String("cloud"))
        return lead + QStringLiteral("answered by your cloud model");
    if (engine == QLatin1String("claudeCode"))
        return lead + QStringLiteral("answered by Claude Code");
    if (engine == QLatin1String("codex"))
        return lead + QStringLiteral("answered by Codex");
    if (engine == QLatin1String("cursor"))
        return lead + QStringLiteral("answered by Cursor");
    if (engine == QLatin1String("onDevice"))
        return lead + QStringLiteral("answered on-device");
    // Nothing can answer: say what is missing rather than promise an answer.
    return lead + QStringLiteral("nothing can answer yet: it needs the on-device model (Settings), "
                                 "a cloud model or an assistant app");
}

QString refreshHelp(bool autoIndexing, const QDateTime& lastIndexRefresh)
{
    // A refresh under way takes precedence, and the time of the last one is then not mentioned.
    if (autoIndexing)
        return QStringLiteral("Refreshing the index…");
    QString s = QStringLiteral("Refresh the index now (auto daily)");
    // An invalid date adds nothing, so the text ends at "(auto daily)". Otherwise only the time of
    // day is added, in the default locale's short form and without the date: a refresh at 14:05
    // yesterday reads the same as one at 14:05 today.
    if (lastIndexRefresh.isValid())
        s += QStringLiteral(" · last ") + QLocale().toString(lastIndexRefresh.time(), QLocale::ShortFormat);
    return s;
}

// The table is made at the first call and lives until the process ends, which lets `screen()` hand
// out pointers into it. Only "onboard" and "ready" carry false as their last value.
const std::vector<ScreenEntry>& screens()
{
    static const std::vector<ScreenEntry> s{
        {QStringLiteral("onboard"), QStringLiteral("OnboardScreen"), QStringLiteral("Welcome to Korvane"), false},
        {QStringLiteral("ready"), QStringLiteral("ReadyScreen"), QStringLiteral("Ready"), false},
        {QStringLiteral("home"), QStringLiteral("HomeScreen"), QStringLiteral("Home"), true},
        {QStringLiteral("find"), QStringLiteral("FindScreen"), QStringLiteral("Find"), true},
        {QStringLiteral("collections"), QStringLiteral("CollectionsScreen"), QStringLiteral("File Collections"), true},
        {QStringLiteral("enrich"), QStringLiteral("MakeSearchableScreen"), QStringLiteral("Prep for AI"), true},
        {QStringLiteral("access"), QStringLiteral("AIAccessScreen"), QStringLiteral("AI access"), true},
        {QStringLiteral("insights"), QStringLiteral("InsightsScreen"), QStringLiteral("AI Insights"), true},
        {QStringLiteral("studio"), QStringLiteral("StudioScreen"), QStringLiteral("Studio"), true},
        {QStringLiteral("locations"), QStringLiteral("SourcesScreen"), QStringLiteral("Sources"), true},
        {QStringLiteral("library"), QStringLiteral("LibraryScreen"), QStringLiteral("Library health"), true},
        {QStringLiteral("cleanup"), QStringLiteral("CleanupScreen"), QStringLiteral("Free Disk Space"), true},
        {QStringLiteral("glacier"), QStringLiteral("GlacierScreen"), QStringLiteral("Glacier Archive"), true},
        {QStringLiteral("package"), QStringLiteral("PackageScreen"), QStringLiteral("Package & transfer"), true},
        {QStringLiteral("optimize"), QStringLiteral("OptimizeScreen"), QStringLiteral("SSD/HDD Optimize"), true},
        {QStringLiteral("encrypt"), QStringLiteral("EncryptScreen"), QStringLiteral("Encrypt"), true},
        {QStringLiteral("cloud"), QStringLiteral("CloudDrivesScreen"), QStringLiteral("Cloud Drives"), true},
        {QStringLiteral("settings"), QStringLiteral("SettingsScreen"), QStringLiteral("Settings & advanced"), true},
        {QStringLiteral("guide"), QStringLiteral("UserGuideScreen"), QStringLiteral("User guide"), true},
        {QStringLiteral("duplicates"), QStringLiteral("DuplicatesScreen"), QStringLiteral("Find duplicates"), true},
    };
    return s;
}

// Returns the first row with exactly this key, or null for an unknown or empty one, so callers
// must check. The pointer stays valid for the life of the process and is not the caller's to
// delete.
const ScreenEntry* screen(const QString& raw)
{
    // Taken by reference on purpose: the address of a copy would dangle once the loop moved on.
    for (const ScreenEntry& e : screens())
        if (e.screen == raw)
            return &e;
    return nullptr;
}

// Rows with an empty first string have an empty title too. "ArchiveProgress" alone gives a fifth
// value; the others leave that field at its default.
const std::vector<OverlayEntry>& overlays()
{
    static const std::vector<OverlayEntry> o{
        {QStringLiteral("compression.compressSheetOpen"), QStringLiteral("CompressSheet"), QStringLiteral("opacity"), QStringLiteral("Compress")},
        {QStringLiteral("compression.compressing"), QStringLiteral("CompressProgress"), QStringLiteral("none"), QStringLiteral("Compressing")},
        {QStringLiteral("compression.archiveSheetOpen"), QStringLiteral("ArchiveSheet"), QStringLiteral("opacity"), QStringLiteral("Archive folder")},
        {QStringLiteral("compression.archiving"), QStringLiteral("ArchiveProgress"), QStringLiteral("none"), QStringLiteral("Archiving"),
         QStringLiteral("compression.archiveMinimized")},
        {QStringLiteral("enrichment.enrichConfigOpen"), QStringLiteral("EnrichConfigSheet"), QStringLiteral("opacity"), QStringLiteral("Prep for AI")},
        {QString(), QStringLiteral("DeviceImportProgress"), QStringLiteral("none"), QString()},
        {QString(), QStringLiteral("DeviceImportPill"), QStringLiteral("none"), QString()},
        {QStringLiteral("sources.indexPopupOpen"), QStringLiteral("IndexPopup"), QStringLiteral("opacity"), QStringLiteral("Indexing")},
        {QStringLiteral("assistant.chatOpen"), QStringLiteral("ChatView"), QStringLiteral("opacity"), QStringLiteral("Ask Korvane")},
        {QStringLiteral("palette.paletteOpen"), QStringLiteral("SpotlightPalette"), QStringLiteral("opacity"), QStringLiteral("Quick Search")},
        {QStringLiteral("enrichment.enrichFeedOpen"), QStringLiteral("EnrichFeedDrawer"), QStringLiteral("trailing"), QStringLiteral("Just made searchable")},
        {QStringLiteral("shell.showWalkthrough"), QStringLiteral("WalkthroughOverlay"), QStringLiteral("opacity"), QStringLiteral("Walkthrough")},
        {QString(), QStringLiteral("VLMDownloadPill"), QStringLiteral("none"), QString()},
        {QStringLiteral("enrichment.vlmInstallReady"), QStringLiteral("VLMInstallScreen"), QStringLiteral("none"), QStringLiteral("Image descriptions")},
    };
    return o;
}

// Uses the same row type as `overlays()` but is a separate table, so a search of one does not find
// the views of the other.
const std::vector<OverlayEntry>& sheets()
{
    static const std::vector<OverlayEntry> s{
        {QStringLiteral("bundles.packageOpen"), QStringLiteral("PackageSheet"), QStringLiteral("opacity"), QStringLiteral("Package & transfer")},
        {QStringLiteral("bridge.chatGPTGuideOpen"), QStringLiteral("ChatGPTConnectSheet"), QStringLiteral("opacity"), QStringLiteral("Connect ChatGPT")},
        {QStringLiteral("drives.archiveBrowseOpen"), QStringLiteral("ArchiveBrowseSheet"), QStringLiteral("opacity"), QStringLiteral("Browse archive")},
        {QStringLiteral("vault.unlockVaultPath"), QStringLiteral("VaultUnlockSheet"), QStringLiteral("opacity"), QStringLiteral("Unlock vault")},
    };
    return s;
}

// Finds which module folder holds the view, listing the folders again at each call. An empty
// result means either no name or no such file.
QString viewUrl(const QString& view)
{
    if (view.isEmpty())
        return {};
    // Each QML module is a folder of Korvane/; a view's name is unique among them.
    const QString base = QStringLiteral(":/Korvane");
    // Sorted by name, so the outcome is the same on every run even if two modules held the same
    // view: the first folder would win.
    for (const QString& module : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = QStringLiteral("%1/%2/%3.qml").arg(base, module, view);
        // The path already starts with ":/", so putting "qrc" before it makes a full URL:
        // "ListFocusRing" found in Theme gives "qrc:/Korvane/Theme/ListFocusRing.qml".
        if (QFile::exists(file))
            return QStringLiteral("qrc") + file;
    }
    return {};
}

} // namespace Navigation
