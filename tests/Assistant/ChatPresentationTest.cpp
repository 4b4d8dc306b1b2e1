// What the chat panel shows of the conversation's state: the placeholder, the
// on-device status, the folder card, the action preview, the receipt card,
// the toolbar's selection line, paging texts and the toolbar's tables.
#include "Model/Assistant/ActionQml.h"
#include "Model/Assistant/ChatPresentation.h"

#include "tests/support/PinnedLocale.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using namespace ChatPresentation;

AssistantArtifact card(AssistantArtifactKind kind, int rows, int totalRows)
{
    AssistantArtifact a;
    a.kind = kind;
    a.title = QStringLiteral("Largest folders");
    for (int i = 0; i < rows; ++i) {
        AssistantArtifactRow r;
        r.id = QStringLiteral("row%1").arg(i);
        r.title = QStringLiteral("Folder %1").arg(i);
        r.detail = QStringLiteral("%1 files").arg(i);
        if (i % 2 == 0)
            r.path = QStringLiteral("/h/folder%1").arg(i);
        a.rows << r;
    }
    a.totalRows = totalRows;
    return a;
}

TEST(ChatPresentationTest, PlaceholderFollowsTheChatKindExactly)
{
    EXPECT_EQ(inputPlaceholder(QStringLiteral("Chat with file")), QStringLiteral("Ask a question about this file…"));
    for (const char* kind : {"Ask Korvane", "chat with file", "Chat with file ", ""})
        EXPECT_EQ(inputPlaceholder(QString::fromUtf8(kind)), QStringLiteral("Ask anything across your files…")) << kind;
}

TEST(ChatPresentationTest, OnDeviceStatusIsAButtonOnlyWhereSettingsCanMendIt)
{
    using A = LocalModel::Availability;
    EXPECT_EQ(onDeviceStatus(A::available), (OnDeviceStatus{QStringLiteral("On-device · private"), false, true}));
    EXPECT_EQ(onDeviceStatus(A::noModel), (OnDeviceStatus{LocalModel::message(A::noModel), true, false}));
    EXPECT_EQ(onDeviceStatus(A::modelUnreadable), (OnDeviceStatus{LocalModel::message(A::modelUnreadable), true, false}));
    EXPECT_EQ(onDeviceStatus(A::notEnoughMemory),
              (OnDeviceStatus{LocalModel::message(A::notEnoughMemory), false, false}));
}

TEST(ChatPresentationTest, InterpretationLineNamesTheIntent)
{
    EXPECT_EQ(interpretationLine(AssistantIntent::folderBreakdown), QStringLiteral("Interpreted as folder size breakdown"));
    EXPECT_EQ(interpretationLine(AssistantIntent::searchFiles), QStringLiteral("Interpreted as file search"));
}

TEST(ChatPresentationTest, FolderCardShowsOnlyFolderKindsAndTwelveRows)
{
    for (AssistantArtifactKind kind : allAssistantArtifactKinds) {
        const bool shown = kind == AssistantArtifactKind::folderSummary || kind == AssistantArtifactKind::folderRanking
            || kind == AssistantArtifactKind::typeBreakdown;
        EXPECT_EQ(showsCard(kind), shown) << rawValue(kind).toStdString();
        EXPECT_EQ(folderCard(card(kind, 1, 1)).isNull(), !shown) << rawValue(kind).toStdString();
    }
    EXPECT_TRUE(folderCard(std::nullopt).isNull());

    const struct {
        int rows;
        int total;
        int shownRows;
        QString countLine;
    } cases[] = {
        {12, 12, 12, QString()},
        {12, 13, 12, QStringLiteral("Showing 12 of 13")},
        {20, 20, 12, QStringLiteral("Showing 12 of 20")},
        {3, 4500, 3, QStringLiteral("Showing 12 of 4500")}, // a plain number
        {0, 0, 0, QString()},
    };
    for (const auto& c : cases) {
        const QVariantMap m = folderCard(card(AssistantArtifactKind::folderRanking, c.rows, c.total)).toMap();
        const QVariantList rows = m.value("rows").toList();
        EXPECT_EQ(rows.size(), c.shownRows) << c.rows;
        EXPECT_EQ(m.value("countLine").toString(), c.countLine) << c.total;
        if (!rows.isEmpty()) {
            EXPECT_EQ(rows.first().toMap().value("path").toString(), QStringLiteral("/h/folder0"));
            EXPECT_TRUE(rows.value(1).toMap().value("path").isNull() || c.shownRows < 2);
        }
    }
    // The symbol by kind, and an absent scope reads as null.
    const QVariantMap ranking = folderCard(card(AssistantArtifactKind::folderRanking, 1, 1)).toMap();
    EXPECT_EQ(ranking.value("symbol").toString(), QStringLiteral("folder.badge.gearshape"));
    EXPECT_TRUE(ranking.value("scope").isNull());
    AssistantArtifact summary = card(AssistantArtifactKind::folderSummary, 1, 1);
    summary.scope = QStringLiteral("/h/docs");
    const QVariantMap s = folderCard(summary).toMap();
    EXPECT_EQ(s.value("symbol").toString(), QStringLiteral("chart.bar.xaxis"));
    EXPECT_EQ(s.value("scope").toString(), QStringLiteral("/h/docs"));
}

TEST(ChatPresentationTest, ActionPreviewListsSixtyItemsAndNamesDestructiveConfirms)
{
    PinnedLocale locale;
    AssistantActionPlan moves;
    moves.kind = AssistantActionKind::move;
    for (int i = 0; i < 150; ++i) {
        moves.sources << QStringLiteral("/a/b/Report%1.pdf").arg(i);
        moves.moves << AssistantPlannedMove{moves.sources.last(), QStringLiteral("/x/y/Report%1.pdf").arg(i)};
    }
    moves.totalBytes = 1'500'000;
    const QStringList moveLines = planLines(moves);
    ASSERT_EQ(moveLines.size(), 60);
    EXPECT_EQ(moveLines.first(), QStringLiteral("Report0.pdf  →  /x/y/Report0.pdf"));
    EXPECT_EQ(planCountText(moves), QStringLiteral("150 items · 1.5 MB"));
    EXPECT_EQ(confirmLabel(moves), QStringLiteral("Confirm Move to folder"));

    AssistantActionPlan sources;
    sources.kind = AssistantActionKind::copy;
    for (int i = 0; i < 150; ++i)
        sources.sources << QStringLiteral("/a/f%1.txt").arg(i);
    EXPECT_EQ(planLines(sources), sources.sources.mid(0, 60));
    EXPECT_EQ(confirmLabel(sources), QStringLiteral("Confirm"));

    AssistantActionPlan one;
    one.kind = AssistantActionKind::trash;
    one.sources = {QStringLiteral("/a/f.txt")};
    one.totalBytes = 1;
    EXPECT_EQ(planCountText(one), QStringLiteral("1 items · 1 byte")); // "items" also for one
    EXPECT_EQ(confirmLabel(one), QStringLiteral("Confirm Move to Trash"));

    AssistantActionPlan folder;
    folder.kind = AssistantActionKind::newFolder;
    folder.destination = QStringLiteral("/h/New Folder");
    EXPECT_EQ(planCountText(folder), QStringLiteral("0 items · 0 bytes"));
    EXPECT_TRUE(planLines(folder).isEmpty());

    // What the preview card reads.
    const QVariantMap m = actionPlanForQml(one).toMap();
    EXPECT_EQ(m.value("confirmLabel").toString(), QStringLiteral("Confirm Move to Trash"));
    EXPECT_TRUE(m.value("destructive").toBool());
    EXPECT_FALSE(m.value("listsMoves").toBool());
    EXPECT_FALSE(m.contains("destination"));
    EXPECT_TRUE(actionPlanForQml(std::nullopt).isNull());
}

TEST(ChatPresentationTest, ReceiptCardOffersUndoAndRevealOnlyWhenTheyCanAct)
{
    const struct {
        const char* what;
        bool undoable;
        bool undone;
        QStringList outputs;
        bool undo;
        QString reveal;
    } cases[] = {
        {"a fresh zip", true, false, {"/o/a.zip", "/o/b.zip"}, true, "/o/a.zip"},
        {"undone", true, true, {"/o/a.zip"}, false, "/o/a.zip"},
        {"a trash receipt", false, false, {}, false, ""},
        {"an empty first output", true, false, {"", "/o/b.zip"}, true, ""},
    };
    for (const auto& c : cases) {
        AssistantOperationReceipt r;
        r.undoable = c.undoable;
        r.undone = c.undone;
        r.outputs = c.outputs;
        r.createdAt = QDateTime(QDate(2025, 3, 15), QTime(14, 5));
        const QVariantMap m = receiptsForQml({r}).value(0).toMap();
        EXPECT_EQ(m.value("showUndo").toBool(), c.undo) << c.what;
        EXPECT_EQ(m.value("revealPath").toString(), c.reveal) << c.what;
        EXPECT_FALSE(m.value("timeText").toString().isEmpty()) << c.what;
    }
}

TEST(ChatPresentationTest, SelectionLineAndPagingText)
{
    PinnedLocale locale;
    AssistantResultSet set;
    for (int i = 1; i <= 3; ++i) {
        ScannedFile f;
        f.id = i;
        f.size = 1000 * i;
        set.files << f;
        set.selectedIDs.insert(i);
    }
    EXPECT_EQ(selectionLine(set), QStringLiteral("3 selected · 6.0 kB"));
    set.toggleSelection(3);
    EXPECT_EQ(selectionLine(set), QStringLiteral("2 selected · 3.0 kB"));
    set.clearSelection(); // "None": nothing would be acted on
    EXPECT_EQ(selectionLine(set), QStringLiteral("0 selected · 0 bytes"));
    set.selectAll();
    set.exclude(1);
    set.exclude(2);
    set.exclude(3);
    EXPECT_EQ(selectionLine(set), QStringLiteral("0 selected · 0 bytes"));
    EXPECT_EQ(selectionLine(std::nullopt), QStringLiteral("0 selected · 0 bytes"));

    EXPECT_EQ(pagingText(121, 120), QStringLiteral("+1 more · Load next 120"));
    EXPECT_EQ(pagingText(120, 120), QString());
    EXPECT_EQ(pagingText(1300, 240), QStringLiteral("+1060 more · Load next 120"));
}

TEST(ChatPresentationTest, ToolbarTablesInTheirOrder)
{
    QStringList refine;
    for (const RefineItem& i : refineMenu())
        refine << (i.label.isEmpty() ? QStringLiteral("—") : i.label + QStringLiteral("=") + i.request);
    EXPECT_EQ(refine, (QStringList{"Only PDFs=only PDFs", "Only images=only images", "Only documents=only documents",
                                   "—", "Only last week=only last week", "Only last month=only last month",
                                   "Exclude screenshots=exclude screenshots", "—", "Sort newest=sort newest first",
                                   "Sort oldest=sort oldest first", "Sort largest=sort largest first",
                                   "Sort by name=sort by name"}));
    QStringList strip;
    for (const StripButton& b : actionStrip())
        strip << b.title + QStringLiteral("=") + b.action;
    EXPECT_EQ(strip, (QStringList{"Summarize=summarize", "Compare=compare", "Copy=copy", "Move=move", "Rename=rename",
                                  "New Folder=newFolder", "ZIP=zip", "Password ZIP=passwordZip",
                                  "Package=korvanePackage", "Claude=share:Claude", "ChatGPT=share:ChatGPT",
                                  "Gemini=share:Gemini", "Organize=reorganize", "Trash=trash"}));
}

} // namespace
