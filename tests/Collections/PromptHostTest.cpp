// The window's prompt host: one prompt shown at a time, the others waiting
// their turn, and each answer going back to whoever asked.
#include "Model/Collections/PromptHost.h"

#include <QSignalSpy>

#include <optional>

#include <gtest/gtest.h>

TEST(PromptHost, ShowsOnePromptAtATimeAndAnswersItsAsker)
{
    PromptHost host;
    QList<PromptAnswer> first, second;
    host.ask(Prompt::text("New File Collection", "Name this collection.", "Trip", "Create"),
             [&](const PromptAnswer& a) { first << a; });
    host.ask(Prompt::open("Locate a", "Choose.", Prompt::Pick::files, false),
             [&](const PromptAnswer& a) { second << a; });
    EXPECT_TRUE(host.pending());
    EXPECT_EQ(host.kind(), "text");
    EXPECT_EQ(host.value(), "Trip");
    EXPECT_EQ(host.buttons(), (QStringList{"Create", "Cancel"}));

    host.answer(0, "Work");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].text, "Work");
    EXPECT_TRUE(first[0].confirmed());
    EXPECT_TRUE(host.pending());
    EXPECT_EQ(host.kind(), "open");
    EXPECT_EQ(host.pick(), "files");

    // A panel confirmed with nothing chosen counts as cancelled.
    host.answer(0, {}, -1, {});
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].button, -1);
    EXPECT_FALSE(host.pending());
    host.answer(0); // nothing waits: ignored
    EXPECT_EQ(first.size() + second.size(), 2);
}

TEST(PromptHost, AnAnswerMayAskTheNextQuestion)
{
    PromptHost host;
    QStringList paths;
    host.ask(Prompt::popUp("Copy to Cloud Drive", "Choose.", {"A", "Other"}, "Choose"), [&](const PromptAnswer& a) {
        EXPECT_EQ(a.choice, 1);
        host.ask(Prompt::open("Choose a Cloud Folder", "", Prompt::Pick::folders, false),
                 [&](const PromptAnswer& b) { paths = b.paths; });
    });
    EXPECT_EQ(host.choices(), (QStringList{"A", "Other"}));
    host.answer(0, {}, 1);
    EXPECT_TRUE(host.pending());
    EXPECT_EQ(host.pick(), "folders");
    host.answer(0, {}, -1, {QUrl::fromLocalFile("/tmp/x"), QUrl("https://example.org/")});
    EXPECT_EQ(paths, QStringList{"/tmp/x"});
    EXPECT_FALSE(host.pending());
}

TEST(PromptHost, AnOpenPanelStartsInItsFolder)
{
    PromptHost host;
    Prompt panel = Prompt::open("Choose a folder", "", Prompt::Pick::folders, false);
    panel.folder = "/srv/shared files";
    host.ask(panel, [](const PromptAnswer&) {});
    host.ask(Prompt::open("Choose a file", "", Prompt::Pick::files, false), [](const PromptAnswer&) {});
    EXPECT_EQ(host.folder(), QUrl::fromLocalFile("/srv/shared files"));
    host.dismiss();
    // Without a folder of its own: empty, the view starts at home.
    EXPECT_TRUE(host.folder().isEmpty());
}

// Qt's save dialog answers a typed file name as a bare absolute path (a URL
// without a scheme), a picked entry as a file: URL: both are the file.
TEST(PromptHost, ASaveAnswerIsTheFileWhetherPickedOrTyped)
{
    const struct {
        QUrl url;
        QStringList paths;
        int button;
    } cases[] = {
        {QUrl::fromLocalFile("/home/me/Harbour report.pdf"), {"/home/me/Harbour report.pdf"}, 0},
        {QUrl("/home/me/Typed name.pdf"), {"/home/me/Typed name.pdf"}, 0},
        {QUrl("Typed name.pdf"), {}, -1},
        {QUrl("https://example.org/a.pdf"), {}, -1},
    };
    for (const auto& c : cases) {
        PromptHost host;
        std::optional<PromptAnswer> got;
        host.ask(Prompt::save("Export PDF", {}, "Harbour report.pdf", "Export"), [&](const PromptAnswer& a) { got = a; });
        host.answer(0, {}, -1, {c.url});
        ASSERT_TRUE(got) << c.url.toString().toStdString();
        EXPECT_EQ(got->paths, c.paths) << c.url.toString().toStdString();
        EXPECT_EQ(got->button, c.button) << c.url.toString().toStdString();
    }
}
