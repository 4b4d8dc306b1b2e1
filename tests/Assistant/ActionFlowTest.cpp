// The file actions as the chat panel drives them: preparing a plan through
// the user's answers, confirming, stopping, dismissing and undoing it, with
// the toasts, messages, cards and receipts the panel shows.
#include "Model/Assistant/ActionFlow.h"
#include "Model/Assistant/StoreActionIndex.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers the flow's questions from a script, and keeps what was asked.
class ScriptedPrompter : public AssistantPrompter {
public:
    QStringList asked;                        // "kind|prompt or message" per question
    std::deque<std::optional<QString>> answers;
    std::deque<bool> confirmations;
    QList<TextQuestion> texts;
    QList<FolderQuestion> folders;
    QList<SaveQuestion> saves;

    void chooseFolder(const FolderQuestion& q, Answer answer) override
    {
        folders << q;
        asked << QStringLiteral("folder|") + q.prompt;
        answer(next());
    }
    void chooseSaveFile(const SaveQuestion& q, Answer answer) override
    {
        saves << q;
        asked << QStringLiteral("save|") + q.suggestedName;
        answer(next());
    }
    void askText(const TextQuestion& q, Answer answer) override
    {
        texts << q;
        asked << QStringLiteral("text|") + q.message;
        answer(next());
    }
    void askSecret(const TextQuestion& q, Answer answer) override
    {
        texts << q;
        asked << QStringLiteral("secret|") + q.message;
        answer(next());
    }
    void confirm(const TextQuestion& q, std::function<void(bool)> answer) override
    {
        texts << q;
        asked << QStringLiteral("confirm|") + q.acceptButton;
        const bool yes = !confirmations.empty() && confirmations.front();
        if (!confirmations.empty())
            confirmations.pop_front();
        answer(yes);
    }

private:
    std::optional<QString> next()
    {
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class ActionFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(work() + QStringLiteral("/out")));
        tools = std::make_shared<FileAssistantTools>(storeActionIndex(store));
        AssistantActionFlow::Services services;
        services.toast = [this](const QString& t, ToastKind kind) {
            toasts << t;
            if (kind == ToastKind::failure)
                failures << t;
        };
        services.copyText = [this](const QString& t) { clipboard = t; };
        services.openUrl = [this](const QUrl& u) { opened << u; };
        services.refreshIndexStats = [this] { ++statsRefreshes; };
        services.changed = [this] { ++changes; };
        services.today = [] { return QDate(2025, 3, 15); };
        flow = std::make_unique<AssistantActionFlow>(chat, tools, prompter, services);
    }

    QString work() const { return home.home() + QStringLiteral("/work"); }
    QString at(const QString& r) const { return work() + QLatin1Char('/') + r; }

    // A working set of `n` real, indexed files; the first `picked` are picked.
    void workingSet(int n, int picked, const QString& prefix = QStringLiteral("f"))
    {
        AssistantResultSet set;
        for (int i = 0; i < n; ++i) {
            const QString path = at(QStringLiteral("src/%1%2.txt").arg(prefix).arg(i));
            EXPECT_TRUE(writeFile(path, QByteArray::number(i)));
            EXPECT_TRUE(IndexRows::add(store, {{.path = path, .size = 1}}));
            const ScannedFile f = *store.fileRow(path);
            set.files << f;
            if (i < picked)
                set.selectedIDs.insert(f.id);
        }
        set.filters.sourcePrefix = at("src");
        chat.resultSet = set;
    }

    // Runs the event loop until the running action or undo has reported.
    void settle()
    {
        for (int i = 0; i < 120000 && flow->state().busy; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_FALSE(flow->state().busy);
    }

    QString lastMessage() const { return chat.messages.isEmpty() ? QString() : chat.messages.last().text; }

    PinnedLocale locale;
    TempHome home;
    SQLiteStore store;
    AssistantChat chat;
    ScriptedPrompter prompter;
    std::shared_ptr<FileAssistantTools> tools;
    std::unique_ptr<AssistantActionFlow> flow;
    QStringList toasts;
    QStringList failures; // the toasts that report a refusal
    QString clipboard;
    QList<QUrl> opened;
    int statsRefreshes = 0;
    int changes = 0;
};

TEST_F(ActionFlowTest, NothingToActOnIsAToastAndAsksNothing)
{
    flow->prepare(AssistantActionKind::copy);
    EXPECT_EQ(toasts, QStringList{"Select at least one file first."});
    EXPECT_TRUE(prompter.asked.isEmpty());

    workingSet(2, 2);
    flow->prepare(AssistantActionKind::rename);
    EXPECT_EQ(toasts.last(), QStringLiteral("Select exactly one file to rename."));
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_FALSE(flow->state().plan.has_value());
    EXPECT_EQ(failures, toasts) << "each refusal shows as a failure";
}

TEST_F(ActionFlowTest, AnEmptySelectionNeedsAnExplicitAllFilesConfirmation)
{
    workingSet(3, 0);
    // Declined: nothing is planned.
    prompter.confirmations = {false};
    flow->prepare(AssistantActionKind::trash);
    EXPECT_EQ(prompter.asked, QStringList{"confirm|Use all 3 files"});
    EXPECT_TRUE(prompter.texts.last().informative.contains(QStringLiteral("“Move to Trash” would act on all 3 files")));
    EXPECT_FALSE(flow->state().plan.has_value());
    EXPECT_EQ(chat.session.phase, AssistantPhase::idle);

    // Accepted: the plan holds all three.
    prompter.confirmations = {true};
    flow->prepare(AssistantActionKind::trash);
    ASSERT_TRUE(flow->state().plan.has_value());
    EXPECT_EQ(flow->state().plan->sources.size(), 3);

    // With files picked nobody is asked.
    chat.resultSet->selectedIDs.insert(chat.resultSet->files.first().id);
    prompter.asked.clear();
    flow->prepare(AssistantActionKind::trash);
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(flow->state().plan->sources, QStringList{chat.resultSet->files.first().path});
}

TEST_F(ActionFlowTest, AfterNoneEveryActionAsksForAFileFirst)
{
    workingSet(3, 3);
    chat.resultSet->clearSelection(); // the toolbar's "None"
    for (AssistantActionKind kind : {AssistantActionKind::trash, AssistantActionKind::move,
                                     AssistantActionKind::reorganize, AssistantActionKind::zip,
                                     AssistantActionKind::shareAI}) {
        toasts.clear();
        flow->prepare(kind);
        EXPECT_EQ(toasts, QStringList{"Select at least one file first."}) << rawValue(kind).toStdString();
    }
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.join(", ").toStdString();
    EXPECT_FALSE(flow->state().plan.has_value());

    // A file picked after "None" is what the action takes.
    chat.resultSet->toggleSelection(chat.resultSet->files[1].id);
    flow->prepare(AssistantActionKind::trash);
    ASSERT_TRUE(flow->state().plan.has_value());
    EXPECT_EQ(flow->state().plan->sources, QStringList{chat.resultSet->files[1].path});
    // "All" picks every file again.
    chat.resultSet->selectAll();
    flow->prepare(AssistantActionKind::trash);
    EXPECT_EQ(flow->state().plan->sources.size(), 3);
}

TEST_F(ActionFlowTest, CopyPreviewConfirmAndUndo)
{
    workingSet(3, 2);
    prompter.answers = {at("dest")};
    flow->prepare(AssistantActionKind::copy);
    ASSERT_EQ(prompter.folders.size(), 1);
    EXPECT_EQ(prompter.folders[0].prompt, QStringLiteral("Copy here"));
    EXPECT_EQ(prompter.folders[0].message,
              QStringLiteral("Choose a destination. You'll review every planned change before anything happens."));
    ASSERT_TRUE(flow->state().plan.has_value());
    EXPECT_EQ(chat.session.phase, AssistantPhase::actionPreview);
    ASSERT_TRUE(chat.session.artifact.has_value());
    EXPECT_EQ(chat.session.artifact->kind, AssistantArtifactKind::actionPreview);
    EXPECT_EQ(chat.session.artifact->title, QStringLiteral("Copy to folder"));
    EXPECT_EQ(chat.session.artifact->summary, QStringLiteral("2 files · preview only"));
    EXPECT_EQ(chat.session.artifact->scope, at("src"));

    const QUuid planID = flow->state().plan->id;
    flow->confirm();
    EXPECT_TRUE(flow->state().busy);
    EXPECT_EQ(flow->state().executingPlanID, planID);
    EXPECT_FALSE(flow->state().plan.has_value());
    EXPECT_EQ(chat.session.phase, AssistantPhase::executing);
    // A second confirm or an undo while it runs does nothing.
    flow->confirm();
    flow->undo(QUuid::createUuid());
    settle();

    EXPECT_EQ(chat.session.phase, AssistantPhase::completed);
    EXPECT_FALSE(flow->state().executingPlanID.has_value());
    EXPECT_EQ(lastMessage(), QStringLiteral("Copy to folder: 2 succeeded"));
    ASSERT_TRUE(chat.session.artifact.has_value());
    const AssistantArtifact card = *chat.session.artifact;
    EXPECT_EQ(card.kind, AssistantArtifactKind::receipt);
    EXPECT_EQ(card.summary, QStringLiteral("Copy to folder: 2 succeeded"));
    ASSERT_EQ(card.rows.size(), 2);
    EXPECT_EQ(card.rows[0].title, QStringLiteral("f0.txt"));
    EXPECT_EQ(card.rows[0].path, at("dest/f0.txt"));
    ASSERT_EQ(flow->state().receipts.size(), 1);
    EXPECT_EQ(statsRefreshes, 1);
    EXPECT_TRUE(QFileInfo::exists(at("dest/f1.txt")));

    flow->undo(flow->state().receipts.first().id);
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Copy to folder: 2 succeeded · Undone"));
    EXPECT_TRUE(flow->state().receipts.first().undone);
    EXPECT_EQ(chat.session.artifact, card);
    EXPECT_FALSE(QFileInfo::exists(at("dest/f1.txt")));

    flow->undo(flow->state().receipts.first().id);
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("I couldn't undo that operation: That action plan is no longer valid."));
}

TEST_F(ActionFlowTest, PasswordZipAsksAgainAfterAShortPassword)
{
    workingSet(2, 2);
    prompter.answers = {at("out/Secret")};
    flow->prepare(AssistantActionKind::passwordZip);
    ASSERT_EQ(prompter.saves.size(), 1);
    EXPECT_EQ(prompter.saves[0].prompt, QStringLiteral("Preview package"));
    EXPECT_EQ(prompter.saves[0].suggestedName, QStringLiteral("Korvane Package 3-15-25.zip"));
    ASSERT_TRUE(flow->state().plan.has_value());
    EXPECT_EQ(flow->state().plan->destination, at("out/Secret.zip"));

    prompter.answers = {QStringLiteral("abc")};
    flow->confirm();
    EXPECT_EQ(prompter.texts.last().message, QStringLiteral("Protect this ZIP"));
    EXPECT_EQ(prompter.texts.last().acceptButton, QStringLiteral("Create ZIP"));
    EXPECT_EQ(toasts, QStringList{"Password must be at least four characters."});
    EXPECT_EQ(failures, toasts);
    EXPECT_FALSE(flow->state().busy);
    EXPECT_TRUE(flow->state().plan.has_value());

    // Cancelling the prompt keeps the preview too.
    prompter.answers = {std::nullopt};
    flow->confirm();
    EXPECT_TRUE(flow->state().plan.has_value());

    prompter.answers = {QStringLiteral("abcd")};
    flow->confirm();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Make password ZIP: 2 succeeded"));
    const auto zip = MediaFixtures::unzip(at("out/Secret.zip"), QStringLiteral("abcd"));
    ASSERT_TRUE(zip.has_value());
    EXPECT_TRUE(zip->encrypted);
    for (const ChatMsg& m : chat.messages)
        EXPECT_FALSE(m.text.contains(QStringLiteral("abcd")));
}

TEST_F(ActionFlowTest, AnAlreadyCarriedOutPlanFailsSafely)
{
    workingSet(1, 1);
    flow->prepare(AssistantActionKind::shareAI);
    ASSERT_TRUE(flow->state().plan.has_value());
    // The same plan runs elsewhere first.
    ASSERT_TRUE(tools->execute(flow->state().plan->id, std::nullopt).ok());
    flow->confirm();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("The action failed safely: That action plan is no longer valid."));
    EXPECT_EQ(chat.session.phase, AssistantPhase::workingSetReady);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ActionFlowTest, ShareHandsTheFirstTwentyNamesToTheTarget)
{
    workingSet(25, 25);
    chat.shareTarget = QStringLiteral("Gemini");
    flow->prepare(AssistantActionKind::shareAI);
    flow->confirm();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Share with Claude / AI: 25 succeeded"));
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    EXPECT_EQ(clipboard, QStringLiteral("Use Korvane to read and analyze these files: ") + names.join(", ")
                             + QStringLiteral(". Compare them, identify key findings, and cite filenames."));
    EXPECT_EQ(toasts.last(),
              QStringLiteral("Scoped access granted · analysis prompt copied for Gemini · Undo revokes access"));
    EXPECT_FALSE(failures.contains(toasts.last())) << "what was done is a note";
    EXPECT_EQ(opened, QList<QUrl>{AssistantActionFlow::shareTargetUrl("Gemini")});
    EXPECT_EQ(AssistantActionFlow::shareTargetUrl("anything"), AssistantActionFlow::shareTargetUrl("Claude"));

    // The receipt card shows the first 20 of the 25 outputs.
    ASSERT_TRUE(chat.session.artifact.has_value());
    EXPECT_EQ(chat.session.artifact->rows.size(), 20);
    EXPECT_EQ(chat.session.artifact->totalRows, 25);
    EXPECT_TRUE(chat.session.artifact->truncated);
}

TEST_F(ActionFlowTest, DismissStopAndCancelledPanels)
{
    // Stop with nothing running changes nothing.
    flow->stop();
    EXPECT_EQ(changes, 0);

    workingSet(2, 2);
    prompter.answers = {std::nullopt};
    flow->prepare(AssistantActionKind::move);
    EXPECT_FALSE(flow->state().plan.has_value());
    EXPECT_TRUE(chat.messages.isEmpty());

    prompter.answers = {at("dest")};
    flow->prepare(AssistantActionKind::reorganize);
    EXPECT_EQ(prompter.folders.last().prompt, QStringLiteral("Organize here"));
    EXPECT_EQ(prompter.folders.last().startFolder, at("src"));
    ASSERT_TRUE(flow->state().plan.has_value());
    const QUuid id = flow->state().plan->id;
    flow->dismiss();
    EXPECT_FALSE(flow->state().plan.has_value());
    EXPECT_EQ(chat.session.phase, AssistantPhase::workingSetReady);
    EXPECT_TRUE(tools->storedPlan(id).has_value());
    EXPECT_TRUE(QFileInfo::exists(at("src/f0.txt")));
}

TEST_F(ActionFlowTest, RenameAndNewFolderAskForNames)
{
    workingSet(1, 1);
    prompter.answers = {QStringLiteral("a/b")};
    flow->prepare(AssistantActionKind::rename);
    EXPECT_EQ(prompter.texts.last().message, QStringLiteral("Rename f0.txt"));
    EXPECT_EQ(prompter.texts.last().initialText, QStringLiteral("f0.txt"));
    EXPECT_EQ(lastMessage(), QStringLiteral("I couldn't prepare that rename: Enter a valid filename without slashes."));
    EXPECT_FALSE(flow->state().plan.has_value());

    chat.resultSet.reset();
    prompter.answers = {work(), QStringLiteral("Projects")};
    flow->prepare(AssistantActionKind::newFolder);
    EXPECT_EQ(prompter.folders.last().prompt, QStringLiteral("Choose parent"));
    EXPECT_EQ(prompter.texts.last().placeholder, QStringLiteral("New Folder"));
    ASSERT_TRUE(flow->state().plan.has_value());
    EXPECT_EQ(flow->state().plan->destination, at("Projects"));
    flow->confirm();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Create folder: 1 succeeded"));
    EXPECT_TRUE(QFileInfo(at("Projects")).isDir());
}

// Undoing a copy whose output the user edited, with the data folder missing
// (a fresh account, XDG_DATA_HOME named but not made yet): the edited copy
// ends up in the Trash made under XDG_DATA_HOME, not relative to the working
// folder, and when no Trash can be had it stays where it is and the chat says so.
TEST_F(ActionFlowTest, UndoOfAnEditedOutputWithNoDataFolderTrashesItOrKeepsIt)
{
    const QString cwd = home.root() + QStringLiteral("/cwd");
    ASSERT_TRUE(QDir().mkpath(cwd));
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(cwd);
    const auto back = qScopeGuard([&] { QDir::setCurrent(oldCwd); });

    const auto copyAndEdit = [&](const QString& dest) {
        prompter.answers = {dest};
        flow->prepare(AssistantActionKind::copy);
        flow->confirm();
        settle();
        EXPECT_TRUE(writeFile(dest + QStringLiteral("/f0.txt"), "edited by the user"));
        return flow->state().receipts.first().id;
    };

    workingSet(2, 2);
    const QString dataHome = home.root() + QStringLiteral("/not-made-yet/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QUuid first = copyAndEdit(at("dest"));
    flow->undo(first);
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("These had changed since the action, so they went to the Trash instead of "
                                            "being deleted: f0.txt."));
    EXPECT_FALSE(QFileInfo::exists(at("dest/f0.txt")));
    QFile trashed(dataHome + QStringLiteral("/Trash/files/f0.txt"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "edited by the user");
    EXPECT_TRUE(QFileInfo::exists(dataHome + QStringLiteral("/Trash/info/f0.txt.trashinfo")));
    EXPECT_TRUE(QDir(cwd).isEmpty()) << QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                            .join(", ").toStdString();

    // No Trash can be made: the data folder would lie below a plain file.
    ASSERT_TRUE(writeFile(home.root() + QStringLiteral("/plain"), "x"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.root() + QStringLiteral("/plain/share")));
    const QUuid second = copyAndEdit(at("dest2"));
    ASSERT_NE(second, first);
    flow->undo(second);
    settle();
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral(
        "I couldn't undo that operation: “f0.txt” changed since the action and couldn't be moved to the Trash, so it "
        "was left in place; undo stopped.")))
        << lastMessage().toStdString();
    QFile kept(at("dest2/f0.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "edited by the user");
    EXPECT_FALSE(flow->state().receipts.first().undone);
    EXPECT_TRUE(QDir(cwd).isEmpty());
}

} // namespace
