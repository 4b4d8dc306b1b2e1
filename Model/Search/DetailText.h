// What the detail pane of one file or folder shows, worked out from the state
// it reads: the facts with their texts, which groups of controls appear, the
// state of the analysis and deep-dive controls with their texts, the entities
// left after the user's own tags, the photo rows and the map link of the
// photo's location. Pure: the pane (DetailDrawer.qml) draws what this returns.
#pragma once

#include "Model/Models/ImageMeta.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace DetailText {

// Everything the pane reads for the file it shows.
struct Input {
    ScannedFile file;
    // Folders: their totals once walked, and whether the walk runs.
    std::optional<AppStateTypes::BrowseDirectoryFacts> folderFacts;
    bool factsLoading = false;
    bool archived = false;
    bool restoring = false;
    bool shared = false;
    // The analysis of the selection (the pane assumes it is this file's).
    bool hasAnalysis = false;
    QString summary;
    QStringList entities;
    QString method;
    bool inAnalyzedIds = false;
    QStringList userTags;
    // The deep dive's text and the row id it belongs to.
    std::optional<QString> deepText;
    std::optional<qint64> deepFileID;
    bool enriching = false;
    bool deepDiving = false;
    // The image model is downloading (or paused), and how far it is (0 to 1).
    bool modelDownloading = false;
    double downloadFraction = 0;
    bool canDeepDive = false;
    std::optional<QString> deepDiveReason;
    std::optional<ImageMeta> imageMeta;
};

enum class Prep { enriching, none, button };
enum class Body { none, summary, note };
enum class Deep { running, reason, button, none };

struct Row {
    QString label;
    QString value;
    friend bool operator==(const Row&, const Row&) = default;
};

struct View {
    bool folder = false;
    bool indexed = false;
    // The second action row, sharing, analysis, tags and photo: an indexed
    // file only. Folders and unindexed files get the one "Copy path" tile.
    bool fullActions = false;
    QList<Row> facts;
    bool archived = false;
    QString restoreTitle;
    bool restoreEnabled = true;
    bool shared = false;
    QString shareTitle;
    bool analysed = false;
    Prep prep = Prep::button;
    QString method;
    Body body = Body::note;
    QString bodyText; // the summary, or the note
    Deep deep = Deep::none;
    QString deepLine;   // the running line, or the reason
    QString deepButton; // "Re-run deep analysis" / "Dive deeper with AI"
    bool deepTextHere = false;
    QString deepText;
    QStringList entities;
    QStringList userTags;
    bool hasPhoto = false; // the photo section: image metadata is present
    QList<Row> photo; // without the location, which is its own row
    bool hasLocation = false;
    QString locationValue;
    QString locationSecond; // the coordinates under a place name, else empty
    QString mapsLink;       // empty: a tap does nothing
};

View describe(const Input& in);

// "0 B" below one byte, else the shared byte text.
QString sizeText(qint64 bytes);
// "Calculating…" / "Counting…" while a folder's totals are walked, else "—".
QString folderSizeText(const Input& in);
QString folderCountText(const Input& in);
// The analysis entities in stored order without those equal (ignoring case)
// to a user tag, at most `limit`.
QStringList visibleEntities(const QStringList& entities, const QStringList& userTags, int limit = 18);
// "Downloading the image AI model… N%" with N the whole percent, cut.
QString downloadLine(double fraction);
// "%.5f, %.5f".
QString coordinates(double lat, double lon);
// The web map at the photo's place; empty without both coordinates.
QString mapsLink(const ImageMeta& meta);

// The view as QML reads it (plain objects and arrays).
QVariantMap toMap(const View& v);

inline const QString noteAnalysed =
    QStringLiteral("Analysed on-device. Tags below; a text summary appears for text-like files.");
inline const QString noteNotAnalysed = QStringLiteral(
    "Not analysed yet. Run Prep for AI (or let it run in the background) to summarise on-device.");

} // namespace DetailText
