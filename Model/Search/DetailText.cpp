/*
 * Turns what is known about one file into the finished texts and states of a detail pane, using
 * only the Input it is given. describe makes the choices, calling small formatters that each have
 * an answer for missing or odd values, and returns a View. toMap then flattens that View into
 * string keys and enum names for QML. Within describe the order matters: whether the file is
 * analysed and whether the deep text belongs to it are settled first, since the body, the buttons
 * and the notes depend on them.
 */
#include "Model/Search/DetailText.h"

#include "Model/Models/Format.h"

#include <QLocale>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace DetailText {

namespace {

QString dash() { return QStringLiteral("—"); }

// The shortest decimal text that reads back as the same double.
QString shortest(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QVariantList rowsToList(const QList<Row>& rows)
{
    QVariantList out;
    for (const Row& r : rows)
        out << QVariantMap{{QStringLiteral("label"), r.label}, {QStringLiteral("value"), r.value}};
    return out;
}

} // namespace

// Zero and negative sizes both read "0 B" and never reach the general formatter.
QString sizeText(qint64 bytes) { return bytes < 1 ? QStringLiteral("0 B") : byteSizeText(bytes); }

// Known totals win over the loading flag, so a repeated count does not hide figures already there.
// The dash means that nothing is known and nothing is being counted.
QString folderSizeText(const Input& in)
{
    if (in.folderFacts)
        return sizeText(in.folderFacts->bytes);
    return in.factsLoading ? QStringLiteral("Calculating…") : dash();
}

QString folderCountText(const Input& in)
{
    if (in.folderFacts)
        return groupedNumber(in.folderFacts->fileCount);
    return in.factsLoading ? QStringLiteral("Counting…") : dash();
}

// Leaves out entities the user has also set as tags, in any letter case, so they are not shown
// twice. The limit counts what is kept: with the tag "tax", a limit of 1 and the entities Tax,
// Paris, Rome, the result is Paris.
QStringList visibleEntities(const QStringList& entities, const QStringList& userTags, int limit)
{
    QSet<QString> tags;
    for (const QString& t : userTags)
        tags.insert(t.toLower());
    QStringList out;
    for (const QString& e : entities) {
        if (out.size() >= limit)
            break;
        if (!tags.contains(e.toLower()))
            out << e;
    }
    return out;
}

QString downloadLine(double fraction)
{
    // clamp would let NaN through, and converting that to an integer is undefined, so a non-finite
    // fraction counts as 0. Rounding down turns 0.999 into 99%, which keeps 100% for a finished
    // download.
    const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    return QStringLiteral("Downloading the image AI model… %1%").arg(qint64(std::floor(f * 100)));
}

// Five decimals of a degree of latitude are about one metre.
QString coordinates(double lat, double lon) { return QString::asprintf("%.5f, %.5f", lat, lon); }

// OpenStreetMap's web map stands in for the system maps page: every desktop
// has a browser, none has a maps application we can count on. It marks the
// photo's point (mlat/mlon) and opens at street level there; its address has
// no field for a label, so the place name stays in the pane and out of the link.
QString mapsLink(const ImageMeta& meta)
{
    // A point needs both values; the empty string tells the pane that there is no link.
    if (!meta.lat || !meta.lon)
        return {};
    const QString lat = shortest(*meta.lat);
    const QString lon = shortest(*meta.lon);
    return QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=16/%1/%2").arg(lat, lon);
}

View describe(const Input& in)
{
    View v;
    const ScannedFile& f = in.file;
    v.folder = f.isDir;
    // Ids of zero and below belong to entries outside the index, which therefore get no full set
    // of actions.
    v.indexed = f.id >= 1;
    v.fullActions = v.indexed && !v.folder;

    const QString modified = fileDateText(f.modified);
    if (v.folder) {
        v.facts = {{QStringLiteral("Size"), folderSizeText(in)},
                   {QStringLiteral("Files"), folderCountText(in)},
                   {QStringLiteral("Modified"), modified}};
    } else {
        v.facts = {{QStringLiteral("Size"), sizeText(f.size)},
                   {QStringLiteral("Modified"), modified},
                   {QStringLiteral("Type"), f.ext.isEmpty() ? dash() : f.ext.toUpper()}};
    }

    v.archived = in.archived;
    v.restoreTitle = in.restoring ? QStringLiteral("Restoring…") : QStringLiteral("Restore");
    v.restoreEnabled = !in.restoring;

    v.shared = in.shared;
    v.shareTitle = in.shared ? QStringLiteral("Stop sharing with AI") : QStringLiteral("Share with AI");

    v.analysed = in.hasAnalysis || in.inAnalyzedIds;
    // Running enrichment comes first, so enriching an already analysed file again still shows as
    // in progress.
    v.prep = in.enriching ? Prep::enriching : v.analysed ? Prep::none : Prep::button;
    v.method = in.hasAnalysis ? in.method : QString();

    // A text kept from a dive on another file fails the id comparison and is not shown here.
    v.deepTextHere = in.deepText && in.deepFileID && *in.deepFileID == f.id;
    v.deepText = v.deepTextHere ? *in.deepText : QString();
    // The deep text takes the place of the summary. An analysis with an empty summary, as a row
    // may have, falls through to the note for analysed files.
    if (v.deepTextHere) {
        v.body = Body::none;
    } else if (in.hasAnalysis && !in.summary.isEmpty()) {
        v.body = Body::summary;
        v.bodyText = in.summary;
    } else {
        v.body = Body::note;
        v.bodyText = v.analysed ? noteAnalysed : noteNotAnalysed;
    }

    // A running dive outranks a refusal, and a refusal outranks the button. If the file cannot be
    // dived into and none is running, deep and deepLine keep their defaults.
    if (in.deepDiving) {
        v.deep = Deep::running;
        v.deepLine = in.modelDownloading ? downloadLine(in.downloadFraction) : QStringLiteral("Looking at this file…");
    } else if (in.canDeepDive && in.deepDiveReason) {
        v.deep = Deep::reason;
        v.deepLine = *in.deepDiveReason;
    } else if (in.canDeepDive) {
        v.deep = Deep::button;
    }
    v.deepButton = v.deepTextHere ? QStringLiteral("Re-run deep analysis") : QStringLiteral("Dive deeper with AI");

    v.entities = visibleEntities(in.hasAnalysis ? in.entities : QStringList(), in.userTags);
    v.userTags = in.userTags;

    v.hasPhoto = in.imageMeta.has_value();
    if (const auto& m = in.imageMeta) {
        if (const auto camera = m->cameraLabel())
            v.photo << Row{QStringLiteral("Camera"), *camera};
        if (m->lens)
            v.photo << Row{QStringLiteral("Lens"), *m->lens};
        if (const auto settings = m->settingsLabel())
            v.photo << Row{QStringLiteral("Settings"), *settings};
        if (m->width && m->height)
            v.photo << Row{QStringLiteral("Dimensions"),
                           QString::number(*m->width) + QStringLiteral(" × ") + QString::number(*m->height)};
        if (m->takenAt)
            v.photo << Row{QStringLiteral("Taken"), fileDateText(*m->takenAt)};
        // A latitude alone is enough for the location row. With a place and both values, the place
        // comes first and the coordinates second; without a place, the coordinates move up. If the
        // longitude is missing too, the value is a dash and the link stays empty.
        if (m->lat) {
            v.hasLocation = true;
            const bool place = m->place && !m->place->isEmpty();
            if (place)
                v.locationValue = *m->place;
            else
                v.locationValue = m->lon ? coordinates(*m->lat, *m->lon) : dash();
            if (place && m->lon)
                v.locationSecond = coordinates(*m->lat, *m->lon);
            v.mapsLink = mapsLink(*m);
        }
    }
    return v;
}

QVariantMap toMap(const View& v)
{
    // The enum values index these arrays directly, so the names must stand in the order in which
    // Prep, Body and Deep declare their values. A value added there needs its name here, or the
    // lookup reads the wrong entry or runs past the end.
    static const char* prep[] = {"enriching", "none", "button"};
    static const char* body[] = {"none", "summary", "note"};
    static const char* deep[] = {"running", "reason", "button", "none"};
    return {{QStringLiteral("folder"), v.folder},
            {QStringLiteral("indexed"), v.indexed},
            {QStringLiteral("fullActions"), v.fullActions},
            {QStringLiteral("facts"), rowsToList(v.facts)},
            {QStringLiteral("archived"), v.archived},
            {QStringLiteral("restoreTitle"), v.restoreTitle},
            {QStringLiteral("restoreEnabled"), v.restoreEnabled},
            {QStringLiteral("shared"), v.shared},
            {QStringLiteral("shareTitle"), v.shareTitle},
            {QStringLiteral("analysed"), v.analysed},
            {QStringLiteral("prep"), QString::fromLatin1(prep[int(v.prep)])},
            {QStringLiteral("method"), v.method},
            {QStringLiteral("body"), QString::fromLatin1(body[int(v.body)])},
            {QStringLiteral("bodyText"), v.bodyText},
            {QStringLiteral("deep"), QString::fromLatin1(deep[int(v.deep)])},
            {QStringLiteral("deepLine"), v.deepLine},
            {QStringLiteral("deepButton"), v.deepButton},
            {QStringLiteral("deepTextHere"), v.deepTextHere},
            {QStringLiteral("deepText"), v.deepText},
            {QStringLiteral("entities"), v.entities},
            {QStringLiteral("userTags"), v.userTags},
            {QStringLiteral("photo"), rowsToList(v.photo)},
            {QStringLiteral("hasPhoto"), v.hasPhoto},
            {QStringLiteral("hasLocation"), v.hasLocation},
            {QStringLiteral("locationValue"), v.locationValue},
            {QStringLiteral("locationSecond"), v.locationSecond},
            {QStringLiteral("mapsLink"), v.mapsLink}};
}

} // namespace DetailText
