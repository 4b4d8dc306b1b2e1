// A file action that names its files and its folder: the request is read for
// them, they are looked up in the library, and the preview acts on them, not
// on whatever the working set holds.
#include "Model/Assistant/NamedTargets.h"

#include "Model/Assistant/ActionFlow.h"
#include "tests/Assistant/ConversationDriver.h"
#include "tests/Store/IndexRows.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Answers every folder question with `folder` and keeps what was asked.
class FolderAnswers : public AssistantPrompter {
public:
    // Empty until a test sets it, so a folder question then gets no folder back but still leaves
    // its prompt in the list below.
    std::optional<QString> folder;
    // Each of the five overrides adds one entry, so an empty list proves that no question of any
    // kind was put to the user.
    QStringList asked;

    void chooseFolder(const FolderQuestion& q, Answer answer) override
    {
        // Kept before answering, because the answer runs at once and may lead to a further
        // question; this way the list stays in the order of asking.
        asked << q.prompt;
        answer(folder);
    }
    void chooseSaveFile(const SaveQuestion& q, Answer answer) override
    {
        asked << q.prompt;
        answer(std::nullopt);
    }
    void askText(const TextQuestion& q, Answer answer) override
    {
        asked << q.message;
        // Accepts the suggested text unchanged, as a user would who just presses the button.
        answer(q.initialText);
    }
    void askSecret(const TextQuestion& q, Answer answer) override
    {
        asked << q.message;
        answer(std::nullopt);
    }
    void confirm(const TextQuestion& q, std::function<void(bool)> answer) override
    {
        // A confirmation is kept under its button text, where the text questions are kept under
        // their message.
        asked << q.acceptButton;
        answer(false);
    }
};

} // namespace

TEST(NamedTargetsTest, ARequestIsReadForTheFilesAndTheFolderItNames)
{
    // A leading ~ is expected to come back as the home path, so "~/Docs" reads as home + "/Docs".
    const QString home = QDir::homePath();
    const struct {
        const char* request;
        // In the order of the request and spelled as typed, without quotes. A name after "to" is
        // no source: "rename notes.md to plan.md" gives notes.md alone.
        QStringList files;
        // Set only where the request gives a path; "the Docs folder" and "chatgpt" leave it empty.
        // A closing slash and the sentence's full stop are dropped, so "/tmp/sw/tree/Docs/." reads
        // as "/tmp/sw/tree/Docs".
        std::optional<QString> folder;
    } cases[] = {
        {"move dup1.txt to /tmp/sw/tree/Docs", {"dup1.txt"}, "/tmp/sw/tree/Docs"},
        {"Move Dup1.TXT into /tmp/sw/tree/Docs/.", {"Dup1.TXT"}, "/tmp/sw/tree/Docs"},
        {"copy “budget 2026 Ω.txt” and \"a to b.md\" to ~/Docs", {"budget 2026 Ω.txt", "a to b.md"}, home + "/Docs"},
        {"move /h/docs/a.txt, /h/docs/b.txt to /h/out/", {"/h/docs/a.txt", "/h/docs/b.txt"}, "/h/out"},
        {"move réunion_notes.txt to the Docs folder", {"réunion_notes.txt"}, std::nullopt},
        {"send budget.txt to chatgpt", {"budget.txt"}, std::nullopt},
        {"rename notes.md to plan.md", {"notes.md"}, std::nullopt},
        {"move these to /tmp/out", {}, "/tmp/out"},
        // Numbers, a package word and plain words name no file.
        {"zip these files over 2.5 mb", {}, std::nullopt},
        {"make a .korvane package of these", {}, std::nullopt},
        {"move them to Docs", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const NamedTargets::Named named = NamedTargets::read(QString::fromUtf8(c.request));
        EXPECT_EQ(named.files, c.files) << c.request;
        EXPECT_EQ(named.folder, c.folder) << c.request;
    }
}

// Sets up a library of one folder, tree, with real files that are also indexed, and a working set
// that holds just one of them. A plan for any other file can therefore only come from the name in
// the request.
class NamedTargetsConversationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = std::make_unique<ConversationDriver>([this](AssistantState::Services& s) {
            s.prompter = &prompter;
            s.roots = [this] {
                SuggestedRoot r;
                r.name = QStringLiteral("tree");
                r.path = tree();
                r.selected = true;
                return QList<SuggestedRoot>{r};
            };
            // The same folder as the root above: tree counts as the library, and its sibling
            // elsewhere does not.
            s.sourceFolders = [this] { return QStringList{tree()}; };
        });
        ASSERT_TRUE(QDir().mkpath(tree() + QStringLiteral("/Docs")));
        ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/elsewhere")));
        // The two files called same.txt are there on purpose: their bare name fits both, which the
        // test of ambiguous names needs.
        for (const char* name : {"budget.txt", "dup1.txt", "a/same.txt", "b/same.txt"}) {
            const QString path = tree() + QLatin1Char('/') + QString::fromUtf8(name);
            ASSERT_TRUE(writeFile(path, "zebra"));
            // The size is that of the text just written: "zebra" is 5 bytes.
            ASSERT_TRUE(IndexRows::add(driver->store(), {{.path = path, .size = 5, .group = "Documents"}}));
        }
        driver->open();
        // The working set is budget.txt alone.
        driver->run(QStringLiteral("find budget txt"));
        ASSERT_TRUE(state().chat().resultSet.has_value());
        // A fatal failure during set-up keeps the test body from running, so the tests can count
        // on a set of exactly one file.
        ASSERT_EQ(state().chat().resultSet->files.size(), 1);
    }

    // Under the home folder, so that "~/tree/Docs" in a request means the Docs folder made during
    // set-up.
    QString tree() const { return QDir::homePath() + QStringLiteral("/tree"); }
    AssistantState& state() { return driver->state(); }
    // Looked up again on each call, so a check after a second request sees that request's plan.
    const std::optional<AssistantActionPlan>& plan() { return state().actions()->state().plan; }

    // Declared before the driver and so destroyed after it, because the driver's services keep a
    // pointer to it.
    FolderAnswers prompter;
    std::unique_ptr<ConversationDriver> driver;
};

TEST_F(NamedTargetsConversationTest, AMoveOfANamedFileToANamedFolderActsOnThemAndAsksNothing)
{
    driver->run(QStringLiteral("move dup1.txt to ") + tree() + QStringLiteral("/Docs"));
    ASSERT_TRUE(plan().has_value()) << driver->transcript().toStdString();
    EXPECT_EQ(plan()->kind, AssistantActionKind::move);
    // dup1.txt is not in the working set, so finding it here shows that the name was looked up in
    // the index.
    EXPECT_EQ(plan()->sources, QStringList{tree() + "/dup1.txt"});
    ASSERT_EQ(plan()->moves.size(), 1);
    EXPECT_EQ(plan()->moves[0].to, tree() + "/Docs/dup1.txt");
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.join(", ").toStdString();
    const QStringList& lines = state().chat().messages.last().activity;
    EXPECT_TRUE(lines.contains(QStringLiteral("Interpreted as: You asked to act on the files you named.")))
        << lines.join(" | ").toStdString();

    // A folder alone is used with the working set's files.
    driver->run(QStringLiteral("copy these to ") + tree() + QStringLiteral("/Docs"));
    ASSERT_TRUE(plan().has_value());
    EXPECT_EQ(plan()->kind, AssistantActionKind::copy);
    // The name from the first request does not carry over: the source is budget.txt, not dup1.txt.
    EXPECT_EQ(plan()->sources, QStringList{tree() + "/budget.txt"});
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(NamedTargetsConversationTest, ANamedFileThatCannotBeToldPreparesNothing)
{
    const struct {
        const char* request;
        const char* reply;
    } cases[] = {
        {"move nothere.txt to ~/tree/Docs",
         "I couldn't find “nothere.txt” among your indexed files, so I haven't prepared anything. Search for it "
         "first, or pick it in the list."},
        {"move same.txt to ~/tree/Docs",
         "More than one indexed file is named “same.txt”, so I haven't prepared anything. Search for it first and "
         "pick the one you mean."},
    };
    for (const auto& c : cases) {
        // Both requests run in the same conversation, and the folder they name is a good one, so
        // only the file name can stop them.
        driver->run(QString::fromUtf8(c.request));
        EXPECT_FALSE(plan().has_value()) << c.request;
        EXPECT_EQ(state().chat().messages.last().text, QString::fromUtf8(c.reply)) << c.request;
        EXPECT_TRUE(prompter.asked.isEmpty()) << c.request;
        // Declining must also end the turn, or the chat would go on waiting.
        EXPECT_FALSE(state().chatThinking());
    }
}

// Three paths that cannot be used: a real folder outside tree, a path inside tree that does not
// exist, and a path that is a file. Each must lead to the folder question while the named file is
// kept.
TEST_F(NamedTargetsConversationTest, AFolderOutsideTheLibraryIsAskedFor)
{
    for (const QString& folder : {QDir::homePath() + QStringLiteral("/elsewhere"), tree() + QStringLiteral("/nope"),
                                  tree() + QStringLiteral("/dup1.txt")}) {
        // The prompter is shared by all three passes; without this the second pass would find two
        // prompts where one is expected.
        prompter.asked.clear();
        prompter.folder = tree() + QStringLiteral("/Docs");
        driver->run(QStringLiteral("move dup1.txt to ") + folder);
        EXPECT_EQ(prompter.asked, QStringList{"Move here"}) << folder.toStdString();
        ASSERT_TRUE(plan().has_value());
        EXPECT_EQ(plan()->sources, QStringList{tree() + "/dup1.txt"});
        EXPECT_EQ(plan()->destination, tree() + "/Docs");
        // The notice may stand anywhere in the conversation, so every message is searched. Its
        // text holds the folder, so a notice from an earlier pass cannot satisfy a later one.
        bool said = false;
        for (const ChatMsg& m : state().chat().messages)
            said |= m.text == QChar(0x201C) + folder + QStringLiteral("” isn't a folder in your library, so choose "
                                                                       "where the files go.");
        EXPECT_TRUE(said) << folder.toStdString();
    }
}
