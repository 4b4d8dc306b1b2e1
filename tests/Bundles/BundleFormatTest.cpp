// The bundle format: the binary property list (round trip, the checked-in
// golden bytes, another reader's view, malformed input), the files root and
// relative paths, manifest.json, the READMEs, and the settings snapshot with
// its type-checked read-back.
#include "Model/Bundles/BinaryPlist.h"
#include "Model/Bundles/BundleFormat.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings of a typical machine, as a snapshot holds them.
QVariantMap sampleSettings()
{
    return QVariantMap{
        {"korvane.selectedRoots", QVariantList{"/home/ann/Documents", "/home/ann/Pictures"}},
        {"korvane.customGroups", QByteArray(R"([{"name":"Scores","colorHex":"#7A5CFF","exts":["mscz","mxl"]}])")},
        {"korvane.backgroundEnrich", true},
        {"korvane.enrichSchedule", QVariantMap{{"enabled", true}, {"start", qint64(1)}, {"end", qint64(5)}, {"idle", false}}},
        {"korvane.httpEnabled", false},
    };
}

QString golden() { return QStringLiteral(KORVANE_SOURCE_DIR "/tests/Bundles/golden/settings.plist"); }

} // namespace

TEST(BinaryPlistTest, RoundTripsEveryKindOfValue)
{
    const QVariantMap value{
        {"ascii", "plain"},
        {"unicode", QString::fromUtf8("Ünïcødé ☃ 𝄞")},
        {"long text", QString(300, QChar('x'))},
        {"ints", QVariantList{qint64(0), qint64(14), qint64(255), qint64(256), qint64(70000), qint64(5000000000LL),
                              qint64(-1), qint64(-5000000000LL)}},
        {"reals", QVariantList{0.5, -2.25, 1e300}},
        {"flags", QVariantList{true, false}},
        {"data", QByteArray("\x00\x01\xff bytes", 9)},
        {"empty", QVariantMap{}},
        {"nested", QVariantMap{{"list", QVariantList{QVariantList{}, QVariantMap{{"k", "v"}}}}}},
        {"many", [] {
             QVariantList l;
             for (int i = 0; i < 300; ++i)
                 l << qint64(i);
             return l;
         }()},
    };
    const auto bytes = BinaryPlist::write(value);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    const auto back = BinaryPlist::read(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, QVariant(value));
    EXPECT_EQ(back->toMap().value("flags").toList().first().typeId(), QMetaType::Bool) << "flags stay flags";
    EXPECT_EQ(back->toMap().value("data").typeId(), QMetaType::QByteArray);

    // Types the format does not carry are refused, not guessed at.
    EXPECT_FALSE(BinaryPlist::write(QVariantMap{{"when", QDateTime::currentDateTime()}}));
}

TEST(BinaryPlistTest, WritesTheGoldenBytesAndAnotherReaderAgrees)
{
    const auto bytes = BinaryPlist::write(sampleSettings());
    ASSERT_TRUE(bytes);
    if (qEnvironmentVariableIsSet("KORVANE_WRITE_GOLDEN")) {
        QFile out(golden());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*bytes);
    }
    EXPECT_EQ(*bytes, readAll(golden())) << "the writer's output changed";
    EXPECT_EQ(BinaryPlist::read(readAll(golden())), QVariant(sampleSettings()));

    // Python's own reader decodes the same file to the same values.
    QProcess py;
    py.start("python3", {"-c", "import plistlib,sys,json;d=plistlib.load(open(sys.argv[1],'rb'));"
                               "d['korvane.customGroups']=d['korvane.customGroups'].decode();"
                               "print(json.dumps(d,sort_keys=True))",
                         golden()});
    if (!py.waitForFinished(20000) || py.exitCode() != 0)
        GTEST_SKIP() << "python3 with plistlib is not available";
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_EQ(o.value("korvane.selectedRoots").toArray().at(1).toString(), "/home/ann/Pictures");
    EXPECT_TRUE(o.value("korvane.backgroundEnrich").toBool());
    EXPECT_EQ(o.value("korvane.enrichSchedule").toObject().value("end").toInt(), 5);
    EXPECT_FALSE(o.value("korvane.httpEnabled").toBool(true));
    EXPECT_TRUE(o.value("korvane.customGroups").toString().contains("Scores"));
}

TEST(BinaryPlistTest, MalformedInputGivesNothing)
{
    const QByteArray good = *BinaryPlist::write(QVariantMap{{"a", QVariantList{qint64(1), "two"}}});
    auto patched = [&](qsizetype at, char byte) {
        QByteArray b = good;
        b[at] = byte;
        return b;
    };
    const qsizetype trailer = good.size() - 32;
    // An array whose only member is itself: a loop a careless reader follows forever.
    QByteArray loop("bplist00", 8);
    loop.append(char(0xa1)).append(char(0)); // object 0: array of [object 0]
    const qsizetype table = loop.size();
    loop.append(char(8));
    loop.append(QByteArray(6, '\0')).append(char(1)).append(char(1));
    for (quint64 v : {quint64(1), quint64(0), quint64(table)})
        for (int i = 7; i >= 0; --i)
            loop.append(char((v >> (8 * i)) & 0xff));

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"another magic", QByteArray("bplist15") + good.mid(8)},
        {"truncated", good.left(good.size() - 5)},
        {"root number past the objects", patched(trailer + 23, char(99))},
        {"offset table past the end", patched(trailer + 31, char(0x7f))},
        {"offset size zero", patched(trailer + 6, char(0))},
        {"self-referencing array", loop},
        {"text instead of a key", patched(8, char(0x5f))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(BinaryPlist::read(c.bytes).has_value()) << c.what;
}

TEST(BundleFormatTest, FilesRootAndRelativePaths)
{
    const struct {
        QStringList paths;
        QString root;
    } cases[] = {
        {{"/Users/ann/Docs/a.txt", "/Users/ann/Docs/sub/b.txt"}, "/Users/ann"},
        {{"/Users/ann/Docs/a.txt"}, "/Users/ann"},
        {{"/Users/ann/x.txt", "/Volumes/Disk/y.txt"}, ""},
        {{"/top/a.txt"}, ""},
        {{}, ""},
        {{"/a/B/c/x", "/a/b/c/y"}, ""}, // compared exactly, case and all
        {{"/home/ann/Cafe\u0301/p/1.jpg", "/home/ann/Cafe\u0301/p/q/2.jpg"}, "/home/ann/Cafe\u0301"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleFormat::stripPrefix(c.paths), c.root) << c.paths.join(", ").toStdString();

    EXPECT_EQ(BundleFormat::relativePath("/Users/ann/Docs/sub/b.txt", "/Users/ann"), "Docs/sub/b.txt");
    EXPECT_EQ(BundleFormat::relativePath("/Volumes/Disk/y.txt", ""), "Volumes/Disk/y.txt");
    EXPECT_EQ(BundleFormat::stamp(QDateTime(QDate(2025, 3, 14), QTime(9, 32, 50))), "20250314-0932");
    EXPECT_EQ(BundleFormat::transferName("20250314-0932"), "Korvane-20250314-0932.korvane");
    EXPECT_EQ(BundleFormat::migrationName("20250314-0932"), "Korvane-Migration-20250314-0932.korvane");
}

TEST(BundleFormatTest, ManifestAndReadmes)
{
    BundleFormat::ManifestMeta meta;
    meta.bytes = 1200;
    meta.created = "20250314-0932";
    meta.failed = 1;
    meta.fileCount = 2;
    meta.includesEnrichedDB = true;
    meta.sourceMac = "ann-laptop";
    const QByteArray json = BundleFormat::manifestJson(
        {{true, "txt", "a.txt", "/Users/ann/Docs/a.txt", 1000}, {false, "", "Makefile", "/Users/ann/Makefile", 200}},
        meta);
    EXPECT_TRUE(json.contains(R"("path" : "\/Users\/ann\/Docs\/a.txt")")) << json.constData();
    EXPECT_LT(json.indexOf("\"files\""), json.indexOf("\"meta\""));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(o.value("files").toArray().at(0).toObject().value("path").toString(), "/Users/ann/Docs/a.txt");
    EXPECT_EQ(o.value("files").toArray().at(1).toObject().value("ext").toString(), "");
    EXPECT_EQ(o.value("meta").toObject().value("scope").toString(), "builder");
    EXPECT_EQ(o.value("meta").toObject().value("fileCount").toInt(), 2);
    EXPECT_TRUE(o.value("meta").toObject().value("includesEnrichedDB").toBool());
    EXPECT_EQ(QJsonDocument::fromJson(BundleFormat::manifestJson({}, meta)).object().value("files").toArray().size(), 0);

    const QStringList transfer = BundleFormat::transferReadme("20250314-0932", "ann-laptop", 42, 3, "1.2 GB", true)
                                     .split('\n');
    ASSERT_EQ(transfer.size(), 11);
    EXPECT_EQ(transfer[1], "Created: 20250314-0932  ·  From: ann-laptop");
    EXPECT_EQ(transfer[2], "Files: 42 copied · 3 skipped  ·  1.2 GB");
    EXPECT_EQ(transfer[3], "Enriched index: korvane.sqlite included");
    EXPECT_EQ(transfer[5], "• files/   — your files, original folder structure preserved");
    // The way in is the importer: the slice would replace a whole index.
    EXPECT_TRUE(transfer[10].contains("Package & transfer → Import")) << transfer[10].toStdString();
    EXPECT_FALSE(BundleFormat::transferReadme("s", "h", 1, 0, "5 bytes", false).contains("skipped"));
    EXPECT_TRUE(BundleFormat::transferReadme("s", "h", 1, 0, "5 bytes", false).contains("Enriched index: not included"));

    const QStringList migration = BundleFormat::migrationReadme("20250314-0932", "ann-laptop").split('\n');
    ASSERT_EQ(migration.size(), 8);
    EXPECT_EQ(migration[0], "Korvane MIGRATION bundle  ·  Created 20250314-0932  ·  From ann-laptop");
    EXPECT_TRUE(migration[6].contains("Package & transfer → Import"));
}

TEST(BundleFormatTest, SnapshotHoldsOnlyTheFiveSettingsAndNoSecrets)
{
    TempHome home;
    Settings settings(home.configHome() + "/Korvane/settings.json");
    settings.setTextList(SettingsKeys::selectedRoots, {"/home/ann/Documents"});
    settings.setValue(SettingsKeys::customGroups,
                      QJsonArray{QJsonObject{{"name", "Scores"}, {"colorHex", "7A5CFF"}, {"exts", QJsonArray{"mscz"}}}});
    settings.setBool(SettingsKeys::httpEnabled, true);
    settings.setValue(SettingsKeys::enrichSchedule, QJsonObject{{"enabled", true}, {"start", 1}, {"end", 5}, {"idle", true}});
    settings.setText(SettingsKeys::cloudLLMBaseURL, "http://127.0.0.1:9/v1");
    settings.setText(SettingsKeys::shareGroups, "[]");

    const QVariantMap snap = BundleFormat::settingsSnapshot(settings);
    EXPECT_EQ(snap.keys(), QStringList({"korvane.customGroups", "korvane.enrichSchedule", "korvane.httpEnabled",
                                        "korvane.selectedRoots"}));
    EXPECT_EQ(snap.value("korvane.customGroups").typeId(), QMetaType::QByteArray) << "the groups travel as JSON data";
    EXPECT_EQ(snap.value("korvane.enrichSchedule").toMap().value("start").typeId(), QMetaType::LongLong);
    EXPECT_TRUE(BundleFormat::settingsSnapshot(Settings(home.root() + "/none.json")).isEmpty());
}

TEST(BundleFormatTest, ImportedSettingsAreTypeChecked)
{
    const BundleFormat::CheckedSettings good = BundleFormat::checkSettings(sampleSettings());
    EXPECT_TRUE(good.refused.isEmpty());
    EXPECT_EQ(good.values.value("korvane.selectedRoots").toArray().size(), 2);
    EXPECT_EQ(good.values.value("korvane.customGroups").toArray().at(0).toObject().value("name").toString(), "Scores");
    EXPECT_EQ(good.values.value("korvane.enrichSchedule").toObject().value("start").toInt(), 1);
    EXPECT_FALSE(good.values.contains("korvane.httpEnabled")) << "the bridge switch is decided apart";
    EXPECT_EQ(good.bridge, std::optional<bool>(false));

    const struct {
        const char* key;
        QVariant value;
    } bad[] = {
        {"korvane.selectedRoots", "/home/ann"},
        {"korvane.selectedRoots", QVariantList{"relative/path"}},
        {"korvane.selectedRoots", QVariantList{"/home/ann/../../etc"}},
        {"korvane.selectedRoots", QVariantList{qint64(3)}},
        {"korvane.customGroups", QByteArray("not json")},
        {"korvane.customGroups", QByteArray(R"([{"name":"x"}])")},
        {"korvane.backgroundEnrich", qint64(1)},
        {"korvane.enrichSchedule", QVariantMap{{"enabled", true}, {"start", qint64(25)}, {"end", qint64(5)}, {"idle", true}}},
        {"korvane.enrichSchedule", QVariantMap{{"enabled", "yes"}, {"start", qint64(1)}, {"end", qint64(5)}, {"idle", true}}},
        {"korvane.httpEnabled", "true"},
    };
    for (const auto& c : bad) {
        const BundleFormat::CheckedSettings checked = BundleFormat::checkSettings({{c.key, c.value}});
        EXPECT_TRUE(checked.isEmpty()) << c.key << " " << c.value.toString().toStdString();
        EXPECT_EQ(checked.refused, QStringList({c.key}));
    }
    // Other keys are not even looked at.
    EXPECT_TRUE(BundleFormat::checkSettings({{"korvane.shareGroups", "[]"}, {"korvane.cloudLLM.key", "s"}}).isEmpty());
}
