// The planned-turn record: its intents and their texts, the action kinds it
// carries, and its JSON form as a planning model writes it.
#include "Model/AssistantTools/AssistantActionKind.h"
#include "Model/Assistant/TurnPlan.h"
#include "tests/support/SortedKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks that the text is well-formed JSON first, so a typo in a literal is not mistaken for the
// decoder turning a plan down. The check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
std::optional<AssistantTurnPlan> decodedPlan(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    // A document that is not an object is passed on as an array value, which lets a test show that
    // fromJson itself refuses it.
    return AssistantTurnPlan::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
}

// Gives all eleven fields a value other than the default, so a field lost in encoding or decoding
// makes the result differ. The full JSON case below spells out the same values and must be kept in
// step.
AssistantTurnPlan fullPlan()
{
    AssistantTurnPlan plan;
    plan.intent = AssistantIntent::planAction;
    plan.confidence = 0.8;
    plan.rationale = QStringLiteral("You want the PDFs zipped.");
    plan.keywords = QStringLiteral("invoice 2024");
    plan.typeGroup = QStringLiteral("PDF");
    plan.source = QStringLiteral("/home/ann/Documents");
    plan.action = AssistantActionKind::passwordZip;
    plan.useCurrentResults = true;
    plan.clarificationQuestion = QStringLiteral("Which folder?");
    plan.missingField = QStringLiteral("folder");
    plan.choices = {QStringLiteral("Documents"), QStringLiteral("Desktop")};
    return plan;
}

} // namespace

// Missing and null are treated alike: both leave the field at its default. Only the intent has no
// default to fall back on, as the failure cases in the next test show.
TEST(TurnPlan, DecodingFillsDefaultsForMissingAndNullFields)
{
    // Only the intent is set; the remaining expected values come from the record's own initial
    // values.
    AssistantTurnPlan defaults;
    defaults.intent = AssistantIntent::searchFiles;

    // The JSON for this one has the whole number 1, which must read as 1.0 and replace the default
    // of 0.5.
    AssistantTurnPlan grounded;
    grounded.intent = AssistantIntent::groundedQuestion;
    grounded.confidence = 1.0;

    struct Case {
        const char* json;
        AssistantTurnPlan expected;
    };
    const Case cases[] = {
        {R"({"intent":"searchFiles"})", defaults},
        {R"({"intent":"searchFiles","confidence":null,"rationale":null,"keywords":null,"typeGroup":null,
             "source":null,"action":null,"useCurrentResults":null,"clarificationQuestion":null,
             "missingField":null,"choices":null})", defaults},
        // Keys the record does not know are ignored; a whole number is a confidence.
        {R"({"intent":"groundedQuestion","confidence":1,"reply":"ignored","tool":{"x":1}})", grounded},
        {R"({"intent":"planAction","confidence":0.8,"rationale":"You want the PDFs zipped.",
             "keywords":"invoice 2024","typeGroup":"PDF","source":"/home/ann/Documents",
             "action":"passwordZip","useCurrentResults":true,"clarificationQuestion":"Which folder?",
             "missingField":"folder","choices":["Documents","Desktop"]})", fullPlan()},
    };
    for (const Case& c : cases) {
        const std::optional<AssistantTurnPlan> plan = decodedPlan(c.json);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(plan) << c.json;
        EXPECT_EQ(*plan, c.expected) << c.json;
    }
    // The cases above compare the decoder with the record's own defaults, so they would still pass
    // if a default changed. These lines pin the actual values.
    EXPECT_EQ(defaults.confidence, 0.5);
    EXPECT_EQ(defaults.rationale, QStringLiteral("I interpreted the request using the selected assistant."));
    EXPECT_FALSE(defaults.keywords || defaults.typeGroup || defaults.source || defaults.action
                 || defaults.clarificationQuestion || defaults.missingField);
    EXPECT_FALSE(defaults.useCurrentResults);
    EXPECT_TRUE(defaults.choices.isEmpty());
}

// One bad field rejects the plan, even when the rest is fine: a confidence of "high" yields no
// plan at all, not a plan with the default 0.5.
TEST(TurnPlan, DecodingFailsAsAWholeOnAnyBadField)
{
    // Null is accepted for the whole choices field but not as an entry inside the list. Likewise 1
    // and "true" do not count as booleans, and names must match in letter case.
    const char* cases[] = {
        R"({})",                                                   // intent missing
        R"({"intent":null})",
        R"({"intent":"SearchFiles"})",                             // miscased
        R"({"intent":"deleteEverything"})",
        R"({"intent":7})",
        R"({"intent":"planAction","action":"delete"})",            // not an action kind
        R"({"intent":"planAction","action":"Zip"})",
        R"({"intent":"searchFiles","keywords":["a","b"]})",        // wrong JSON kinds
        R"({"intent":"searchFiles","confidence":"high"})",
        R"({"intent":"searchFiles","rationale":3})",
        R"({"intent":"searchFiles","useCurrentResults":1})",
        R"({"intent":"searchFiles","useCurrentResults":"true"})",
        R"({"intent":"clarify","choices":"Documents"})",
        R"({"intent":"clarify","choices":["Documents",2]})",
        R"({"intent":"clarify","choices":["Documents",null]})",
        R"({"intent":"searchFiles","source":{"path":"/home"}})",
        R"([{"intent":"searchFiles"}])",                           // not an object
    };
    // decodedPlan also confirms that each text parses, so every refusal here comes from the
    // record's rules and not from broken JSON.
    for (const char* json : cases)
        EXPECT_FALSE(decodedPlan(json)) << json;
}

TEST(TurnPlan, EncodingOmitsAbsentOptionalsAndRoundTrips)
{
    AssistantTurnPlan bare;
    bare.intent = AssistantIntent::folderListing;
    const QJsonObject bareJson = bare.toJson();
    // These five fields are plain values, so they are written even at their defaults; the other
    // six are optional and disappear when unset.
    EXPECT_EQ(sortedKeys(bareJson),
              (QStringList{"choices", "confidence", "intent", "rationale", "useCurrentResults"}));
    EXPECT_EQ(bareJson.value("intent").toString(), QStringLiteral("folderListing"));
    // Compared as a QJsonValue because toBool() returns false for a missing key as well, which
    // would hide an unwritten field.
    EXPECT_EQ(bareJson.value("useCurrentResults"), QJsonValue(false));
    EXPECT_EQ(bareJson.value("choices"), QJsonValue(QJsonArray{}));
    // fromJson returns an optional, and an empty one never equals a plan, so this single check
    // covers both success and content.
    EXPECT_EQ(AssistantTurnPlan::fromJson(bareJson), bare);

    const AssistantTurnPlan full = fullPlan();
    const QJsonObject fullJson = full.toJson();
    // All eleven keys appear once the six optionals are set.
    EXPECT_EQ(sortedKeys(fullJson),
              (QStringList{"action", "choices", "clarificationQuestion", "confidence", "intent",
                           "keywords", "missingField", "rationale", "source", "typeGroup",
                           "useCurrentResults"}));
    EXPECT_EQ(fullJson.value("action").toString(), QStringLiteral("passwordZip"));
    // Through text, as a model's answer arrives.
    const QByteArray text = QJsonDocument(fullJson).toJson(QJsonDocument::Compact);
    EXPECT_EQ(AssistantTurnPlan::fromJson(QJsonDocument::fromJson(text).object()), full);

    // An empty optional text is a value and is written.
    AssistantTurnPlan emptySource = bare;
    // Assigning an empty QString still gives the optional a value, so the encoder has to test for
    // presence, not for empty text.
    emptySource.source = QString();
    EXPECT_TRUE(emptySource.toJson().contains("source"));
    EXPECT_EQ(AssistantTurnPlan::fromJson(emptySource.toJson()), emptySource);

    for (AssistantIntent intent : allAssistantIntents)
        for (AssistantActionKind kind : allAssistantActionKinds) {
            // Runs all 14 intents against all 10 action kinds, 140 plans in total. An action next
            // to an intent other than planAction is carried through unchanged, not dropped or
            // refused.
            AssistantTurnPlan plan = full;
            plan.intent = intent;
            plan.action = kind;
            EXPECT_EQ(AssistantTurnPlan::fromJson(plan.toJson()), plan) << rawValue(intent).toStdString();
        }
}

// Changes one field at a time and expects inequality. A comparison that skipped a field would make
// the round-trip checks in the other tests miss its loss.
TEST(TurnPlan, EqualityCoversEveryField)
{
    const AssistantTurnPlan base = fullPlan();
    EXPECT_EQ(base, fullPlan());
    // One change per field, eleven in all. Nothing lists the fields automatically, so a field
    // added to the record needs its own entry here. The changes cover a value against an absent
    // one, a value against another value, and a confidence that moves by just 0.01.
    std::vector<std::function<void(AssistantTurnPlan&)>> changes = {
        [](AssistantTurnPlan& p) { p.intent = AssistantIntent::clarify; },
        [](AssistantTurnPlan& p) { p.confidence = 0.81; },
        [](AssistantTurnPlan& p) { p.rationale += "!"; },
        [](AssistantTurnPlan& p) { p.keywords.reset(); },
        [](AssistantTurnPlan& p) { p.typeGroup = QStringLiteral("Images"); },
        [](AssistantTurnPlan& p) { p.source.reset(); },
        [](AssistantTurnPlan& p) { p.action = AssistantActionKind::zip; },
        [](AssistantTurnPlan& p) { p.useCurrentResults = false; },
        [](AssistantTurnPlan& p) { p.clarificationQuestion.reset(); },
        [](AssistantTurnPlan& p) { p.missingField = QStringLiteral("target files"); },
        [](AssistantTurnPlan& p) { p.choices.append(QStringLiteral("Downloads")); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Starts again from the base each time, so an earlier change cannot hide a field that the
        // comparison ignores.
        AssistantTurnPlan changed = base;
        changes[i](changed);
        // The number printed is the position in the list above, counted from 0: "field 3" is
        // keywords.
        EXPECT_NE(changed, base) << "field " << i;
    }
}

TEST(TurnPlan, IntentsReadOnlyTheirExactRawValues)
{
    QStringList raws;
    for (AssistantIntent intent : allAssistantIntents) {
        raws << rawValue(intent);
        EXPECT_EQ(assistantIntent(rawValue(intent)), intent);
        // Every raw value contains lower-case letters, so its upper-case form is a different text
        // and must not be found.
        EXPECT_FALSE(assistantIntent(rawValue(intent).toUpper()));
    }
    // Pins both the spelling and the order of the intent list. The texts are what plans carry in
    // JSON, so renaming one would stop plans written earlier from decoding.
    EXPECT_EQ(raws, (QStringList{"searchFiles", "folderInventory", "folderListing", "folderBreakdown",
                                 "scopedLargest", "scopedStale", "scopedDuplicates", "typeBreakdown",
                                 "refineResults", "summarizeFiles", "compareFiles", "planAction",
                                 "groundedQuestion", "clarify"}));
    // The lookup neither trims spaces nor maps empty text to some default intent.
    EXPECT_FALSE(assistantIntent(QStringLiteral(" searchFiles")));
    EXPECT_FALSE(assistantIntent(QString()));
}

TEST(TurnPlan, TitlesAndToolSummaries)
{
    struct Case {
        AssistantIntent intent;
        const char* title;
        const char* summary;
    };
    // Exact wording is pinned for these eight intents; the remaining six are only checked for
    // non-empty texts in the loop further down.
    const Case cases[] = {
        {AssistantIntent::searchFiles, "file search", "Search the deterministic file index"},
        {AssistantIntent::folderInventory, "folder overview", "Count indexed folders, files, and bytes"},
        {AssistantIntent::folderBreakdown, "folder size breakdown",
         "List child folders with file counts and sizes"},
        {AssistantIntent::scopedStale, "stale files",
         "Find the least recently used files in the current folder"},
        {AssistantIntent::typeBreakdown, "file type breakdown",
         "Group files in the current folder by type and storage"},
        {AssistantIntent::planAction, "file action plan", "Prepare a preview-only file action plan"},
        {AssistantIntent::groundedQuestion, "question about your files",
         "Retrieve evidence and answer from indexed files"},
        {AssistantIntent::clarify, "follow-up question", "Ask for one material missing detail"},
    };
    for (const Case& c : cases) {
        // No action is set, so the planAction case expects the general wording "file action plan";
        // the version naming an action is checked at the end.
        AssistantTurnPlan plan;
        plan.intent = c.intent;
        EXPECT_EQ(title(c.intent), QString::fromUtf8(c.title));
        EXPECT_EQ(plan.toolSummary(), QString::fromUtf8(c.summary));
    }
    // Walks the full list, so an intent added without a title or summary is caught here even if
    // the table above is not extended.
    for (AssistantIntent intent : allAssistantIntents) {
        AssistantTurnPlan plan;
        plan.intent = intent;
        EXPECT_FALSE(title(intent).isEmpty());
        EXPECT_FALSE(plan.toolSummary().isEmpty());
    }

    // A planned action names the action's own title, lower-cased.
    AssistantTurnPlan action;
    action.intent = AssistantIntent::planAction;
    action.action = AssistantActionKind::zip;
    // The title "Make ZIP package" becomes "make zip package" and sits between "preview-only" and
    // "plan"; lower-casing covers the whole title, the abbreviation included.
    EXPECT_EQ(action.toolSummary(), QStringLiteral("Prepare a preview-only make zip package plan"));
    action.action = AssistantActionKind::korvanePackage;
    EXPECT_EQ(action.toolSummary(), QStringLiteral("Prepare a preview-only make .korvane package plan"));
    // Other intents ignore a stray action.
    action.intent = AssistantIntent::searchFiles;
    // The action is still korvanePackage from the step before, so the plain search text shows that
    // the intent alone decides whether an action is named.
    EXPECT_EQ(action.toolSummary(), QStringLiteral("Search the deterministic file index"));
}

TEST(FileActionKind, RawValuesTitlesAndDestructiveKinds)
{
    struct Case {
        AssistantActionKind kind;
        const char* raw;
        const char* title;
        bool destructive;
    };
    // Rows follow the order of allAssistantActionKinds, because the loop compares them by index.
    // Four kinds count as destructive: move, rename, trash and reorganize. Copying, creating a
    // folder, packaging and sharing do not.
    const Case cases[] = {
        {AssistantActionKind::copy, "copy", "Copy to folder", false},
        {AssistantActionKind::move, "move", "Move to folder", true},
        {AssistantActionKind::rename, "rename", "Rename file", true},
        {AssistantActionKind::newFolder, "newFolder", "Create folder", false},
        {AssistantActionKind::zip, "zip", "Make ZIP package", false},
        {AssistantActionKind::passwordZip, "passwordZip", "Make password ZIP", false},
        {AssistantActionKind::korvanePackage, "korvanePackage", "Make .korvane package", false},
        {AssistantActionKind::trash, "trash", "Move to Trash", true},
        {AssistantActionKind::shareAI, "shareAI", "Share with Claude / AI", false},
        {AssistantActionKind::reorganize, "reorganize", "Organize into folders", true},
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same counter
    // and could run past the shorter one. It also makes a new kind fail until it has a row here.
    ASSERT_EQ(std::size(cases), allAssistantActionKinds.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allAssistantActionKinds[i], c.kind);
        EXPECT_EQ(rawValue(c.kind), QString::fromUtf8(c.raw));
        // Reads the raw text back, so together with the line above each kind is checked in both
        // directions.
        EXPECT_EQ(assistantActionKind(QString::fromUtf8(c.raw)), c.kind);
        EXPECT_EQ(title(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(isDestructive(c.kind), c.destructive) << c.raw;
    }
    // An unknown word, a different letter case and an underscore spelling all find nothing:
    // "share_ai" is not matched to shareAI.
    EXPECT_FALSE(assistantActionKind(QStringLiteral("delete")));
    EXPECT_FALSE(assistantActionKind(QStringLiteral("Copy")));
    EXPECT_FALSE(assistantActionKind(QStringLiteral("share_ai")));
}
