// The operations journal: what a scripted copy and its undo leave in it, the
// limit of 100 receipts, and journals that cannot be trusted.
#include "tests/AssistantTools/ToolsFixture.h"

#include "Model/AssistantTools/ActionJson.h"

#include <QRegularExpression>

using OperationJournalTest = ToolsFixture;

TEST_F(OperationJournalTest, ACopyAndItsUndoLeaveOneUndoneReceipt)
{
    // The file is created with an index row, because plans are made from rows such as those file()
    // returns.
    const ScannedFile a = file("src/a.txt");
    const auto r = run(tools->makePlan(AssistantActionKind::copy, {a}, at("dest")));
    ASSERT_TRUE(tools->undo(r.id).ok());

    EXPECT_EQ(FileAssistantTools::defaultJournalPath(), home.korvaneData() + "/assistant-operations.json");
    const QByteArray text = read(FileAssistantTools::defaultJournalPath());
    // The match includes a space after the colon, which QJsonDocument writes in its indented form
    // and leaves out in the compact one, so this also fixes the layout on disk.
    EXPECT_TRUE(text.contains("\"undone\": true")) << text.toStdString();
    const QJsonArray entries = journal();
    // The undo marks the copy's own entry; appending a second one would give 2 here.
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject e = entries[0].toObject();
    for (const char* key : {"id", "planID", "kind", "actor", "createdAt", "succeeded", "failed", "outputs", "moves",
                            "sourcePaths", "message", "undoable", "undone"})
        EXPECT_TRUE(e.contains(QLatin1String(key))) << key;
    EXPECT_EQ(e.value("message").toString(), QStringLiteral("Copy to folder: 1 succeeded · Undone"));
    EXPECT_EQ(e.value("kind").toString(), QStringLiteral("copy"));
    // The id is upper case and without braces, unlike QUuid's default text.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(e.value("id").toString())
                    .hasMatch());
    // UTC in whole seconds with a literal Z: a fraction or a numeric offset would not match.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(e.value("createdAt").toString())
                    .hasMatch());
    // QJsonObject::keys() comes back sorted, so this names the exact set of keys whatever order
    // they were written in.
    EXPECT_EQ(e.value("moves").toArray()[0].toObject().keys(), (QStringList{"from", "to"}));

    // The next start reads it back whole.
    const auto again = makeTools();
    ASSERT_EQ(again->receipts().size(), 1);
    AssistantOperationReceipt expected = tools->receipts().first();
    AssistantOperationReceipt loaded = again->receipts().first();
    // The file holds no fraction of a second, so the two dates are compared as whole seconds. The
    // loaded date is then overwritten, and the equality below covers the other fields.
    EXPECT_EQ(loaded.createdAt.toSecsSinceEpoch(), expected.createdAt.toSecsSinceEpoch());
    loaded.createdAt = expected.createdAt;
    EXPECT_EQ(loaded, expected);
}

TEST_F(OperationJournalTest, KeepsTheNewestHundred)
{
    const ScannedFile a = file("a.txt");
    QUuid first;
    // One run more than the limit: 101 receipts must push out exactly the first, leaving 100 in
    // memory and on disk.
    for (int i = 0; i < 101; ++i) {
        const auto r = run(tools->makePlan(AssistantActionKind::shareAI, {a}, std::nullopt));
        if (i == 0)
            first = r.id;
    }
    EXPECT_EQ(tools->receipts().size(), 100);
    EXPECT_NE(tools->receipts().first().id, first);
    EXPECT_EQ(journal().size(), 100);
    const auto newest = tools->newestReceipts(30);
    ASSERT_EQ(newest.size(), 30);
    // The two lists run opposite ways: receipts() ends with the latest, newestReceipts() starts
    // with it.
    EXPECT_EQ(newest.first().id, tools->receipts().last().id);
}

TEST_F(OperationJournalTest, AJournalThatCannotBeTrustedGivesNoReceiptsAndIsLeftAlone)
{
    const ScannedFile a = file("a.txt");
    run(tools->makePlan(AssistantActionKind::shareAI, {a}, std::nullopt));
    const QByteArray good = read(FileAssistantTools::defaultJournalPath());

    // The last two cases start from an entry the tools wrote themselves, so each is wrong in a
    // single respect.
    const QJsonObject entry = QJsonDocument::fromJson(good).array()[0].toObject();
    QJsonObject withOffset = entry;
    // "+00:00" names the same instant as "Z"; only the spelling differs.
    withOffset.insert("createdAt", entry.value("createdAt").toString().replace("Z", "+00:00"));
    QJsonObject withoutKey = entry;
    withoutKey.remove("undone");

    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", "{ nope"},
        {"an object", "{}"},
        {"a date in another form", QJsonDocument(QJsonArray{withOffset}).toJson()},
        {"a missing key", QJsonDocument(QJsonArray{withoutKey}).toJson()},
    };
    for (const auto& [name, bytes] : cases) {
        ASSERT_TRUE(writeFile(FileAssistantTools::defaultJournalPath(), bytes));
        // Each pass builds new tools, which read the bytes just written. The comparison after it
        // shows that loading did not rewrite or remove the file.
        EXPECT_TRUE(makeTools()->receipts().isEmpty()) << name;
        EXPECT_EQ(read(FileAssistantTools::defaultJournalPath()), bytes) << name;
    }
}
