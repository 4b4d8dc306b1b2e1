// What the chat panel reads of a real conversation: the files under a message
// (paged by the working set while they show it, with the pick and exclusion
// marks, and whether a tile waits for a picture), the panel's derived texts,
// the toolbar's buttons, and a streamed answer that changes only its own row.
#include "Model/Assistant/ChatFileGrid.h"

#include "tests/Assistant/ConversationDriver.h"
#include "tests/Store/IndexRows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// 119 more images beside the fixture's two: "find images" finds 121.
void addImages(SQLiteStore& store, int count)
{
    std::vector<IndexRows::Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({.path = QStringLiteral("/h/photos/shot%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                        .size = 1000,
                        .modified = 1700000000 - i,
                        .group = "Images"});
    ASSERT_TRUE(IndexRows::add(store, rows));
}

QString lastMessageId(const AssistantState& st)
{
    return st.chat().messages.last().id.toString(QUuid::WithoutBraces);
}

bool roleAt(const ChatFileRowModel& m, int row, int role) { return m.data(m.index(row), role).toBool(); }

TEST(ChatPanelTest, TheWorkingSetsMessagePagesByItsLimitAndMarksItsFiles)
{
    ConversationDriver d;
    addImages(d.store(), 119);
    d.open();
    d.run(QStringLiteral("find images"));
    AssistantState& st = d.state();
    ASSERT_TRUE(st.chat().resultSet.has_value());
    ASSERT_EQ(st.chat().resultSet->files.size(), 121);

    ChatFileGrid grid;
    QAbstractItemModelTester tester(grid.files());
    grid.setAssistant(&st);
    grid.setMessageId(lastMessageId(st));
    EXPECT_TRUE(grid.live());
    EXPECT_TRUE(grid.showsToolbar());
    EXPECT_EQ(grid.count(), 121);
    EXPECT_EQ(grid.files()->count(), 120);
    EXPECT_EQ(grid.pagingText(), QStringLiteral("+1 more · Load next 120"));
    // A new working set picks every file.
    for (int row = 0; row < grid.files()->count(); ++row) {
        ASSERT_TRUE(roleAt(*grid.files(), row, FileRowModel::SelectedRole)) << row;
        ASSERT_TRUE(roleAt(*grid.files(), row, ChatFileRowModel::InWorkingSetRole)) << row;
    }

    // An excluded file stays in the grid, unpicked; only its row changes.
    QSignalSpy changed(grid.files(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(grid.files(), &QAbstractItemModel::modelReset);
    const qint64 third = st.chat().resultSet->files[2].id;
    st.exclude(third);
    EXPECT_EQ(grid.files()->count(), 120);
    EXPECT_FALSE(roleAt(*grid.files(), 2, FileRowModel::SelectedRole));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 2);
    EXPECT_EQ(reset.size(), 0);

    // The paging button shows the rest, excluded file and all.
    grid.loadMore();
    EXPECT_EQ(grid.files()->count(), 121);
    EXPECT_EQ(grid.pagingText(), QString());
    EXPECT_EQ(st.chat().resultSet->displayLimit, 121);

    // "None" unpicks every mark, and the toolbar line counts nothing.
    st.clearSelection();
    EXPECT_FALSE(roleAt(*grid.files(), 0, FileRowModel::SelectedRole));
    EXPECT_EQ(st.selectionLine(), QStringLiteral("0 selected · 0 bytes"));
    st.selectAll();
    EXPECT_TRUE(roleAt(*grid.files(), 0, FileRowModel::SelectedRole));
    EXPECT_FALSE(roleAt(*grid.files(), 2, FileRowModel::SelectedRole)) << "excluded files stay unpicked";
}

TEST(ChatPanelTest, AMessageOutsideTheWorkingSetShowsOnePageAndNoControls)
{
    ConversationDriver d;
    addImages(d.store(), 119);
    d.open();
    d.run(QStringLiteral("find images"));
    AssistantState& st = d.state();
    const QString images = lastMessageId(st);
    d.run(QStringLiteral("find pdfs"));
    ASSERT_TRUE(st.chat().resultSet.has_value());

    ChatFileGrid older;
    older.setAssistant(&st);
    older.setMessageId(images);
    EXPECT_FALSE(older.live());
    EXPECT_FALSE(older.showsToolbar());
    EXPECT_EQ(older.files()->count(), 120);
    EXPECT_EQ(older.pagingText(), QStringLiteral("+1 more · Load next 120"));
    EXPECT_FALSE(roleAt(*older.files(), 0, ChatFileRowModel::InWorkingSetRole));
    EXPECT_FALSE(roleAt(*older.files(), 0, FileRowModel::SelectedRole));

    ChatFileGrid current;
    current.setAssistant(&st);
    current.setMessageId(lastMessageId(st));
    EXPECT_TRUE(current.live());
    EXPECT_EQ(current.pagingText(), QString());

    // An unknown message shows nothing.
    ChatFileGrid none;
    none.setAssistant(&st);
    none.setMessageId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.live());
}

// A file's tile waits for its picture behind the photo placeholder only when
// it is a picture; a document or a folder shows its type, as Find shows it.
TEST(ChatPanelTest, OnlyPicturesWaitBehindThePhotoPlaceholder)
{
    struct Kind {
        const char* name;
        const char* ext;
        std::optional<QString> group;
        bool isDir;
        bool picture;
    };
    const Kind kinds[] = {
        {"notes.md", "md", QStringLiteral("Documents"), false, false},
        {"README", "", std::nullopt, false, false},
        {"todo.txt", "txt", QStringLiteral("Documents"), false, false},
        {"report.pdf", "pdf", QStringLiteral("PDF"), false, false},
        {"beach.jpg", "jpg", QStringLiteral("Images"), false, true},
        {"SCAN.PNG", "PNG", QStringLiteral("Images"), false, true},
        {"shot.cr2", "cr2", QStringLiteral("RAW"), false, true},
        // The type the extension names wins over a stale group.
        {"draft.md", "md", QStringLiteral("Images"), false, false},
        // An extension of no built-in group: the group the index gave it.
        {"frame.xyzimg", "xyzimg", QStringLiteral("Images"), false, true},
        {"Pictures", "", std::nullopt, true, false},
    };
    QList<ScannedFile> files;
    for (const Kind& k : kinds) {
        ScannedFile f;
        f.id = files.size() + 1;
        f.name = QString::fromUtf8(k.name);
        f.path = QStringLiteral("/h/") + f.name;
        f.ext = QString::fromUtf8(k.ext);
        f.group = k.group;
        f.isDir = k.isDir;
        files << f;
    }
    ChatFileRowModel rows;
    rows.setFiles(files);
    const int role = rows.roleNames().key("isPicture");
    ASSERT_GT(role, 0);
    for (int i = 0; i < rows.rowCount(); ++i)
        EXPECT_EQ(rows.data(rows.index(i), role).toBool(), kinds[i].picture) << kinds[i].name;
}

TEST(ChatPanelTest, ThePanelsTextsFollowTheConversation)
{
    using Engine = AppStateTypes::ChatEngine;
    ConversationDriver d([](AssistantState::Services& s) {
        s.installedAgents = [] { return QList<AgentCLI::Provider>{AgentCLI::Provider::Codex}; };
    });
    AssistantState& st = d.state();
    // The scripted model is available, and one agent tool: a choice of two.
    st.startChat(QList<ScannedFile>{}, QStringLiteral("notes.md"), QStringLiteral("Chat with file"));
    EXPECT_EQ(st.inputPlaceholder(), QStringLiteral("Ask a question about this file…"));
    EXPECT_TRUE(st.enginePickerShown());
    EXPECT_EQ(st.onDeviceStatus(), QStringLiteral("On-device · private"));
    EXPECT_TRUE(st.onDeviceAvailable());
    EXPECT_FALSE(st.onDeviceStatusOpensSettings());
    st.setChatEngine(Engine::codex);
    EXPECT_EQ(st.chatEngineTitleText(), QStringLiteral("Codex CLI"));

    d.open();
    EXPECT_EQ(st.inputPlaceholder(), QStringLiteral("Ask anything across your files…"));
    EXPECT_EQ(st.interpretationLine(), QString());
    EXPECT_TRUE(st.latestReceipt().isNull());
    d.run(QStringLiteral("find pdfs"));
    EXPECT_EQ(st.interpretationLine(), QStringLiteral("Interpreted as file search"));
    EXPECT_TRUE(st.folderCard().isNull()) << "a working set shows as its files";
    EXPECT_EQ(st.selectionLine(), QStringLiteral("4 selected · 8.9 MB"));
    d.run(QStringLiteral("(explore /h/docs)"));
    const QVariantMap card = st.folderCard().toMap();
    EXPECT_FALSE(card.isEmpty());
    EXPECT_FALSE(card.value(QStringLiteral("rows")).toList().isEmpty());

    // The grid or list switch starts over with each chat.
    st.setResultsAsList(true);
    st.closeChat();
    EXPECT_FALSE(st.resultsAsList());
}

TEST(ChatPanelTest, ToolbarButtonsReachTheirActions)
{
    ConversationDriver d;
    AssistantState& st = d.state();
    d.open();
    d.run(QStringLiteral("find pdfs"));
    // A share names its target first; the later click wins.
    st.toolbarAction(QStringLiteral("share:Gemini"));
    st.toolbarAction(QStringLiteral("share:Claude"));
    EXPECT_EQ(st.shareTarget(), QStringLiteral("Claude"));
    EXPECT_EQ(st.chat().shareTarget, QStringLiteral("Claude"));
    st.cancelAssistantAction();

    // "Compare" with one picked file is the toast; "Summarize" after "None" too.
    st.clearSelection();
    st.toggleSelection(st.chat().resultSet->files.first().id);
    st.toolbarAction(QStringLiteral("compare"));
    EXPECT_EQ(d.toasts().last(), QStringLiteral("Select at least two files to compare."));
    st.clearSelection();
    st.toolbarAction(QStringLiteral("summarize"));
    EXPECT_EQ(d.toasts().last(), QStringLiteral("Select at least one file first."));
    EXPECT_FALSE(st.chatThinking());
    st.toolbarAction(QStringLiteral("trash"));
    EXPECT_EQ(d.toasts().last(), QStringLiteral("Select at least one file first."));
    EXPECT_TRUE(st.actionPlan().isNull());

    // Nothing starts from the strip while an action or an undo runs.
    st.selectAll();
    st.publishActionBusy(true);
    const qsizetype toasts = d.toasts().size();
    st.toolbarAction(QStringLiteral("compare"));
    st.toolbarAction(QStringLiteral("trash"));
    EXPECT_EQ(d.toasts().size(), toasts);
    EXPECT_TRUE(st.actionPlan().isNull());
}

TEST(ChatPanelTest, AStreamedAnswerChangesOnlyItsOwnRow)
{
    ChatMessageModel model;
    QAbstractItemModelTester tester(&model);
    QList<ChatMsg> messages;
    for (int i = 0; i < 500; ++i) {
        ChatMsg m;
        m.role = i % 2 ? ChatMsg::Role::assistant : ChatMsg::Role::user;
        m.text = QStringLiteral("message %1").arg(i);
        messages << m;
    }
    model.setMessages(messages);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (const char* piece : {"The", "The roof", "The roof is due"}) {
        messages.last().text = QString::fromUtf8(piece);
        model.setMessages(messages);
    }
    ASSERT_EQ(changed.size(), 3);
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal.at(0).toModelIndex().row(), 499);
        EXPECT_EQ(signal.at(1).toModelIndex().row(), 499);
    }
    EXPECT_EQ(reset.size(), 0);
    // The next message is one inserted row.
    messages << ChatMsg{};
    model.setMessages(messages);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.count(), 501);
}

} // namespace
