/*
 * Produces the names, paths and texts that go into a bundle and reads the small ones back. The
 * files root ties the two directions together: stripPrefix() finds it, relativePath() cuts it off
 * each path, and readFilesRoot() returns it on import. Settings leave through settingsSnapshot()
 * and come back through readSettings(), which only establishes that there is a dictionary;
 * checkSettings() then has to judge each value before it is used. The functions keep no state
 * between calls apart from the constant key list.
 */
#include "Model/Bundles/BundleFormat.h"

#include "Model/Bundles/BinaryPlist.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace BundleFormat {

// The stamp goes down to the minute, so two bundles of one kind made within the same minute get
// the same name.
QString stamp(const QDateTime& when) { return when.toString(QStringLiteral("yyyyMMdd-HHmm")); }
QString transferName(const QString& stamp) { return QStringLiteral("Korvane-") + stamp + QStringLiteral(".korvane"); }
QString migrationName(const QString& stamp)
{
    return QStringLiteral("Korvane-Migration-") + stamp + QStringLiteral(".korvane");
}

// For /Users/a/Docs/x.txt and /Users/a/Pics/y.png the parents share Users and a; dropping the last
// gives "/Users", and the files land under a/Docs and a/Pics. Keeping that last shared folder
// below the root gives the placed files a folder of their own.
QString stripPrefix(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    // The parent folder's components: the last component goes, empty or not.
    auto parentParts = [](const QString& path) {
        // A path without a slash has no parent, which empties the shared list and thus the root.
        // Empty components are skipped, so doubled slashes do not disturb the comparison.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QStringList() : path.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    };
    QStringList shared = parentParts(paths.first());
    // The shared list can only shrink, so the loop stops as soon as it is empty.
    for (qsizetype i = 1; i < paths.size() && !shared.isEmpty(); ++i) {
        const QStringList other = parentParts(paths.at(i));
        qsizetype n = 0;
        while (n < shared.size() && n < other.size() && shared.at(n) == other.at(n))
            ++n;
        shared = shared.mid(0, n);
    }
    // With a single shared component nothing would remain once the last is dropped, so this counts
    // as no root.
    if (shared.size() <= 1)
        return {};
    shared.removeLast();
    return QLatin1Char('/') + shared.join(QLatin1Char('/'));
}

QString relativePath(const QString& path, const QString& root)
{
    // The path must lie below the root, as it does for a root from stripPrefix() over the same
    // paths; this is not tested. With "/Users", seven characters go and "/Users/a/x.txt" becomes
    // "a/x.txt".
    if (!root.isEmpty())
        return path.mid(root.size() + 1);
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

// ---- manifest.json -----------------------------------------------------------------

namespace {

// Returns the string quoted, escaped and in UTF-8. Control characters without a short escape
// become a four-digit hexadecimal one, so 0x1F ends in 001f; characters beyond ASCII are written
// as they are.
QByteArray jsonString(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '/': out += QStringLiteral("\\/"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out.toUtf8();
}

QByteArray jsonBool(bool b) { return b ? "true" : "false"; }

} // namespace

// The layout is built by hand, so the key order is simply the order of these lines: a new key has
// to go in at its alphabetical place. File names and other free text must pass through
// jsonString(), or a quote in a name would break the document.
QByteArray manifestJson(const QList<ManifestFile>& files, const ManifestMeta& meta)
{
    QByteArray out = "{\n  \"files\" : [";
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ManifestFile& f = files.at(i);
        // The comma is written before each entry except the first, which leaves none after the
        // last. Without files the list closes at once as "[]".
        out += i == 0 ? "\n" : ",\n";
        out += "    {\n";
        out += "      \"enriched\" : " + jsonBool(f.enriched) + ",\n";
        out += "      \"ext\" : " + jsonString(f.ext) + ",\n";
        out += "      \"name\" : " + jsonString(f.name) + ",\n";
        out += "      \"path\" : " + jsonString(f.path) + ",\n";
        out += "      \"size\" : " + QByteArray::number(f.size) + "\n";
        out += "    }";
    }
    out += files.isEmpty() ? "]" : "\n  ]";
    out += ",\n  \"meta\" : {\n";
    out += "    \"bytes\" : " + QByteArray::number(meta.bytes) + ",\n";
    out += "    \"created\" : " + jsonString(meta.created) + ",\n";
    out += "    \"failed\" : " + QByteArray::number(meta.failed) + ",\n";
    out += "    \"fileCount\" : " + QByteArray::number(meta.fileCount) + ",\n";
    out += "    \"includesEnrichedDB\" : " + jsonBool(meta.includesEnrichedDB) + ",\n";
    out += "    \"scope\" : \"builder\",\n";
    out += "    \"sourceMac\" : " + jsonString(meta.sourceMac) + "\n";
    out += "  }\n}";
    return out;
}

// ---- README.txt --------------------------------------------------------------------

QString transferReadme(const QString& stamp, const QString& host, qint64 copied, qint64 failed,
                       const QString& sizeText, bool includesIndex)
{
    QString files = QStringLiteral("Files: ") + QString::number(copied) + QStringLiteral(" copied");
    // The skipped part appears only when something failed.
    if (failed > 0)
        files += QStringLiteral(" · ") + QString::number(failed) + QStringLiteral(" skipped");
    files += QStringLiteral("  ·  ") + sizeText;
    // The index inside is a slice for these files only: copied over a whole
    // index it would replace it, so the way in is the importer.
    const QStringList lines{
        QStringLiteral("Korvane transfer bundle"),
        QStringLiteral("Created: ") + stamp + QStringLiteral("  ·  From: ") + host,
        files,
        QStringLiteral("Enriched index: ")
            + (includesIndex ? QStringLiteral("korvane.sqlite included") : QStringLiteral("not included")),
        QString(),
        QStringLiteral("• files/   — your files, original folder structure preserved"),
        QStringLiteral("• korvane.sqlite — the enriched metadata index (summaries, tags, embeddings)"),
        QStringLiteral("• manifest.json — machine-readable contents"),
        QString(),
        QStringLiteral("To use on another computer: open Korvane there and import it with"),
        QStringLiteral("Package & transfer → Import. Never copy korvane.sqlite over Korvane's own index."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString migrationReadme(const QString& stamp, const QString& host)
{
    const QStringList lines{
        QStringLiteral("Korvane MIGRATION bundle  ·  Created ") + stamp + QStringLiteral("  ·  From ") + host,
        QString(),
        QStringLiteral("Carries the enriched index + your Korvane settings (roots, custom type-groups,"),
        QStringLiteral("schedule, nominations) — but NOT your files. Use it on a new computer where your files"),
        QStringLiteral("already live at the SAME paths (e.g. after copying or syncing your home folder)."),
        QString(),
        QStringLiteral("On the new computer: open Korvane → Package & transfer → Import → choose this .korvane."),
        QStringLiteral("(No files to place — Korvane restores the index + settings in seconds.)"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString readFilesRoot(const QString& bundleFolder)
{
    QFile f(bundleFolder + QLatin1Char('/') + kFilesRoot);
    // A missing file reads as an empty root, which matches a transfer without a root:
    // buildTransfer() writes no such file then.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB, so an oversized file cannot fill memory, and trims a line end around
    // the path.
    return QString::fromUtf8(f.read(64 * 1024)).trimmed();
}

// ---- settings.plist ----------------------------------------------------------------

const QStringList& settingsKeys()
{
    static const QStringList keys{SettingsKeys::selectedRoots, SettingsKeys::customGroups,
                                  SettingsKeys::backgroundEnrich, SettingsKeys::enrichSchedule,
                                  SettingsKeys::httpEnabled};
    return keys;
}

namespace {

// Converts a stored JSON value, nested ones included, to the types BinaryPlist::write() accepts.
// Null has no counterpart and gives an invalid QVariant; settingsSnapshot() leaves out a setting
// that is null as a whole before it gets here.
QVariant plistValue(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // QJsonValue hands out numbers as doubles, so whole ones are turned back into integers: an
        // hour stored as 9 must arrive as an integer or checkedSchedule() refuses it. The bound
        // lies just below 2^53, up to which a double holds each whole number exactly.
        if (std::floor(d) == d && std::abs(d) < 9.0e15)
            return qint64(d);
        return d;
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : v.toArray())
            list << plistValue(item);
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(it.key(), plistValue(it.value()));
        return map;
    }
    default:
        return {};
    }
}

// Compares the exact type, because toBool() would also convert a number or a text instead of
// refusing it. isInteger() is strict in the same way, so a double never passes for an hour.
bool isBool(const QVariant& v) { return v.typeId() == QMetaType::Bool; }
bool isInteger(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// One bad entry refuses the whole list rather than shortening it. An empty list passes.
std::optional<QJsonArray> checkedRoots(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QJsonArray out;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        const QString path = item.toString();
        // Only absolute paths already in their simplest form pass: "/a/../b", "/a//b" and "/a/"
        // all differ from their cleaned form and are refused.
        if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || path.contains(QChar(0)))
            return std::nullopt;
        out << path;
    }
    return out;
}

// Expects the JSON bytes that settingsSnapshot() stores for the custom groups, not a property list
// array.
std::optional<QJsonArray> checkedGroups(const QVariant& v)
{
    QByteArray data;
    if (v.typeId() == QMetaType::QByteArray)
        data = v.toByteArray();
    else
        return std::nullopt;
    const auto groups = CustomGroup::listFromJson(data);
    if (!groups)
        return std::nullopt;
    // The array is rebuilt from the parsed groups, so what gets stored is CustomGroup's own output
    // and not the bundle's bytes.
    return QJsonDocument::fromJson(CustomGroup::listToJson(*groups)).array();
}

std::optional<QJsonObject> checkedSchedule(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = v.toMap();
    // A missing key yields an invalid QVariant, which fails the type test below, so all four are
    // required. Other keys are ignored, since the result is built from these four alone.
    const QVariant enabled = m.value(QStringLiteral("enabled"));
    const QVariant start = m.value(QStringLiteral("start"));
    const QVariant end = m.value(QStringLiteral("end"));
    const QVariant idle = m.value(QStringLiteral("idle"));
    if (!isBool(enabled) || !isBool(idle) || !isInteger(start) || !isInteger(end))
        return std::nullopt;
    const qint64 s = start.toLongLong();
    const qint64 e = end.toLongLong();
    // Each hour is checked by itself; a start after the end, such as 22 to 6, is accepted.
    if (s < 0 || s > 23 || e < 0 || e > 23)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("enabled"), enabled.toBool()},
                       {QStringLiteral("start"), s},
                       {QStringLiteral("end"), e},
                       {QStringLiteral("idle"), idle.toBool()}};
}

} // namespace

QVariantMap settingsSnapshot(const Settings& settings)
{
    QVariantMap out;
    for (const QString& key : settingsKeys()) {
        const QJsonValue v = settings.object(key);
        if (v.isUndefined() || v.isNull())
            continue;
        // The groups travel as compact JSON bytes, the form checkedGroups() requires. Changing one
        // side means changing the other.
        if (key == SettingsKeys::customGroups && v.isArray())
            out.insert(key, QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        else
            out.insert(key, plistValue(v));
    }
    return out;
}

std::optional<QVariantMap> readSettings(const QString& bundleFolder)
{
    QFile f(bundleFolder + QLatin1Char('/') + kSettings);
    // A settings snapshot is a few hundred bytes; anything huge is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4 * 1024 * 1024)
        return std::nullopt;
    const auto root = BinaryPlist::read(f.readAll());
    // A well-formed list whose root is, say, an array is refused as well; the values inside are
    // left to checkSettings().
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

// Sorts each entry into exactly one place: `values`, `bridge` or `refused`. One bad setting does
// not hold back the others, and a key this code does not know is dropped without being listed as
// refused.
CheckedSettings checkSettings(const QVariantMap& snapshot)
{
    CheckedSettings out;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const QString& key = it.key();
        const QVariant& v = it.value();
        if (key == SettingsKeys::selectedRoots) {
            if (const auto roots = checkedRoots(v))
                out.values.insert(key, *roots);
            else
                out.refused << key;
        } else if (key == SettingsKeys::customGroups) {
            if (const auto groups = checkedGroups(v))
                out.values.insert(key, *groups);
            else
                out.refused << key;
        } else if (key == SettingsKeys::backgroundEnrich) {
            if (isBool(v))
                out.values.insert(key, v.toBool());
            else
                out.refused << key;
        } else if (key == SettingsKeys::enrichSchedule) {
            if (const auto schedule = checkedSchedule(v))
                out.values.insert(key, *schedule);
            else
                out.refused << key;
        } else if (key == SettingsKeys::httpEnabled) {
            // Goes to `bridge` and never into `values`, so writing `values` to the settings cannot
            // switch it on.
            if (isBool(v))
                out.bridge = v.toBool();
            else
                out.refused << key;
        }
    }
    return out;
}

} // namespace BundleFormat
