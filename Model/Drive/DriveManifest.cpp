/*
 * Converts a drive's recovery record to JSON bytes and back, and keeps it in a file on the drive.
 * Encoding is written out by hand, piece by piece, so key order, spacing and escapes stay fixed;
 * decoding uses Qt's parser and a Reader that gathers failures in one flag. In the store
 * functions, read sorts the outcome into missing, unreadable or loaded, and save relies on that
 * status to move an unreadable file out of the way before it writes. The mutators change only the
 * record in memory, so a caller has to save it afterwards to keep the change.
 */
#include "Model/Drive/DriveManifest.h"

#include "Platform/AtomicFile.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace {

// -- Writing

QByteArray quoted(const QString& text)
{
    // Works on the UTF-8 bytes; those of characters beyond ASCII pass through unescaped.
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += c;
        }
    }
    return out + '"';
}

// Fractions of a second are cut here, and the form written is one that Reader::when accepts.
QByteArray date(const QDateTime& when) { return quoted(when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))); }

// Members are given in sorted key order by the callers.
using Members = QList<QPair<const char*, std::function<QByteArray(int indent)>>>;

// `indent` is the column of the closing brace. Members sit two columns further in, and each writer
// gets that column so a nested list or object can line up. The root at 0 puts its lists at 2,
// their items at 4 and the items' members at 6.
QByteArray object(const Members& members, int indent)
{
    const QByteArray pad(indent + 2, ' ');
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < members.size(); ++i) {
        out += pad + quoted(QString::fromLatin1(members[i].first)) + " : " + members[i].second(indent + 2);
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + QByteArray(indent, ' ') + '}';
}

template <typename T, typename F>
QByteArray array(const QList<T>& items, int indent, F each)
{
    const QByteArray pad(indent + 2, ' ');
    QByteArray out = "[\n";
    // An empty list still takes up lines: "[", an empty line, then the closing bracket at
    // `indent`.
    if (items.isEmpty())
        return out + '\n' + QByteArray(indent, ' ') + ']';
    for (qsizetype i = 0; i < items.size(); ++i) {
        out += pad + each(items[i], indent + 2);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + QByteArray(indent, ' ') + ']';
}

QByteArray number(qint64 n) { return QByteArray::number(n); }

// -- Reading: strict, every key required, no nulls.

struct Reader {
    // Goes from true to false and never back. The getters return a default on bad input rather
    // than stop, so decode can read straight through and check the flag once.
    bool ok = true;

    QJsonValue need(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            ok = false;
        return v;
    }
    QString text(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = need(o, key);
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    qint64 integer(const QJsonObject& o, const char* key)
    {
        const QJsonValue v = need(o, key);
        const double d = v.toDouble();
        // Rejects fractions (1.5 has floor 1) and keeps the value inside the qint64 range, about
        // 9.22e18, because converting a larger double would be undefined.
        if (!v.isDouble() || std::floor(d) != d || std::abs(d) > 9.2e18)
            ok = false;
        // The flag is shared, so a failure of an earlier key also gives 0 here; the record is
        // refused then anyway.
        return ok ? qint64(d) : 0;
    }
    QDateTime when(const QJsonObject& o, const char* key)
    {
        // Qt's ISO parser takes more forms than the record allows, so the pattern first demands
        // whole seconds and a zone. "2024-05-01T10:00:00+02:00" passes and becomes 08:00:00 UTC;
        // month 13 passes the pattern but gives an invalid date and fails below.
        static const QRegularExpression form(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
        const QString s = text(o, key);
        QDateTime d;
        if (form.match(s).hasMatch())
            d = QDateTime::fromString(s, Qt::ISODate);
        if (!d.isValid())
            ok = false;
        return d.toUTC();
    }
    QJsonArray list(const QJsonObject& o, const char* key)
    {
        // Anything but an array gives an empty one, so the loops in decode simply run zero times.
        const QJsonValue v = need(o, key);
        if (!v.isArray())
            ok = false;
        return v.toArray();
    }
    QJsonObject obj(const QJsonValue& v)
    {
        if (!v.isObject())
            ok = false;
        return v.toObject();
    }
};

} // namespace

// These words are the stored form, and decode compares against the same three; a changed or added
// state needs both places.
QString DriveManifest::stateName(State state)
{
    switch (state) {
    case State::clean:
        return QStringLiteral("clean");
    case State::reorganized:
        return QStringLiteral("reorganized");
    case State::glacierized:
        return QStringLiteral("glacierized");
    }
    // Reached only by a value outside the enumerators; decode would refuse the empty text it
    // gives.
    return {};
}

DriveManifest DriveManifest::fresh(const QString& driveRoot, const QDateTime& now)
{
    DriveManifest m;
    // cleanPath drops a trailing slash, which would otherwise leave the file name empty:
    // "/mnt/Disk/" gives "Disk".
    m.driveName = QFileInfo(QDir::cleanPath(driveRoot)).fileName();
    // Whole seconds: the file keeps no fractions.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    m.createdAt = t;
    m.updatedAt = t;
    return m;
}

void DriveManifest::clearReorg(const QDateTime& now)
{
    reorg.clear();
    if (state == State::reorganized)
        state = State::clean;
    updatedAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

void DriveManifest::removeEntry(const QString& archiveRel, const QString& origRel, const QDateTime& now)
{
    for (qsizetype i = 0; i < archives.size(); ++i) {
        Archive& a = archives[i];
        if (a.archiveRel != archiveRel)
            continue;
        // Takes out all entries with this path, duplicates included.
        a.entries.removeIf([&](const Entry& e) { return e.origRel == origRel; });
        if (a.entries.isEmpty()) {
            // `a` refers into the list and dangles after this; nothing below uses it, and the
            // return ends the loop.
            archives.removeAt(i);
            // With the last archive gone, the state falls back to what the remaining moves say.
            if (archives.isEmpty() && state == State::glacierized)
                state = reorg.isEmpty() ? State::clean : State::reorganized;
        }
        // Stamped once the archive is found, even if no entry matched.
        updatedAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
        return;
    }
}

QByteArray DriveManifest::encode() const
{
    // The inner lambdas capture by reference, which holds because object calls them before it
    // returns.
    const auto entry = [](const Entry& e, int indent) {
        return object({{"entryPath", [&](int) { return quoted(e.entryPath); }},
                       {"origRel", [&](int) { return quoted(e.origRel); }},
                       {"size", [&](int) { return number(e.size); }}},
                      indent);
    };
    const auto archive = [&entry](const Archive& a, int indent) {
        return object({{"archiveRel", [&](int) { return quoted(a.archiveRel); }},
                       {"compBytes", [&](int) { return number(a.compBytes); }},
                       {"entries", [&](int in) { return array(a.entries, in, entry); }},
                       {"label", [&](int) { return quoted(a.label); }},
                       {"origBytes", [&](int) { return number(a.origBytes); }}},
                      indent);
    };
    const auto move = [](const Move& m, int indent) {
        return object({{"fromRel", [&](int) { return quoted(m.fromRel); }},
                       {"size", [&](int) { return number(m.size); }},
                       {"toRel", [&](int) { return quoted(m.toRel); }},
                       {"type", [&](int) { return quoted(m.type); }}},
                      indent);
    };
    // object writes members in the order given, so a new key must be put in its sorted place. A
    // key that decode is also made to require turns records saved before into unreadable ones.
    return object({{"archives", [&](int in) { return array(archives, in, archive); }},
                   {"createdAt", [&](int) { return date(createdAt); }},
                   {"driveName", [&](int) { return quoted(driveName); }},
                   {"reorg", [&](int in) { return array(reorg, in, move); }},
                   {"state", [&](int) { return quoted(stateName(state)); }},
                   {"updatedAt", [&](int) { return date(updatedAt); }},
                   {"version", [&](int) { return number(version); }}},
                  0);
}

std::optional<DriveManifest> DriveManifest::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Reader r;
    const QJsonObject root = doc.object();
    DriveManifest m;
    m.version = int(r.integer(root, "version"));
    m.driveName = r.text(root, "driveName");
    m.createdAt = r.when(root, "createdAt");
    m.updatedAt = r.when(root, "updatedAt");
    const QString state = r.text(root, "state");
    if (state == QLatin1String("clean"))
        m.state = State::clean;
    else if (state == QLatin1String("reorganized"))
        m.state = State::reorganized;
    else if (state == QLatin1String("glacierized"))
        m.state = State::glacierized;
    else
        r.ok = false;
    for (const QJsonValue& v : r.list(root, "reorg")) {
        const QJsonObject o = r.obj(v);
        // The values follow the field order of Move, not the sorted key order used in encode.
        m.reorg << Move{r.text(o, "fromRel"), r.text(o, "toRel"), r.text(o, "type"), r.integer(o, "size")};
    }
    for (const QJsonValue& v : r.list(root, "archives")) {
        const QJsonObject o = r.obj(v);
        Archive a;
        a.archiveRel = r.text(o, "archiveRel");
        a.label = r.text(o, "label");
        a.origBytes = r.integer(o, "origBytes");
        a.compBytes = r.integer(o, "compBytes");
        for (const QJsonValue& ev : r.list(o, "entries")) {
            const QJsonObject e = r.obj(ev);
            a.entries << Entry{r.text(e, "entryPath"), r.text(e, "origRel"), r.integer(e, "size")};
        }
        m.archives << a;
    }
    // A single bad value anywhere, such as one entry's size, refuses the whole record, so no
    // half-filled manifest gets out.
    if (!r.ok)
        return std::nullopt;
    return m;
}

namespace DriveManifestStore {

QString filePath(const QString& driveRoot)
{
    return QDir::cleanPath(driveRoot) + QStringLiteral("/.korvane/manifest.json");
}

QString relative(const QString& driveRoot, const QString& path)
{
    const QString root = QDir::cleanPath(driveRoot);
    // The closing slash stops a sibling from matching: for root "/mnt/disk", "/mnt/disk2/a" stays
    // whole. Only the root is cleaned, so `path` has to come in the same clean form.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

Loaded read(const QString& driveRoot, const QDateTime& now)
{
    Loaded loaded{DriveManifest::fresh(driveRoot, now), Status::missing};
    QFile file(filePath(driveRoot));
    if (!file.exists())
        return loaded;
    // Set before the attempt, so a failed open and a failed decode both end as unreadable, still
    // with the fresh manifest.
    loaded.status = Status::unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return loaded;
    if (auto m = DriveManifest::decode(file.readAll())) {
        loaded.manifest = *m;
        loaded.status = Status::loaded;
    }
    return loaded;
}

// Drops the status; use read where missing and unreadable must be told apart.
DriveManifest load(const QString& driveRoot, const QDateTime& now) { return read(driveRoot, now).manifest; }

bool save(const DriveManifest& manifest, const QString& driveRoot, QString* error, const QDateTime& now,
          bool overOwnSave)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = filePath(driveRoot);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Reading back costs a full parse, which `overOwnSave` spares a run that saves repeatedly. A
    // file that can't be opened counts as unreadable here too, not just one with bad JSON.
    if (!overOwnSave && QFileInfo::exists(path) && read(driveRoot, now).status == Status::unreadable) {
        const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        int moveError = 0;
        const auto aside = SafeMove::moveToFirstFree(
            path,
            [&](int n) {
                // For n = 1 the name ends in the time, say "-20240501-080000"; for n = 2 a "-2"
                // follows, so two records set aside in the same second get different names.
                return folder + QStringLiteral("/manifest.json.unreadable-") + stamp
                    + (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
            },
            &moveError, 100);
        // Returning before the write leaves the unreadable file in place rather than replaced.
        if (!aside)
            return fail(QStringLiteral("The unreadable recovery record could not be kept aside: %1")
                            .arg(SafeMove::describe(moveError)));
    }
    // A result that tests true carries the reason of a failure; otherwise the record was written.
    if (const auto why = AtomicFile::write(path, manifest.encode()))
        return fail(*why);
    return true;
}

} // namespace DriveManifestStore
