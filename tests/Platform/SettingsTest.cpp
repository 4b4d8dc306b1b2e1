// The typed JSON settings file: reads by type, atomic writes, sharing between
// handles and processes, and a broken or unwritable file.
#include "Platform/Settings.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QJsonObject fileObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

TEST(Settings, LivesInTheConfigFolder)
{
    TempHome home;
    EXPECT_EQ(Settings().filePath(), home.configHome() + "/Korvane/settings.json");
}

// Each reader takes only its own JSON type; everything else is "nothing".
TEST(Settings, TypedReadsTakeOnlyTheirOwnType)
{
    TempHome home;
    ASSERT_TRUE(writeFile(home.configHome() + "/Korvane/settings.json", R"({
        "flag": false, "number": 1.5, "zero": 0, "text": "dark", "numericText": "1.5",
        "list": ["a", "b"], "mixedList": ["a", 2], "dict": {"enabled": true}, "null": null
    })"));
    Settings s;
    struct Case {
        const char* key;
        std::optional<bool> flag;
        double real;
        std::optional<QString> text;
        std::optional<QStringList> list;
        bool dict;
    };
    const Case cases[] = {
        {"flag", false, 0, std::nullopt, std::nullopt, false},
        {"number", std::nullopt, 1.5, std::nullopt, std::nullopt, false},
        {"zero", std::nullopt, 0, std::nullopt, std::nullopt, false},
        {"text", std::nullopt, 0, QString("dark"), std::nullopt, false},
        {"numericText", std::nullopt, 0, QString("1.5"), std::nullopt, false},
        {"list", std::nullopt, 0, std::nullopt, QStringList{"a", "b"}, false},
        {"mixedList", std::nullopt, 0, std::nullopt, std::nullopt, false},
        {"dict", std::nullopt, 0, std::nullopt, std::nullopt, true},
        {"null", std::nullopt, 0, std::nullopt, std::nullopt, false},
        {"absent", std::nullopt, 0, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.flag(c.key), c.flag);
        EXPECT_EQ(s.real(c.key), c.real);
        EXPECT_EQ(s.text(c.key), c.text);
        EXPECT_EQ(s.textList(c.key), c.list);
        EXPECT_EQ(s.dictionary(c.key).has_value(), c.dict);
    }
    EXPECT_TRUE(s.contains("null"));
    EXPECT_FALSE(s.contains("absent"));
    EXPECT_TRUE(s.boolValue("absent", true));
    EXPECT_FALSE(s.boolValue("text", false));
}

TEST(Settings, WritesKeepTheirTypesAndSurviveANewHandle)
{
    TempHome home;
    {
        Settings s;
        EXPECT_TRUE(s.setBool("korvane.onboarded", true));
        EXPECT_TRUE(s.setReal("korvane.browseIconScale", 1.25));
        EXPECT_TRUE(s.setText("korvane.appearance", "dark"));
        EXPECT_TRUE(s.setTextList("korvane.recentSearches", {"tax", "photos"}));
        EXPECT_TRUE(s.setValue("korvane.enrichSchedule", QJsonObject{{"start", 22}}));
        EXPECT_TRUE(s.setBool("gone", true));
        EXPECT_TRUE(s.remove("gone"));
    }
    const QJsonObject onDisk = fileObject(home.configHome() + "/Korvane/settings.json");
    EXPECT_TRUE(onDisk.value("korvane.onboarded").isBool());
    EXPECT_EQ(onDisk.value("korvane.browseIconScale").toDouble(), 1.25);
    EXPECT_TRUE(onDisk.value("korvane.recentSearches").isArray());
    EXPECT_FALSE(onDisk.contains("gone"));

    Settings again(home.configHome() + "/Korvane/../Korvane/settings.json");
    EXPECT_EQ(again.flag("korvane.onboarded"), true);
    EXPECT_EQ(again.text("korvane.appearance"), QString("dark"));
    EXPECT_EQ(again.textList("korvane.recentSearches"), (QStringList{"tax", "photos"}));
    EXPECT_EQ(again.dictionary("korvane.enrichSchedule")->value("start").toInt(), 22);
}

// Another process (a second Korvane, a bundle import) may write the file:
// the next read sees its change, and a write of ours keeps it.
TEST(Settings, SeesChangesMadeByAnotherWriter)
{
    TempHome home;
    Settings s;
    s.setBool("ours", true);
    const QString path = s.filePath();
    QJsonObject other = fileObject(path);
    other.insert("theirs", "x");
    // Written behind the handles' back, as another process would.
    ASSERT_TRUE(writeFile(path, QJsonDocument(other).toJson()));
    EXPECT_EQ(s.text("theirs"), QString("x"));
    s.setBool("second", true);
    EXPECT_EQ(Settings().text("theirs"), QString("x"));
    EXPECT_EQ(fileObject(path).value("theirs").toString(), "x");
}

TEST(Settings, ABrokenFileReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    TempHome home;
    const QString path = home.configHome() + "/Korvane/settings.json";
    ASSERT_TRUE(writeFile(path, "{not json"));
    LogCapture log;
    Settings s;
    EXPECT_FALSE(s.contains("anything"));
    EXPECT_FALSE(s.flag("other").has_value());
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(s.setBool("korvane.onboarded", true));
    EXPECT_EQ(fileObject(path).value("korvane.onboarded"), QJsonValue(true));
    // What the user had is kept beside it, once.
    QFile aside(path + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{not json"));
    EXPECT_EQ(aside.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A second broken file later does not overwrite the first copy.
    ASSERT_TRUE(writeFile(path, "[1, 2]"));
    EXPECT_FALSE(Settings(path).contains("korvane.onboarded"));
    QFile second(path + ".corrupt-2");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("[1, 2]"));
}

TEST(Settings, AFailedWriteIsReportedAndTheValueHoldsForThisProcess)
{
    TempHome home;
    // The settings folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(writeFile(home.configHome() + "/Korvane", "a file"));
    LogCapture log;
    Settings s;
    EXPECT_FALSE(s.setBool("korvane.onboarded", true));
    EXPECT_EQ(s.flag("korvane.onboarded"), true);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("Settings: could not write")) << log.lines().first().toStdString();
}
