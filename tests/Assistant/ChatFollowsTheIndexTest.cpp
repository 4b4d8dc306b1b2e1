// The chat's files once the index changed under them: a file trashed, deleted
// or moved while the chat shows it. What the user gets is judged where they
// meet it: the rows the grid under the message hands to QML, the marks on
// them, and the files the next file action would take.
#include "Model/Assistant/ChatFileGrid.h"

#include "tests/Assistant/ConversationDriver.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

// (Named: the test files are compiled in batches.)
namespace ChatFollowsTheIndexCases {

const QString report = QStringLiteral("/h/docs/report.pdf");
const QString tax = QStringLiteral("/h/docs/tax.pdf");
const QString budget = QStringLiteral("/h/docs/work/budget.pdf");
const QString otherTax = QStringLiteral("/h/other/TAX.pdf");

// What one grid row shows: "name | path | picked".
QStringList gridRows(const ChatFileRowModel& m)
{
    QStringList out;
    for (int row = 0; row < m.rowCount(); ++row) {
        const QModelIndex at = m.index(row);
        out << m.data(at, FileRowModel::NameRole).toString() + QStringLiteral(" | ")
                   + m.data(at, FileRowModel::PathRole).toString()
                   + (m.data(at, FileRowModel::SelectedRole).toBool() ? QStringLiteral(" | picked") : QString());
    }
    out.sort();
    return out;
}

QStringList paths(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.path;
    out.sort();
    return out;
}

qint64 idOf(const AssistantState& st, const QString& path)
{
    for (const ScannedFile& f : st.chat().resultSet->files)
        if (f.path == path)
            return f.id;
    ADD_FAILURE() << "not in the working set: " << path.toStdString();
    return -1;
}

struct Case {
    const char* name;
    // What the user did in the chat before (pick, exclude), then what
    // happened in the index.
    std::function<void(AssistantState&)> before;
    std::function<void(SQLiteStore&)> change;
    QStringList grid;          // the rows of the working set's message
    QStringList actedOn;       // the paths an action would take
    bool asksForAll = false;   // the action would first ask "all N files?"
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChatFollowsTheIndex : public ::testing::TestWithParam<Case> {};

TEST_P(ChatFollowsTheIndex, TheGridAndTheNextActionShowWhatTheIndexHolds)
{
    const Case& c = GetParam();
    ConversationDriver d;
    d.open();
    d.run(QStringLiteral("find pdfs"));
    AssistantState& st = d.state();
    ASSERT_TRUE(st.chat().resultSet.has_value());
    ASSERT_EQ(paths(st.chat().resultSet->files), (QStringList{report, tax, budget, otherTax}));
    // The answer that shows the working set.
    const QString pdfsMessage = st.chat().messages.last().id.toString(QUuid::WithoutBraces);

    ChatFileGrid grid;
    QAbstractItemModelTester tester(grid.files());
    grid.setAssistant(&st);
    grid.setMessageId(pdfsMessage);
    if (c.before)
        c.before(st);

    c.change(d.store());
    // What the application does once files left the index or moved in it.
    st.followIndex();

    EXPECT_EQ(gridRows(*grid.files()), c.grid);
    EXPECT_EQ(grid.count(), c.grid.size());
    const ChangeSelection next = st.chat().resultSet->selectionForChange();
    EXPECT_EQ(paths(next.files), c.actedOn);
    EXPECT_EQ(next.needsAllConfirmation, c.asksForAll);
    // Nothing gone is still named anywhere: not picked, not excluded, not in
    // any message's files or the latest results.
    QSet<qint64> known;
    for (const ScannedFile& f : st.chat().resultSet->files)
        known.insert(f.id);
    for (const qint64 id : st.chat().resultSet->selectedIDs)
        EXPECT_TRUE(known.contains(id)) << id;
    for (const qint64 id : st.chat().resultSet->excludedIDs)
        EXPECT_TRUE(known.contains(id)) << id;
    EXPECT_EQ(paths(st.chat().resultFiles), paths(st.chat().resultSet->files));
    EXPECT_EQ(st.resultCount(), st.chat().resultSet->visibleFiles().size());
}

const auto pickOnly = [](const QString& path) {
    return [path](AssistantState& st) {
        st.clearSelection();
        st.toggleSelection(idOf(st, path));
    };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatFollowsTheIndex,
    ::testing::Values(
        Case{.name = "APickedFileTrashedLeavesTheGridAndTheSelection",
             .change = [](SQLiteStore& s) { s.deleteByPaths({report}); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf | picked", "budget.pdf | /h/docs/work/budget.pdf | picked",
                      "tax.pdf | /h/docs/tax.pdf | picked"},
             .actedOn = {tax, budget, otherTax}},
        Case{.name = "AFolderTrashedTakesItsFilesAlong",
             .change = [](SQLiteStore& s) { s.deleteUnder(QStringLiteral("/h/docs/work")); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf | picked", "report.pdf | /h/docs/report.pdf | picked",
                      "tax.pdf | /h/docs/tax.pdf | picked"},
             .actedOn = {report, tax, otherTax}},
        Case{.name = "AMovedFileShowsAndIsActedOnAtItsNewPlace",
             .change = [](SQLiteStore& s) {
                 ASSERT_TRUE(s.moveRows(report, QStringLiteral("/h/archive/report.pdf"), {QStringLiteral("/h")}));
             },
             .grid = {"TAX.pdf | /h/other/TAX.pdf | picked", "budget.pdf | /h/docs/work/budget.pdf | picked",
                      "report.pdf | /h/archive/report.pdf | picked", "tax.pdf | /h/docs/tax.pdf | picked"},
             .actedOn = {QStringLiteral("/h/archive/report.pdf"), tax, budget, otherTax}},
        Case{.name = "ARenamedFileShowsItsNewName",
             .before = pickOnly(tax),
             .change = [](SQLiteStore& s) {
                 ASSERT_TRUE(s.moveRows(tax, QStringLiteral("/h/docs/tax 2024.pdf"), {QStringLiteral("/h")}));
             },
             .grid = {"TAX.pdf | /h/other/TAX.pdf", "budget.pdf | /h/docs/work/budget.pdf",
                      "report.pdf | /h/docs/report.pdf", "tax 2024.pdf | /h/docs/tax 2024.pdf | picked"},
             .actedOn = {QStringLiteral("/h/docs/tax 2024.pdf")}},
        // As when the last picked file is excluded: after "None" and one
        // tick, nothing is picked and an action has no file to take ...
        Case{.name = "TheOnlyTickedFileGoneAfterNoneLeavesNothingToActOn",
             .before = pickOnly(report),
             .change = [](SQLiteStore& s) { s.deleteByPaths({report}); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf", "budget.pdf | /h/docs/work/budget.pdf",
                      "tax.pdf | /h/docs/tax.pdf"},
             .actedOn = {}},
        // ... and with the others unticked one by one, an action asks before
        // it takes every file left.
        Case{.name = "TheLastPickedFileGoneMakesAnActionAskForAll",
             .before = [](AssistantState& st) {
                 for (const QString& p : {tax, budget, otherTax})
                     st.toggleSelection(idOf(st, p));
             },
             .change = [](SQLiteStore& s) { s.deleteByPaths({report}); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf", "budget.pdf | /h/docs/work/budget.pdf",
                      "tax.pdf | /h/docs/tax.pdf"},
             .actedOn = {tax, budget, otherTax},
             .asksForAll = true},
        Case{.name = "AnExcludedFileGoneIsForgotten",
             .before = [](AssistantState& st) { st.exclude(idOf(st, tax)); },
             .change = [](SQLiteStore& s) { s.deleteByPaths({tax}); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf | picked", "budget.pdf | /h/docs/work/budget.pdf | picked",
                      "report.pdf | /h/docs/report.pdf | picked"},
             .actedOn = {report, budget, otherTax}},
        Case{.name = "AChangeElsewhereInTheIndexChangesNothing",
             .change = [](SQLiteStore& s) { s.deleteByPaths({QStringLiteral("/h/docs/notes.md")}); },
             .grid = {"TAX.pdf | /h/other/TAX.pdf | picked", "budget.pdf | /h/docs/work/budget.pdf | picked",
                      "report.pdf | /h/docs/report.pdf | picked", "tax.pdf | /h/docs/tax.pdf | picked"},
             .actedOn = {report, tax, budget, otherTax}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A file that left the index leaves the earlier messages' grids too, and the
// conversation's rows change in place: the list keeps its place, and a
// message none of whose files changed is not touched.
TEST(ChatFollowsTheIndexTest, EveryMessageDropsTheGoneFileInPlace)
{
    ConversationDriver d;
    d.open();
    d.run(QStringLiteral("find pdfs"));
    AssistantState& st = d.state();
    const QString pdfs = st.chat().messages.last().id.toString(QUuid::WithoutBraces);
    d.run(QStringLiteral("find photos"));
    const QString photos = st.chat().messages.last().id.toString(QUuid::WithoutBraces);
    ASSERT_EQ(paths(st.chat().resultSet->files),
              (QStringList{QStringLiteral("/h/photos/beach.jpg"), QStringLiteral("/h/photos/paris1.jpg")}));

    ChatFileGrid older;
    older.setAssistant(&st);
    older.setMessageId(pdfs);
    ChatFileGrid current;
    current.setAssistant(&st);
    current.setMessageId(photos);
    ASSERT_EQ(older.count(), 4);
    QSignalSpy reset(st.messages(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(st.messages(), &QAbstractItemModel::dataChanged);

    d.store().deleteByPaths({budget});
    st.followIndex();
    EXPECT_EQ(older.count(), 3);
    EXPECT_EQ(paths(st.messageFiles(pdfs)), (QStringList{report, tax, otherTax}));
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(changed.size(), 1) << "only the message that held the file";
    EXPECT_EQ(st.messages()->data(changed.first().at(0).toModelIndex(), ChatMessageModel::IdRole).toString(), pdfs);

    // Asked again with nothing new, nothing is reported.
    st.followIndex();
    EXPECT_EQ(changed.size(), 1);
}

} // namespace ChatFollowsTheIndexCases
