// Reading plain-language file requests into assistant search filters, at a
// fixed moment (15 March 2025 10:00 local) in fixed time zones.
#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Models/TypeGroups.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/TempHome.h"

#include <QJsonValue>

#include <gtest/gtest.h>

namespace {

using AssistantQueryParser::HomeFolders;
using AssistantQueryParser::Hemisphere;

// In March Sydney is on daylight time, UTC+11, so 10:00 there is still the previous day in UTC. A
// day bound worked out in the wrong zone therefore comes out a day off and fails the cases.
const QTimeZone sydney("Australia/Sydney");
const QTimeZone berlin("Europe/Berlin");
// Handed to the parser as an argument, so folder expectations don't depend on the home of whoever
// runs the tests.
const HomeFolders folders{QStringLiteral("/home/ann/Desktop"), QStringLiteral("/home/ann/Downloads")};

// Without an hour this is midnight, the form calendar bounds take. Bounds counted back from the
// current moment, such as "last month", keep the clock time and pass the hour.
QDateTime zonedAt(const QTimeZone& zone, int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), zone);
}

// Converting to `zone` first makes equal instants print alike even when they are held in different
// zones. A missing bound prints as "-", so it can't be mistaken for a real one. The ISO form has
// whole seconds, so smaller differences don't show.
QString shown(const std::optional<QDateTime>& t, const QTimeZone& zone)
{
    return t ? t->toTimeZone(zone).toString(Qt::ISODate) : QStringLiteral("-");
}

// A missing bound prints as "-", which keeps it apart from a bound of 0 bytes.
QString shown(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("-"); }

// Every field on one line, so a failing case shows exactly which ones differ.
QString describe(const AssistantSearchFilters& f, const QTimeZone& zone)
{
    // The cases are compared through this text alone, so a filter field left out here would go
    // unchecked in every table. The brackets make empty keywords and stray spaces visible.
    return QStringList{
        QStringLiteral("keywords=[%1]").arg(f.keywords),
        QStringLiteral("group=%1").arg(f.group.value_or(QStringLiteral("-"))),
        QStringLiteral("extensions=%1").arg(f.extensions.join(QLatin1Char(','))),
        QStringLiteral("prefix=%1").arg(f.sourcePrefix.value_or(QStringLiteral("-"))),
        QStringLiteral("modified=%1..%2").arg(shown(f.modifiedAfter, zone), shown(f.modifiedBefore, zone)),
        QStringLiteral("accessed=%1..%2").arg(shown(f.accessedAfter, zone), shown(f.accessedBefore, zone)),
        QStringLiteral("taken=%1..%2").arg(shown(f.photoTakenAfter, zone), shown(f.photoTakenBefore, zone)),
        QStringLiteral("places=%1").arg(f.places.join(QLatin1Char(','))),
        QStringLiteral("bytes=%1..%2").arg(shown(f.minBytes), shown(f.maxBytes)),
        QStringLiteral("duplicates=%1").arg(f.probableDuplicatesOnly),
        QStringLiteral("sort=%1").arg(AssistantQueryParser::sortName(f.sort)),
    }.join(QStringLiteral(" | "));
}

// Fields an expectation doesn't name keep their defaults, so each row also checks that the request
// sets nothing else. Designated initializers must follow the order in which the fields are
// declared.
struct Case {
    const char* request;
    AssistantSearchFilters expected;
};

// The check doesn't stop at a mismatch, so one run reports all the failing requests of a table.
void expectCases(const std::vector<Case>& cases, const QDateTime& now, const QTimeZone& zone)
{
    for (const Case& c : cases) {
        // The requests are UTF-8 literals; decoding them as such keeps the "ü" of "Zürich" intact.
        const AssistantSearchFilters got =
            AssistantQueryParser::parse(QString::fromUtf8(c.request), now, zone, folders);
        EXPECT_EQ(describe(got, zone), describe(c.expected, zone)) << "request: " << c.request;
    }
}

// Extension lists are joined in order before they are compared, so the order here counts as well
// as the contents.
const QStringList videoList = {"mp4", "mov", "m4v", "avi", "mkv"};
const QStringList audioList = {"mp3", "m4a", "wav", "aiff", "flac", "aac"};

class QueryParser : public ::testing::Test {
protected:
    PinnedLocale locale;
    // Ten in the morning, not midnight, so that a bound at the start of a day differs from one
    // counted back from the current moment: "yesterday" starts at 00:00, "last week" at 10:00.
    QDateTime now = zonedAt(sydney, 2025, 3, 15, 10);
    QDateTime s(int y, int m, int d, int h = 0) const { return zonedAt(sydney, y, m, d, h); }
};

} // namespace

// The reference readings, in a southern-hemisphere zone where the season
// words mean the southern months.
TEST_F(QueryParser, ReferenceRequests)
{
    // Upper bounds are the first midnight after the span: "yesterday" runs from 14 March to 15
    // March, and the summer of 2023 crosses the new year to 1 March 2024. Sizes are decimal, so
    // 1.5 GB is 1.5 × 1,000,000,000 bytes. Where readings compete, audio beats video, a year beats
    // "last week", and the first of two years counts. Only the plural "downloads" names the
    // folder; "download" stays a keyword. "opened" moves the date to the access time and remains a
    // keyword.
    expectCases({
        {"show me pdfs from yesterday",
         {.group = "PDF", .modifiedAfter = s(2025, 3, 14), .modifiedBefore = s(2025, 3, 15)}},
        {"photos from summer 2023",
         {.keywords = "summer", .group = "Images", .photoTakenAfter = s(2023, 12, 1),
          .photoTakenBefore = s(2024, 3, 1)}},
        {"winter", {.keywords = "winter", .modifiedAfter = s(2025, 6, 1), .modifiedBefore = s(2025, 9, 1)}},
        {"files over 1.5 gb", {.minBytes = 1'500'000'000}},
        {"under 200mb", {.maxBytes = 200'000'000}},
        {"documents i opened last month",
         {.keywords = "opened", .group = "Documents", .accessedAfter = s(2025, 2, 15, 10)}},
        {"old duplicates on my desktop",
         {.keywords = "old", .sourcePrefix = "/home/ann/Desktop", .probableDuplicatesOnly = true}},
        {"download list", {.keywords = "download"}},
        {"downloads", {.sourcePrefix = "/home/ann/Downloads"}},
        {"least recently used", {.keywords = "least recently used", .sort = AssistantSearchSort::leastUsed}},
        {"video with music", {.keywords = "with", .extensions = audioList}},
        {"alphabetical list", {.keywords = "alphabetical", .sort = AssistantSearchSort::name}},
        {"from 1969", {}},
        {"2023-2024", {.modifiedAfter = s(2023, 1, 1), .modifiedBefore = s(2024, 1, 1)}},
        {"files in 2023 from last week", {.modifiedAfter = s(2023, 1, 1), .modifiedBefore = s(2024, 1, 1)}},
        {"", {}},
        {"pdfs from last week over 5 mb", {.group = "PDF", .modifiedAfter = s(2025, 3, 8, 10),
                                           .minBytes = 5'000'000}},
        {"largest files in downloads",
         {.keywords = "largest", .sourcePrefix = "/home/ann/Downloads", .sort = AssistantSearchSort::largest}},
    }, now, sydney);
}

// Type groups are whole words, media kinds, sorts and seasons are substrings.
TEST_F(QueryParser, WordsAndSubstrings)
{
    // A dot ends a word, so "report.pdf" names the PDF group while "PDFCreator" doesn't. Words
    // that set a group or media kind leave the keywords, but sort words stay in them. "pictures"
    // is dropped without choosing the Images group, which is why the waterfall season bounds the
    // modified date and not the date taken.
    expectCases({
        {"PDFCreator notes", {.keywords = "pdfcreator notes"}},
        {"report.pdf", {.keywords = "report", .group = "PDF"}},
        {"spreadsheets and code", {.keywords = "and", .group = "Spreadsheets"}},
        // Two groups named: the first one in the request wins.
        {"pdf documents", {.group = "PDF"}},
        {"documents as pdf", {.keywords = "as", .group = "Documents"}},
        {"videos", {.extensions = videoList}},
        {"audio from the video", {.extensions = audioList}},
        {"biggest clips", {.keywords = "biggest clips", .sort = AssistantSearchSort::largest}},
        {"smallest and oldest", {.keywords = "smallest and oldest", .sort = AssistantSearchSort::smallest}},
        {"oldest", {.keywords = "oldest", .sort = AssistantSearchSort::oldest}},
        {"sort by name", {.keywords = "sort by name", .sort = AssistantSearchSort::name}},
        {"duplicate", {.probableDuplicatesOnly = true}},
        {"my desktop downloads", {.sourcePrefix = "/home/ann/Desktop"}},
        // "fall" inside "waterfall" still reads as the season.
        {"waterfall pictures", {.keywords = "waterfall", .modifiedAfter = s(2025, 3, 1),
                                .modifiedBefore = s(2025, 6, 1)}},
        {"Photos of Zürich", {.keywords = "zürich", .group = "Images"}},
    }, now, sydney);
}

// Covers which date phrase wins and which date the bounds end up on: modified by default, accessed
// with words like "opened", taken with the Images group.
TEST_F(QueryParser, DatesYearsAndMovedBounds)
{
    // Years count from 1970 to 2100 inclusive; 1969 and 2101 set no bound, yet still leave the
    // keywords as plain integers. "today" has no upper bound. A season also beats "today": "autumn
    // today" gives 1 March to 1 June. When a request both names images and says "opened", the date
    // taken wins over the access time.
    expectCases({
        {"today", {.modifiedAfter = s(2025, 3, 15)}},
        {"last year", {.modifiedAfter = s(2024, 3, 15, 10)}},
        {"Files from 1970", {.modifiedAfter = s(1970, 1, 1), .modifiedBefore = s(1971, 1, 1)}},
        {"2100", {.modifiedAfter = s(2100, 1, 1), .modifiedBefore = s(2101, 1, 1)}},
        {"2101", {}},
        // The first qualifying number decides; non-years before it are skipped.
        {"from 1969 or 2101 or 2021 and 2022", {.keywords = "or or and", .modifiedAfter = s(2021, 1, 1),
                                               .modifiedBefore = s(2022, 1, 1)}},
        // Too long for a 64-bit integer: neither a year nor a dropped number.
        {"99999999999999999999 2020", {.keywords = "99999999999999999999", .modifiedAfter = s(2020, 1, 1),
                                       .modifiedBefore = s(2021, 1, 1)}},
        // A season replaces the year range and takes its year.
        {"spring 2020", {.keywords = "spring", .modifiedAfter = s(2020, 9, 1), .modifiedBefore = s(2020, 12, 1)}},
        {"autumn today", {.keywords = "autumn", .modifiedAfter = s(2025, 3, 1), .modifiedBefore = s(2025, 6, 1)}},
        {"images i opened yesterday",
         {.keywords = "opened", .group = "Images", .photoTakenAfter = s(2025, 3, 14),
          .photoTakenBefore = s(2025, 3, 15)}},
        {"files accessed in 2024",
         {.keywords = "accessed", .accessedAfter = s(2024, 1, 1), .accessedBefore = s(2025, 1, 1)}},
        {"photograph", {.keywords = "photograph"}},
    }, now, sydney);
}

// Calendar months and years end early on short months and leap days.
TEST_F(QueryParser, RelativeDatesClampToShorterMonths)
{
    // Each row brings its own current moment, because the shared one, on the 15th, never meets a
    // month that is too short. "last week" is seven days back, so 3 January 2025 gives 27 December
    // 2024. All rows keep the 10:00.
    const struct {
        QDateTime now;
        const char* request;
        QDateTime after;
    } cases[] = {
        {s(2025, 3, 31, 10), "last month", s(2025, 2, 28, 10)},
        {s(2024, 3, 31, 10), "last month", s(2024, 2, 29, 10)},
        {s(2024, 2, 29, 10), "last year", s(2023, 2, 28, 10)},
        {s(2025, 1, 3, 10), "last week", s(2024, 12, 27, 10)},
    };
    for (const auto& c : cases) {
        const AssistantSearchFilters f = AssistantQueryParser::parse(c.request, c.now, sydney, folders);
        // Compared as text, so a missing bound shows as "-" and fails without reading an empty
        // optional.
        EXPECT_EQ(shown(f.modifiedAfter, sydney), shown(c.after, sydney)) << c.request;
        // These phrases only say how far back to go, so the range stays open at its end.
        EXPECT_FALSE(f.modifiedBefore) << c.request;
    }
}

TEST_F(QueryParser, SizesPickOneSide)
{
    // "under" and "smaller" set the upper bound, "over" and "larger" the lower one, and a request
    // gets just one of them: with "smaller than 2 gb and larger than 100 mb" the 100 MB is lost.
    // 2.25MB needs no space and gives 2,250,000 bytes. In the last row the number itself fits 64
    // bits and is dropped like any integer, but times 1,000,000,000 it is about 10^26, beyond the
    // limit of roughly 9.2 × 10^18, so "gb" is left as a keyword.
    expectCases({
        {"under 10 mb", {.maxBytes = 10'000'000}},
        {"clips over 2.25MB", {.keywords = "clips", .minBytes = 2'250'000}},
        // The gigabyte bound replaces a megabyte bound on the same side.
        {"smaller than 2 gb and larger than 100 mb", {.keywords = "smaller and", .maxBytes = 2'000'000'000}},
        {"larger than 100 mb", {.minBytes = 100'000'000}},
        {"over 0.5 gb or 300 mb", {.keywords = "or", .minBytes = 500'000'000}},
        // Units are part of a size only where a size was read.
        {"over mb", {.keywords = "mb"}},
        // Too many bytes for a 64-bit count: no bound at all.
        {"over 99999999999999999 gb", {.keywords = "gb"}},
    }, now, sydney);
}

TEST_F(QueryParser, KeywordsDropStopWordsIntegersAndSingleLetters)
{
    // An underscore separates words, so "invoice_7" becomes "invoice" and a dropped 7, while "q3"
    // is no integer and stays. Repeated words are kept. 2019 leaves the keywords but still sets
    // the year's range; 42 just disappears.
    expectCases({
        {"Find ALL the tax receipts 2019 x 42 on my computer", {.keywords = "tax receipts",
                                                                .modifiedAfter = s(2019, 1, 1),
                                                                .modifiedBefore = s(2020, 1, 1)}},
        {"tax tax, invoice_7 + q3", {.keywords = "tax tax invoice q3"}},
        {"help me organize and clean up my mac", {.keywords = "and up"}},
    }, now, sydney);
}

TEST_F(QueryParser, GroupsAreTheIndexTypeGroups)
{
    // The names are taken from the type groups themselves, so renaming a group there without
    // changing the parser fails here.
    QStringList builtin;
    for (const TypeGroups::Entry& e : TypeGroups::builtinOrder())
        builtin << e.name;
    for (const char* request : {"pdf", "image", "document", "spreadsheet", "code"}) {
        const AssistantSearchFilters f = AssistantQueryParser::parse(request, now, sydney, folders);
        // Must be an ASSERT: the next line dereferences the group.
        ASSERT_TRUE(f.group) << request;
        EXPECT_TRUE(builtin.contains(*f.group)) << request << " gave " << qPrintable(*f.group);
    }
}

// Zones of the southern temperate lands read the season words with southern
// months; every other zone, UTC and an unknown one included, with northern ones.
TEST_F(QueryParser, HemisphereComesFromTheTimeZone)
{
    // An unknown zone name makes an invalid QTimeZone, so the function has to accept one and fall
    // back to northern.
    const struct {
        const char* zone;
        Hemisphere hemisphere;
    } cases[] = {
        {"Australia/Sydney", Hemisphere::southern},     {"Australia/Perth", Hemisphere::southern},
        {"Pacific/Auckland", Hemisphere::southern},     {"America/Argentina/Cordoba", Hemisphere::southern},
        {"America/Sao_Paulo", Hemisphere::southern},    {"Africa/Johannesburg", Hemisphere::southern},
        {"America/Cuiaba", Hemisphere::southern}, // by its country only
        {"Europe/Berlin", Hemisphere::northern},        {"America/New_York", Hemisphere::northern},
        {"Asia/Tokyo", Hemisphere::northern},           {"UTC", Hemisphere::northern},
        {"No/Such_Zone", Hemisphere::northern},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssistantQueryParser::hemisphereOf(QTimeZone(c.zone)), c.hemisphere) << c.zone;
}

TEST_F(QueryParser, NorthernSeasons)
{
    // The same date and hour as the shared moment, but in Berlin, so only the zone differs from
    // the southern cases.
    const QDateTime berlinNow = zonedAt(berlin, 2025, 3, 15, 10);
    const auto b = [](int y, int m, int d) { return zonedAt(berlin, y, m, d); };
    // Here it is winter that crosses the new year, ending on 1 March 2026. Berlin changes its
    // clocks between 1 March and 1 June, so the two spring bounds have different UTC offsets and
    // are midnights only if built from the calendar date.
    expectCases({
        {"photos from summer 2023",
         {.keywords = "summer", .group = "Images", .photoTakenAfter = b(2023, 6, 1), .photoTakenBefore = b(2023, 9, 1)}},
        {"winter", {.keywords = "winter", .modifiedAfter = b(2025, 12, 1), .modifiedBefore = b(2026, 3, 1)}},
        {"fall 2022", {.keywords = "fall", .modifiedAfter = b(2022, 9, 1), .modifiedBefore = b(2022, 12, 1)}},
        {"spring", {.keywords = "spring", .modifiedAfter = b(2025, 3, 1), .modifiedBefore = b(2025, 6, 1)}},
    }, berlinNow, berlin);
}

// Bounds are calendar days of the zone given, whatever zone `now` came in.
TEST_F(QueryParser, DaysFollowTheGivenZone)
{
    // Counting back from the UTC date would make "yesterday" 13 March; the expected day is 14
    // March, as seen from Sydney.
    const QDateTime utcNow = zonedAt(sydney, 2025, 3, 15, 10).toUTC(); // 14 March 23:00 UTC
    const AssistantSearchFilters f = AssistantQueryParser::parse("yesterday", utcNow, sydney, folders);
    EXPECT_EQ(shown(f.modifiedAfter, sydney), shown(s(2025, 3, 14), sydney));
    EXPECT_EQ(shown(f.modifiedBefore, sydney), shown(s(2025, 3, 15), sydney));
}

TEST_F(QueryParser, FolderWordsWithoutTheFolderSetNoScope)
{
    // A default HomeFolders knows neither folder. The words must then give no prefix at all, since
    // an empty one would look like a real scope.
    for (const char* request : {"desktop", "downloads"})
        EXPECT_FALSE(AssistantQueryParser::parse(request, now, sydney, HomeFolders{}).sourcePrefix) << request;
}

TEST(QueryParserHomeFolders, XdgUserDirsWithTheirDefaults)
{
    // Has to exist before the first lookup, so that the folders are resolved inside the temporary
    // home.
    TempHome home;
    HomeFolders found = AssistantQueryParser::systemHomeFolders();
    EXPECT_EQ(found.desktop.value_or(QString()), home.home() + "/Desktop");
    EXPECT_EQ(found.downloads.value_or(QString()), home.home() + "/Downloads");

    // Written after the first lookup, so the second one passes only if the file is read again. By
    // XDG convention a folder set to "$HOME/" is switched off, hence no desktop, where otherwise
    // the whole home would count as one.
    ASSERT_TRUE(writeFile(home.configHome() + "/user-dirs.dirs",
                          "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"));
    found = AssistantQueryParser::systemHomeFolders();
    EXPECT_FALSE(found.desktop);
    EXPECT_EQ(found.downloads.value_or(QString()), home.home() + "/Fetched");
}

TEST(QueryParserSortNames, NamesAreExact)
{
    using namespace AssistantQueryParser;
    // Pins the order as well as the spelling of the names.
    EXPECT_EQ(sortNames(), QStringList({"newest", "oldest", "largest", "smallest", "name", "leastUsed"}));
    for (const QString& name : sortNames()) {
        // Each name goes to its sort and back, both as text and as JSON, so a sort missing from
        // one direction shows up.
        const std::optional<AssistantSearchSort> sort = sortNamed(name);
        ASSERT_TRUE(sort) << qPrintable(name);
        EXPECT_EQ(sortName(*sort), name);
        EXPECT_EQ(sortJson(*sort), QJsonValue(name));
        EXPECT_EQ(sortFromJson(QJsonValue(name)), sort);
    }
    EXPECT_EQ(sortNamed("leastUsed"), AssistantSearchSort::leastUsed);
    // Matching ignores neither case nor spaces, and an empty name is no sort.
    for (const char* name : {"Largest", "leastused", "", " newest"})
        EXPECT_FALSE(sortNamed(QString::fromUtf8(name))) << name;
    // A sort travels as its name; a number is not taken as a position in the enum.
    EXPECT_FALSE(sortFromJson(QJsonValue(2)));
}

