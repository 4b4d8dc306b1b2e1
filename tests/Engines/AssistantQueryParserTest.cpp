// Reading a person's request for files into the structured filter: kinds,
// folders, duplicates, sizes, relative dates and sorts are understood, the
// rest is kept as keywords; and which known place names a request mentions.
#include "Model/AssistantTools/AssistantQueryParser.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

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
