// The receipt of a carried-out action as the chat panel shows it: what
// Reveal shows before and after Undo, and the message once undone.
#include "Model/Assistant/ActionFlow.h"
#include "tests/Assistant/ConversationDriver.h"
#include "tests/Store/IndexRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Answers the rename's name question with `name`; every other question is cancelled.
class RenameAnswer : public AssistantPrompter {
public:
    // Read when the question is asked, so a test can set it after the driver is built but must do
    // so before preparing the rename.
    QString name;

    void chooseFolder(const FolderQuestion&, Answer answer) override { answer(std::nullopt); }
    void chooseSaveFile(const SaveQuestion&, Answer answer) override { answer(std::nullopt); }
    void askText(const TextQuestion&, Answer answer) override { answer(name); }
    void askSecret(const TextQuestion&, Answer answer) override { answer(std::nullopt); }
    void confirm(const TextQuestion&, std::function<void(bool)> answer) override { answer(false); }
};

} // namespace

TEST(ReceiptRevealTest, AfterAnUndoneMoveRevealShowsWhereTheFileIsNow)
{
    // Declared before the driver, like the list and the path below, because the services refer to
    // all three and must not outlive them.
    RenameAnswer prompter;
    QStringList revealed;
    const QString tree = QDir::homePath() + QStringLiteral("/tree");
    ConversationDriver driver([&](AssistantState::Services& s) {
        s.prompter = &prompter;
        // Records the path in place of showing it, so the test can compare exactly what was
        // revealed and in which order.
        s.reveal = [&](const QString& path) { revealed << path; };
        s.roots = [&] {
            SuggestedRoot r;
            r.name = QStringLiteral("tree");
            r.path = tree;
            r.selected = true;
            return QList<SuggestedRoot>{r};
        };
    });
    const QString budget = tree + QStringLiteral("/budget.txt");
    ASSERT_TRUE(writeFile(budget, "rent 900"));
    // The size matches the text written above: "rent 900" is 8 bytes.
    ASSERT_TRUE(IndexRows::add(driver.store(), {{.path = budget, .size = 8, .group = "Documents"}}));
    AssistantState& state = driver.state();
    driver.open();
    driver.run(QStringLiteral("find budget txt"));
    ASSERT_TRUE(state.chat().resultSet.has_value());

    // Waits until the action is no longer busy. The event loop has to be run by hand here so that
    // queued work reaches this thread; the wait gives up after 20000 rounds of at least a
    // millisecond, about 20 seconds or more.
    const auto settle = [&] {
        for (int i = 0; i < 20000 && state.actions()->state().busy; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        ASSERT_FALSE(state.actions()->state().busy);
    };
    // Fetched anew on each call, because Undo changes both the message and the reveal path.
    const auto receipt = [&] { return state.latestReceipt().toMap(); };

    prompter.name = QStringLiteral("budget 2026 Ω.txt");
    // Acts on the working set, which the search above filled with budget.txt.
    state.prepareAssistantAction(QStringLiteral("rename"));
    ASSERT_TRUE(state.actions()->state().plan.has_value()) << driver.transcript().toStdString();
    state.confirmAssistantAction();
    settle();
    const QString renamed = tree + QStringLiteral("/budget 2026 Ω.txt");
    ASSERT_TRUE(QFileInfo::exists(renamed));
    // Kept for the whole test: Undo and both reveals go by this one id, so the receipt must still
    // be found under it once undone.
    const QString id = receipt().value("id").toString();
    EXPECT_EQ(receipt().value("revealPath").toString(), renamed);
    state.revealReceipt(id);
    EXPECT_EQ(revealed, QStringList{renamed});

    state.undoAssistantReceipt(id);
    settle();
    // The disk is checked before the receipt, so a wrong reveal path further down can't be put
    // down to a failed undo.
    ASSERT_TRUE(QFileInfo::exists(budget));
    ASSERT_FALSE(QFileInfo::exists(renamed));
    // The message says it once, in the receipt and in the conversation.
    const QString undone = QStringLiteral("Rename file: 1 succeeded · Undone");
    EXPECT_EQ(receipt().value("message").toString(), undone);
    EXPECT_EQ(state.chat().messages.last().text, undone);
    // Counting over the whole conversation catches a second "Undone" message that a look at the
    // last one alone would miss.
    EXPECT_EQ(std::count_if(state.chat().messages.begin(), state.chat().messages.end(),
                            [](const ChatMsg& m) { return m.text.contains(QStringLiteral("Undone")); }),
              1);
    EXPECT_EQ(receipt().value("revealPath").toString(), budget);
    state.revealReceipt(id);
    // The full list is compared: one entry for each reveal, and none added by the undo itself.
    EXPECT_EQ(revealed, (QStringList{renamed, budget}));
}
