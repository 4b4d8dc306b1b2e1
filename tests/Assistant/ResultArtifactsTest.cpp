// Result cards, follow-up buttons and tool traces: the five folder follow-ups,
// the trace cap and its elapsed time, and the records' JSON forms.
#include "Model/Assistant/ResultArtifacts.h"
#include "Model/Assistant/ToolTrace.h"
#include "tests/support/SortedKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Parse errors are not reported here: a malformed literal gives a null document, whose object() is
// empty, so a typo in a test's JSON shows up as missing keys.
QJsonObject parsed(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The two rows cover both row shapes. The first fills path, count and bytes; the second leaves
// path and count empty, so the key lists checked later can tell a written optional from an omitted
// one.
AssistantArtifact sampleFolderCard()
{
    AssistantArtifact card;
    card.kind = AssistantArtifactKind::folderRanking;
    card.title = QStringLiteral("Folders in Projects");
    card.scope = QStringLiteral("/home/ann/Projects");
    card.summary = QStringLiteral("Projects holds 3 folders.");
    card.rows = {
        {QStringLiteral("/home/ann/Projects/site"), QStringLiteral("site"), QStringLiteral("12 files · 4 MB"),
         QStringLiteral("/home/ann/Projects/site"), 12, qint64(4'000'000)},
        {QStringLiteral("bytes"), QStringLiteral("Storage"), QStringLiteral("6 GB"), std::nullopt,
         std::nullopt, qint64(6'000'000'000)},
    };
    // The total is larger than the two rows carried, as on a cut-off card. A decoder that
    // recomputed it from the row count would return 2 and break the round trip.
    card.totalRows = 3;
    card.truncated = true;
    return card;
}

} // namespace

// Compares whole plans, so a follow-up that set any extra field, such as an action or keywords,
// would fail as surely as one with the wrong intent.
TEST(ResultArtifacts, FolderFollowUpsAreFiveFixedPlansOnTheFolder)
{
    struct Expected {
        const char* id;
        const char* label;
        AssistantIntent intent;
        const char* rationale;
    };
    // Order matters: entry i is matched against button i, and entry 0 is the one expected to be
    // the default.
    const Expected expected[] = {
        {"largest-folders", "Largest folders", AssistantIntent::folderBreakdown, "Rank child folders by storage."},
        {"largest-files", "Largest files", AssistantIntent::scopedLargest, "Find the largest files in this folder."},
        {"duplicates", "Duplicates", AssistantIntent::scopedDuplicates, "Find probable duplicates in this folder."},
        {"stale", "Stale files", AssistantIntent::scopedStale, "Find files not used for at least a year."},
        {"types", "Group by type", AssistantIntent::typeBreakdown, "Group this folder by file type."},
    };
    for (const QString& folder : {QStringLiteral("/home/ann/Projects"), QString()}) {
        const QList<AssistantSuggestedAction> followUps = folderAssistantSuggestions(folder);
        ASSERT_EQ(followUps.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Starts from the record's own defaults and sets just four fields; everything else in
            // the follow-up's plan must still hold its default.
            AssistantTurnPlan plan;
            plan.intent = expected[i].intent;
            plan.confidence = 1.0;
            plan.rationale = QString::fromUtf8(expected[i].rationale);
            // The source is an optional, so assigning even an empty path gives it a value. A plan
            // with no source would not compare equal.
            plan.source = folder;
            EXPECT_EQ(followUps[i].id, QString::fromUtf8(expected[i].id));
            EXPECT_EQ(followUps[i].label, QString::fromUtf8(expected[i].label));
            EXPECT_EQ(followUps[i].plan, plan) << expected[i].id;
            EXPECT_EQ(followUps[i].isDefault, i == 0);
        }
    }
    // An empty path is still a folder the plans name.
    EXPECT_EQ(folderAssistantSuggestions(QString()).first().plan.source, QString());
}

// Adds 25 traces to one list and checks the cap while it fills, at the first overflow and at the
// end.
TEST(ToolTrace, RecordingKeepsExactlyTheNewestTwenty)
{
    const QDateTime start(QDate(2025, 3, 15), QTime(10, 0));
    QList<AssistantToolTrace> traces;
    QList<QUuid> ids;
    for (int i = 1; i <= 25; ++i) {
        // The counter goes into both the summary and the elapsed time, so the trace from step 25
        // reads "25 immediate child folders" and lasted 25 ms.
        AssistantToolTraces::record(traces, AssistantIntent::folderListing,
                                    QStringLiteral("%1 immediate child folders").arg(i),
                                    QStringLiteral("/home/ann"), start, start.addMSecs(i));
        // The id is made inside record(), so it can only be collected afterwards, from the end of
        // the list where new traces land.
        ids.append(traces.last().id);
        EXPECT_EQ(traces.size(), std::min(i, 20));
        // The first overflow: the 21st trace pushes out number 1, so number 2 becomes the oldest.
        if (i == 21) {
            EXPECT_EQ(traces.first().resultSummary, QStringLiteral("2 immediate child folders"));
        }
    }
    // 25 recorded less 20 kept means numbers 1 to 5 are gone and 6 is the oldest left.
    EXPECT_EQ(traces.first().resultSummary, QStringLiteral("6 immediate child folders"));
    EXPECT_EQ(traces.last().resultSummary, QStringLiteral("25 immediate child folders"));
    QList<QUuid> kept;
    for (const AssistantToolTrace& trace : traces)
        kept.append(trace.id);
    // Skipping the first five ids leaves the newest twenty. Equality also shows that trimming
    // keeps the survivors' order and does not give them new ids.
    EXPECT_EQ(kept, ids.mid(5));

    const AssistantToolTrace& last = traces.last();
    // The tool is stored as text, and that text is the intent's raw value.
    EXPECT_EQ(last.tool, QStringLiteral("folderListing"));
    EXPECT_EQ(last.scope, QStringLiteral("/home/ann"));
    EXPECT_EQ(last.elapsedMilliseconds, 25);
    EXPECT_FALSE(last.id.isNull());
}

TEST(ToolTrace, ElapsedTimeIsWholeMillisecondsAndNeverNegative)
{
    const QDateTime start(QDate(2025, 3, 15), QTime(10, 0));
    struct Case {
        qint64 offsetMs;
        qint64 expected;
    };
    // 1234 stays 1234, so nothing is rounded to seconds. An end before the start, by 1 ms or by
    // 5000, gives 0.
    const Case cases[] = {{0, 0}, {1, 1}, {1234, 1234}, {3'600'000, 3'600'000}, {-1, 0}, {-5000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AssistantToolTraces::elapsedMilliseconds(start, start.addMSecs(c.offsetMs)), c.expected)
            << c.offsetMs;

    // The same clamp seen through record(): the end is two seconds before the start, yet the
    // stored time is 0 and not -2000.
    QList<AssistantToolTrace> traces;
    AssistantToolTraces::record(traces, AssistantIntent::scopedLargest, QStringLiteral("10 files"),
                                std::nullopt, start, start.addSecs(-2));
    ASSERT_EQ(traces.size(), 1);
    EXPECT_EQ(traces[0].elapsedMilliseconds, 0);
    EXPECT_FALSE(traces[0].scope);
}

TEST(ResultArtifacts, ArtifactJsonRoundTripsAndLeavesOutAbsentKeys)
{
    // The sample never sets an id, so the one written below is whatever the type itself supplies.
    const AssistantArtifact card = sampleFolderCard();
    const QJsonObject json = card.toJson();
    EXPECT_EQ(sortedKeys(json),
              (QStringList{"id", "kind", "rows", "scope", "summary", "title", "totalRows", "truncated"}));
    EXPECT_EQ(json.value("kind").toString(), QStringLiteral("folderRanking"));
    // Upper case and no braces. QUuid's default toString() gives lower case inside braces, so the
    // encoder has to convert it, and dropping that step fails here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(json.value("id").toString())
                    .hasMatch());
    const QJsonArray rows = json.value("rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(sortedKeys(rows[0].toObject()), (QStringList{"bytes", "count", "detail", "id", "path", "title"}));
    // The second row has no path or count, so those keys are left out entirely and not written as
    // null.
    EXPECT_EQ(sortedKeys(rows[1].toObject()), (QStringList{"bytes", "detail", "id", "title"}));
    // Six billion does not fit in 32 bits, so this fails if the size passes through an int on its
    // way to JSON.
    EXPECT_EQ(rows[1].toObject().value("bytes").toInteger(), 6'000'000'000);

    // Goes through real text, so the values must survive being printed and parsed, not just being
    // copied between objects in memory.
    const QByteArray text = QJsonDocument(json).toJson();
    EXPECT_EQ(AssistantArtifact::fromJson(QJsonDocument::fromJson(text).object()), card);

    // Clearing the rows leaves totalRows at 3 and truncated at true. The decoder accepts that, so
    // it does not check the total against the rows present.
    AssistantArtifact unscoped = card;
    unscoped.scope.reset();
    unscoped.rows.clear();
    EXPECT_FALSE(unscoped.toJson().contains("scope"));
    EXPECT_EQ(AssistantArtifact::fromJson(unscoped.toJson()), unscoped);

    AssistantArtifactRow plain;
    plain.id = QStringLiteral("files");
    plain.title = QStringLiteral("Files");
    plain.detail = QStringLiteral("1,204");
    EXPECT_EQ(sortedKeys(plain.toJson()), (QStringList{"detail", "id", "title"}));
    EXPECT_EQ(AssistantArtifactRow::fromJson(plain.toJson()), plain);

    // Every kind, "contentAnswer" among them, reads back as itself.
    for (AssistantArtifactKind kind : allAssistantArtifactKinds) {
        // Each copy keeps the card's id and rows, so the kind is the one thing that differs
        // between passes.
        AssistantArtifact any = card;
        any.kind = kind;
        EXPECT_EQ(AssistantArtifact::fromJson(any.toJson()), any) << rawValue(kind).toStdString();
    }
}

TEST(ResultArtifacts, ArtifactDecodingFailsOnAnyBadOrMissingRequiredKey)
{
    // Holds the required keys and nothing else. The cases below each change one key of a copy, so
    // a rejection can be traced to that key.
    const QJsonObject good = parsed(R"({"id":"6F1C1B0E-2D3A-4E5F-8A9B-0C1D2E3F4A5B","kind":"contentAnswer",
        "title":"Answer","summary":"From your files.","rows":[],"totalRows":0,"truncated":false})");
    const std::optional<AssistantArtifact> decoded = AssistantArtifact::fromJson(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, AssistantArtifactKind::contentAnswer);
    // The JSON has this id in upper case and the check spells it in lower case; QUuid compares
    // values, so letter case does not matter on reading.
    EXPECT_EQ(decoded->id, QUuid::fromString(QStringLiteral("6f1c1b0e-2d3a-4e5f-8a9b-0c1d2e3f4a5b")));
    EXPECT_FALSE(decoded->scope);

    // Scope is the one card key not listed, because a card without it still decodes, as the check
    // above shows.
    for (const char* key : {"id", "kind", "title", "summary", "rows", "totalRows", "truncated"}) {
        QJsonObject missing = good;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(AssistantArtifact::fromJson(missing)) << key;
    }
    struct Bad {
        const char* key;
        QJsonValue value;
    };
    // Values are not coerced: 0 is not false, "3" is not a number, and 2.5 is not cut to 2. An
    // optional key of the wrong type, such as scope 5, fails too, and one bad row rejects the
    // whole card.
    const Bad bad[] = {
        {"kind", QStringLiteral("chart")},
        {"kind", QStringLiteral("ContentAnswer")},
        {"id", QStringLiteral("not-a-uuid")},
        {"title", QJsonValue::Null},
        {"scope", 5},
        {"totalRows", 2.5},
        {"totalRows", QStringLiteral("3")},
        {"totalRows", 3e9}, // beyond int
        {"truncated", 0},
        {"rows", QJsonArray{parsed(R"({"id":"a","title":"A"})")}},                     // row lacks detail
        {"rows", QJsonArray{parsed(R"({"id":"a","title":"A","detail":"","count":1.5})")}},
        {"rows", QJsonArray{parsed(R"({"id":"a","title":"A","detail":"","bytes":"12"})")}},
        {"rows", QJsonArray{QStringLiteral("a row")}},
    };
    for (const Bad& b : bad) {
        QJsonObject changed = good;
        changed.insert(QLatin1String(b.key), b.value);
        EXPECT_FALSE(AssistantArtifact::fromJson(changed))
            << b.key << " = " << QJsonDocument(QJsonArray{b.value}).toJson(QJsonDocument::Compact).toStdString();
    }
    // Optional keys may be null or missing; the nil UUID is a UUID.
    QJsonObject lenient = good;
    lenient.insert("scope", QJsonValue::Null);
    // QUuid::fromString also returns the nil value for text it cannot read, so a nil result alone
    // cannot mean a bad id: "not-a-uuid" must fail while this passes.
    lenient.insert("id", QStringLiteral("00000000-0000-0000-0000-000000000000"));
    // Within a row, a null path reads as absent, a missing bytes key is accepted, and count 3 is
    // kept.
    lenient.insert("rows", QJsonArray{parsed(R"({"id":"a","title":"A","detail":"","path":null,"count":3})")});
    const std::optional<AssistantArtifact> nullable = AssistantArtifact::fromJson(lenient);
    ASSERT_TRUE(nullable);
    EXPECT_TRUE(nullable->id.isNull());
    EXPECT_EQ(nullable->rows.first().count, 3);
    EXPECT_FALSE(nullable->rows.first().path);
}

TEST(ResultArtifacts, SuggestionAndTraceJsonForms)
{
    // Index 3 is the stale-files follow-up, which is not the default, so its isDefault is false.
    const AssistantSuggestedAction followUp = folderAssistantSuggestions(QStringLiteral("/home/ann")).at(3);
    const QJsonObject json = followUp.toJson();
    EXPECT_EQ(sortedKeys(json), (QStringList{"id", "isDefault", "label", "plan"}));
    EXPECT_EQ(json.value("plan").toObject().value("intent").toString(), QStringLiteral("scopedStale"));
    EXPECT_EQ(AssistantSuggestedAction::fromJson(json), followUp);
    QJsonObject badPlan = json;
    // The miscased intent makes the nested plan undecodable, and that failure must reach the
    // action holding it.
    badPlan.insert("plan", parsed(R"({"intent":"ScopedStale"})"));
    EXPECT_FALSE(AssistantSuggestedAction::fromJson(badPlan));
    // A missing flag is an error, not a silent false, although false is this action's real value.
    QJsonObject noDefault = json;
    noDefault.remove("isDefault");
    EXPECT_FALSE(AssistantSuggestedAction::fromJson(noDefault));

    const QDateTime start(QDate(2025, 3, 15), QTime(10, 0));
    QList<AssistantToolTrace> traces;
    // Recorded without a scope, so the key list below has four names and no "scope"; the scoped
    // copy further down covers the other form.
    AssistantToolTraces::record(traces, AssistantIntent::typeBreakdown, QStringLiteral("4 type groups"),
                                std::nullopt, start, start.addMSecs(87));
    const QJsonObject traceJson = traces[0].toJson();
    EXPECT_EQ(sortedKeys(traceJson), (QStringList{"elapsedMilliseconds", "id", "resultSummary", "tool"}));
    EXPECT_EQ(traceJson.value("elapsedMilliseconds").toInteger(), 87);
    EXPECT_EQ(AssistantToolTrace::fromJson(traceJson), traces[0]);
    AssistantToolTrace scoped = traces[0];
    scoped.scope = QStringLiteral("/home/ann");
    EXPECT_EQ(AssistantToolTrace::fromJson(scoped.toJson()), scoped);
    for (const char* key : {"id", "tool", "resultSummary", "elapsedMilliseconds"}) {
        QJsonObject missing = traceJson;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(AssistantToolTrace::fromJson(missing)) << key;
    }
}
