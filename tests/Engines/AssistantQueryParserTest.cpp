// Reading a person's request for files into the structured filter: kinds,
// folders, duplicates, sizes, relative dates and sorts are understood, the
// rest is kept as keywords; and which known place names a request mentions.
#include "Model/AssistantTools/AssistantQueryParser.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(AssistantQueryParserTest, UnderstoodWordsBecomeFiltersTheRestKeywords)
{
    const QDateTime now(QDate(2026, 5, 20), QTime(15, 30));
    const QDateTime today(QDate(2026, 5, 20), QTime(0, 0));
    const QString home = QDir::homePath();

    auto f = AssistantQueryParser::parse("Show me large videos from last week in Downloads", now);
    EXPECT_TRUE(f.extensions.contains("mp4"));
    EXPECT_EQ(f.sourcePrefix, home + "/Downloads");
    EXPECT_EQ(f.modifiedAfter, now.addDays(-7));
    EXPECT_EQ(f.sort, AssistantSearchSort::largest);
    EXPECT_EQ(f.keywords, "");

    f = AssistantQueryParser::parse("tax receipts over 5 MB", now);
    EXPECT_EQ(f.minBytes, 5'000'000);
    EXPECT_FALSE(f.maxBytes);
    EXPECT_EQ(f.keywords, "tax receipts");

    f = AssistantQueryParser::parse("photos under 1.5 GB", now);
    EXPECT_EQ(f.group, "Images");
    EXPECT_EQ(f.maxBytes, 1'500'000'000);
    EXPECT_EQ(f.keywords, "");

    f = AssistantQueryParser::parse("yesterday's duplicate invoices", now);
    EXPECT_EQ(f.modifiedAfter, today.addDays(-1));
    EXPECT_EQ(f.modifiedBefore, today);
    EXPECT_TRUE(f.probableDuplicatesOnly);
    EXPECT_EQ(f.keywords, "invoices");

    const struct {
        const char* request;
        AssistantSearchSort sort;
    } sorts[] = {
        {"least used spreadsheets", AssistantSearchSort::leastUsed},
        {"oldest contracts", AssistantSearchSort::oldest},
        {"smallest pdf", AssistantSearchSort::smallest},
        {"reports alphabetical", AssistantSearchSort::name},
        {"budget 2024", AssistantSearchSort::newest},
    };
    for (const auto& c : sorts)
        EXPECT_EQ(AssistantQueryParser::parse(c.request, now).sort, c.sort) << c.request;

    EXPECT_EQ(AssistantQueryParser::sortNamed("leastUsed"), AssistantSearchSort::leastUsed);
    EXPECT_FALSE(AssistantQueryParser::sortNamed("leastused"));
}

TEST(AssistantQueryParserTest, PlaceHitsAreTheLongPlaceWordsOfTheText)
{
    const QStringList places{"New York City", "Paris, France", "Oslo", "United Kingdom", "São Paulo"};
    const struct {
        const char* text;
        QStringList hits;
    } cases[] = {
        {"photos from NEW YORK!", {"york"}},        // "new" is too short to count
        {"photos from paris", {"paris"}},
        {"paris and oslo, then paris again", {"oslo", "paris"}}, // sorted, each once
        {"oslo's fjords", {"oslo"}},
        {"city trip to the united kingdom", {}},   // generic words never hit
        {"pictures of são paulo", {"paulo"}},      // "são" is three letters
        {"photos from new jersey", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssistantQueryParser::placeHits(QString::fromUtf8(c.text), places), c.hits) << c.text;
    EXPECT_EQ(AssistantQueryParser::placeHits("photos from paris", {}), QStringList{});
    EXPECT_EQ(AssistantQueryParser::placeHits("pics of york", {"York2024"}), QStringList{"york"});
}

} // namespace
