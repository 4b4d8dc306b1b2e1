#include "Model/AssistantTools/AssistantQueryParser.h"

#include <QSet>

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace AssistantQueryParser {

namespace {

// Runs of the request split by a character class, walked by code point so
// letters outside the basic plane stay whole.
template <typename Keep>
QStringList runs(const QString& text, Keep keep)
{
    QStringList out;
    QString current;
    for (char32_t c : text.toUcs4()) {
        if (keep(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

QStringList letterWords(const QString& r)
{
    return runs(r, [](char32_t c) { return QChar::isLetter(c); });
}

QStringList digitRuns(const QString& r)
{
    return runs(r, [](char32_t c) { return QChar::isNumber(c); });
}

QStringList tokens(const QString& r)
{
    return runs(r, [](char32_t c) { return QChar::isLetterOrNumber(c); });
}

// A whole signed 64-bit decimal written in ASCII digits; other digit scripts
// and fractions are numbers to the splitter but not integers here.
std::optional<qint64> integer(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool containsAny(const QString& r, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (r.contains(QLatin1String(w)))
            return true;
    return false;
}

std::optional<QDateTime> valid(const QDateTime& t)
{
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

std::optional<QDateTime> startOf(const QDate& day, const QTimeZone& zone)
{
    return day.isValid() ? valid(day.startOfDay(zone)) : std::nullopt;
}

std::optional<QString> groupOf(const QStringList& words)
{
    // Names as the index's built-in type groups spell them.
    static const QList<std::pair<QStringList, QString>> table = {
        {{QStringLiteral("pdf"), QStringLiteral("pdfs")}, QStringLiteral("PDF")},
        {{QStringLiteral("photo"), QStringLiteral("photos"), QStringLiteral("image"), QStringLiteral("images")},
         QStringLiteral("Images")},
        {{QStringLiteral("document"), QStringLiteral("documents")}, QStringLiteral("Documents")},
        {{QStringLiteral("spreadsheet"), QStringLiteral("spreadsheets")}, QStringLiteral("Spreadsheets")},
        {{QStringLiteral("code")}, QStringLiteral("Code")},
    };
    // With words of two groups, the one named first in the request wins.
    for (const QString& word : words)
        for (const auto& [keys, group] : table)
            if (keys.contains(word))
                return group;
    return std::nullopt;
}

std::optional<AssistantSearchSort> sortOf(const QString& r)
{
    if (containsAny(r, {"largest", "biggest"}))
        return AssistantSearchSort::largest;
    if (r.contains(QLatin1String("smallest")))
        return AssistantSearchSort::smallest;
    if (r.contains(QLatin1String("oldest")))
        return AssistantSearchSort::oldest;
    if (containsAny(r, {"least used", "least recently"}))
        return AssistantSearchSort::leastUsed;
    if (containsAny(r, {"sort by name", "alphabet"}))
        return AssistantSearchSort::name;
    return std::nullopt;
}

void applyRelativeDates(const QString& r, const QDateTime& now, const QTimeZone& zone, AssistantSearchFilters& f)
{
    const QDateTime local = now.toTimeZone(zone);
    const QDate day = local.date();
    if (r.contains(QLatin1String("today"))) {
        f.modifiedAfter = startOf(day, zone);
    } else if (r.contains(QLatin1String("yesterday"))) {
        f.modifiedAfter = startOf(day.addDays(-1), zone);
        f.modifiedBefore = startOf(day, zone);
    } else if (r.contains(QLatin1String("last week"))) {
        f.modifiedAfter = valid(local.addDays(-7));
    } else if (r.contains(QLatin1String("last month"))) {
        // Qt clamps to the end of a shorter month: 31 March less a month is 28/29 February.
        f.modifiedAfter = valid(local.addMonths(-1));
    } else if (r.contains(QLatin1String("last year"))) {
        f.modifiedAfter = valid(local.addYears(-1));
    }
}

// The first digit run that is a whole number from 1970 to 2100.
std::optional<int> explicitYear(const QString& r)
{
    for (const QString& run : digitRuns(r)) {
        const std::optional<qint64> n = integer(run);
        if (n && *n >= 1970 && *n <= 2100)
            return int(*n);
    }
    return std::nullopt;
}

struct Season {
    QStringList words;
    int startMonth;
    int endMonth; // the first month after the season
};

// The season words name different months on either side of the equator, so
// the user's time zone decides: southern zones read "summer 2023" as
// December 2023 up to March 2024 and "winter" as June to August; every other
// zone, unknown ones included, gets the northern months, with winter running
// from its December over the year end.
const QList<Season>& seasons(Hemisphere hemisphere)
{
    static const QStringList summer = {QStringLiteral("summer")};
    static const QStringList autumn = {QStringLiteral("autumn"), QStringLiteral("fall")};
    static const QStringList winter = {QStringLiteral("winter")};
    static const QStringList spring = {QStringLiteral("spring")};
    static const QList<Season> southern = {{summer, 12, 3}, {autumn, 3, 6}, {winter, 6, 9}, {spring, 9, 12}};
    static const QList<Season> northern = {{summer, 6, 9}, {autumn, 9, 12}, {winter, 12, 3}, {spring, 3, 6}};
    return hemisphere == Hemisphere::southern ? southern : northern;
}

void applySeason(const QString& r, int year, Hemisphere hemisphere, const QTimeZone& zone, AssistantSearchFilters& f)
{
    for (const Season& season : seasons(hemisphere)) {
        for (const QString& word : season.words) {
            if (!r.contains(word))
                continue;
            f.modifiedAfter = startOf(QDate(year, season.startMonth, 1), zone);
            const int endYear = season.startMonth >= season.endMonth ? year + 1 : year;
            f.modifiedBefore = startOf(QDate(endYear, season.endMonth, 1), zone);
            return;
        }
    }
}

// The first "<number> <unit>" of the request in bytes; none when the number
// does not read or the byte count would not fit.
std::optional<qint64> sizeBound(const QString& r, const QRegularExpression& pattern, double factor)
{
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(r);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = m.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double bytes = std::trunc(number * factor);
    if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(bytes);
}

void applySizes(const QString& r, AssistantSearchFilters& f)
{
    static const QRegularExpression mb(QStringLiteral("([0-9]+(?:\\.[0-9]+)?)\\s*mb"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression gb(QStringLiteral("([0-9]+(?:\\.[0-9]+)?)\\s*gb"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    // One side for every size of the request, whatever else it says.
    std::optional<qint64>& side = containsAny(r, {"under", "smaller"}) ? f.maxBytes : f.minBytes;
    if (const auto bytes = sizeBound(r, mb, 1e6))
        side = bytes;
    if (const auto bytes = sizeBound(r, gb, 1e9))
        side = bytes;
}

const QStringList& stopWords()
{
    static const QStringList words = {
        QStringLiteral("find"), QStringLiteral("show"), QStringLiteral("list"), QStringLiteral("all"),
        QStringLiteral("every"), QStringLiteral("my"), QStringLiteral("the"), QStringLiteral("on"),
        QStringLiteral("in"), QStringLiteral("from"), QStringLiteral("of"), QStringLiteral("me"),
        QStringLiteral("files"), QStringLiteral("file"), QStringLiteral("computer"), QStringLiteral("mac"),
        QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("last"), QStringLiteral("week"),
        QStringLiteral("month"), QStringLiteral("year"), QStringLiteral("larger"), QStringLiteral("than"),
        QStringLiteral("over"), QStringLiteral("under"), QStringLiteral("photos"), QStringLiteral("photo"),
        QStringLiteral("pictures"), QStringLiteral("picture"), QStringLiteral("images"), QStringLiteral("image"),
        QStringLiteral("pdf"), QStringLiteral("pdfs"), QStringLiteral("docs"), QStringLiteral("documents"),
        QStringLiteral("document"), QStringLiteral("spreadsheets"), QStringLiteral("spreadsheet"),
        QStringLiteral("videos"), QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("music"),
        QStringLiteral("code"), QStringLiteral("help"), QStringLiteral("analyze"), QStringLiteral("analyse"),
        QStringLiteral("explore"), QStringLiteral("review"), QStringLiteral("overview"), QStringLiteral("clean"),
        QStringLiteral("cleanup"), QStringLiteral("organize"), QStringLiteral("reorganize"),
        QStringLiteral("desktop"), QStringLiteral("downloads"), QStringLiteral("duplicate"),
        QStringLiteral("duplicates"), QStringLiteral("copies"),
    };
    return words;
}

// A size unit, alone or with the digits after a decimal point ("25mb" of
// "2.25mb"): part of a size the request gave, not a word to find in names.
bool sizeUnit(const QString& token)
{
    static const QRegularExpression unit(QStringLiteral("^[0-9]*[mg]b$"));
    return unit.match(token).hasMatch();
}

// `sized`: the request gave a size bound, so its units are no keywords (else
// "pdfs over 5 mb" would look for "mb" in every name and find nothing).
QString keywordsOf(const QString& r, bool sized)
{
    QStringList kept;
    for (const QString& token : tokens(r)) {
        if (token.toUcs4().size() < 2 || stopWords().contains(token) || integer(token) || (sized && sizeUnit(token)))
            continue;
        kept << token;
    }
    return kept.join(QLatin1Char(' '));
}

// A folder that is missing on disk still scopes the search, so "downloads"
// finds nothing rather than files from everywhere else.
std::optional<QString> homeFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty() || QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace

HomeFolders systemHomeFolders()
{
    return {homeFolder(QStandardPaths::DesktopLocation), homeFolder(QStandardPaths::DownloadLocation)};
}

Hemisphere hemisphereOf(const QTimeZone& zone)
{
    if (!zone.isValid())
        return Hemisphere::northern;
    // Zone names first: they are exact where a country spans the equator or
    // the database knows no country for the zone.
    static const char* const southernZones[] = {
        "Australia/", "Antarctica/", "Pacific/Auckland", "Pacific/Chatham", "NZ", "Pacific/Fiji",
        "Pacific/Tongatapu", "Pacific/Noumea", "Pacific/Efate", "Pacific/Tahiti", "Pacific/Apia",
        "Pacific/Rarotonga", "Pacific/Norfolk", "America/Argentina/", "America/Buenos_Aires", "America/Cordoba",
        "America/Mendoza", "America/Sao_Paulo", "Brazil/East", "America/Santiago", "America/Punta_Arenas",
        "Chile/", "America/Montevideo", "America/Asuncion", "America/La_Paz", "America/Lima",
        "Atlantic/Stanley", "Atlantic/South_Georgia", "Atlantic/St_Helena", "Africa/Johannesburg",
        "Africa/Maseru", "Africa/Mbabane", "Africa/Windhoek", "Africa/Gaborone", "Africa/Harare",
        "Africa/Lusaka", "Africa/Maputo", "Africa/Blantyre", "Africa/Lubumbashi", "Africa/Luanda",
        "Indian/Antananarivo", "Indian/Mauritius", "Indian/Reunion", "Indian/Kerguelen",
    };
    const QString id = QString::fromUtf8(zone.id());
    for (const char* name : southernZones) {
        const QLatin1String prefix(name);
        if (prefix.endsWith(QLatin1Char('/')) ? id.startsWith(prefix) : id == prefix)
            return Hemisphere::southern;
    }
    static const QList<QLocale::Territory> southernTerritories = {
        QLocale::Australia, QLocale::NewZealand, QLocale::Argentina, QLocale::Chile, QLocale::Uruguay,
        QLocale::Paraguay, QLocale::Brazil, QLocale::Bolivia, QLocale::Peru, QLocale::SouthAfrica,
        QLocale::Lesotho, QLocale::Eswatini, QLocale::Namibia, QLocale::Botswana, QLocale::Zimbabwe,
        QLocale::Zambia, QLocale::Mozambique, QLocale::Malawi, QLocale::Angola, QLocale::Madagascar,
        QLocale::Mauritius, QLocale::Reunion, QLocale::Fiji, QLocale::Tonga, QLocale::Samoa,
        QLocale::NewCaledonia, QLocale::FrenchPolynesia, QLocale::Vanuatu, QLocale::CookIslands,
        QLocale::FalklandIslands, QLocale::NorfolkIsland,
    };
    return southernTerritories.contains(zone.territory()) ? Hemisphere::southern : Hemisphere::northern;
}

AssistantSearchFilters parse(const QString& request, const QDateTime& now, const QTimeZone& zone,
                             const HomeFolders& folders)
{
    AssistantSearchFilters f;
    const QString r = request.toLower();

    f.group = groupOf(letterWords(r));

    if (r.contains(QLatin1String("video")))
        f.extensions = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi"),
                        QStringLiteral("mkv")};
    if (containsAny(r, {"audio", "music"}))
        f.extensions = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"), QStringLiteral("aiff"),
                        QStringLiteral("flac"), QStringLiteral("aac")};

    // Only the plural names the folder: "download" alone is usually a verb.
    if (r.contains(QLatin1String("desktop")))
        f.sourcePrefix = folders.desktop;
    else if (r.contains(QLatin1String("downloads")))
        f.sourcePrefix = folders.downloads;

    f.probableDuplicatesOnly = r.contains(QLatin1String("duplicate"));
    f.sort = sortOf(r).value_or(AssistantSearchSort::newest);

    applyRelativeDates(r, now, zone, f);

    const std::optional<int> year = explicitYear(r);
    if (year) {
        f.modifiedAfter = startOf(QDate(*year, 1, 1), zone);
        f.modifiedBefore = f.modifiedAfter ? valid(f.modifiedAfter->addYears(1)) : std::nullopt;
    }
    applySeason(r, year.value_or(now.toTimeZone(zone).date().year()), hemisphereOf(zone), zone, f);

    if (containsAny(r, {"photo", "image"})) {
        f.photoTakenAfter = std::exchange(f.modifiedAfter, std::nullopt);
        f.photoTakenBefore = std::exchange(f.modifiedBefore, std::nullopt);
    }
    if (containsAny(r, {"opened", "accessed", "used"})) {
        f.accessedAfter = std::exchange(f.modifiedAfter, std::nullopt);
        f.accessedBefore = std::exchange(f.modifiedBefore, std::nullopt);
    }

    applySizes(r, f);
    f.keywords = keywordsOf(r, f.minBytes || f.maxBytes);
    return f;
}

AssistantSearchFilters parse(const QString& request, const QDateTime& now)
{
    return parse(request, now, QTimeZone::systemTimeZone(), systemHomeFolders());
}

QStringList sortNames()
{
    return {QStringLiteral("newest"),   QStringLiteral("oldest"), QStringLiteral("largest"),
            QStringLiteral("smallest"), QStringLiteral("name"),   QStringLiteral("leastUsed")};
}

QString sortName(AssistantSearchSort sort)
{
    return sortNames().value(int(sort));
}

std::optional<AssistantSearchSort> sortNamed(const QString& name)
{
    const qsizetype i = sortNames().indexOf(name);
    return i < 0 ? std::nullopt : std::optional<AssistantSearchSort>(AssistantSearchSort(i));
}

QJsonValue sortJson(AssistantSearchSort sort)
{
    return QJsonValue(sortName(sort));
}

std::optional<AssistantSearchSort> sortFromJson(const QJsonValue& json)
{
    return json.isString() ? sortNamed(json.toString()) : std::nullopt;
}

namespace {
// The lower-cased letter runs of 4 or more letters.
QSet<QString> longLetterWords(const QString& text)
{
    QSet<QString> out;
    QString current;
    const auto take = [&] {
        if (current.size() >= 4)
            out.insert(current);
        current.clear();
    };
    for (const QChar c : text.toLower()) {
        if (c.isLetter())
            current.append(c);
        else
            take();
    }
    take();
    return out;
}
} // namespace

QStringList placeHits(const QString& text, const QStringList& places)
{
    const QSet<QString> textWords = longLetterWords(text);
    if (textWords.isEmpty())
        return {};
    // Words many place names carry that would match far too many photos.
    static const QSet<QString> generic = {"united", "states", "city", "centre", "center", "kingdom"};
    QSet<QString> hits;
    for (const QString& place : places)
        for (const QString& w : longLetterWords(place))
            if (textWords.contains(w) && !generic.contains(w))
                hits.insert(w);
    QStringList out(hits.begin(), hits.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace AssistantQueryParser
