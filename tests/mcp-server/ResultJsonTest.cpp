// How tool answers are written: pretty, sorted, "/" escaped, and "null" when a
// value cannot be written.
#include "mcp-server/ResultJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

TEST(ResultJson, WritesSortedPrettyJsonLikeThePlatformWriter)
{
    struct Case {
        QJsonValue value;
        QString text;
    };
    const std::vector<Case> cases = {
        {QJsonObject{{"b", 1}, {"a", QJsonArray{true, QJsonValue::Null}}},
         "{\n  \"a\" : [\n    true,\n    null\n  ],\n  \"b\" : 1\n}"},
        {QJsonObject{{"empty", QJsonObject{}}, {"none", QJsonArray{}}}, "{\n  \"empty\" : {\n\n  },\n  \"none\" : [\n\n  ]\n}"},
        {QJsonArray{"a/b \"q\" \\ \n\t\x01 é"}, "[\n  \"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 é\"\n]"},
        {QJsonArray{qint64(9007199254740993LL), 2.0, 0.1f, -0.5}, "[\n  9007199254740993,\n  2,\n  0.10000000149011612,\n  -0.5\n]"},
        {QJsonArray{std::numeric_limits<double>::quiet_NaN()}, "null"},
        {QJsonObject{{"x", std::numeric_limits<double>::infinity()}}, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultJson::render(c.value), c.text);
}
