// The window's prompt host: one prompt shown at a time, the others waiting
// their turn, and each answer going back to whoever asked.
#include "Model/Collections/PromptHost.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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

// Saving where a file of that name is: the person is asked before it is
// written over (Cancel the safe answer); "Replace" saves there, "Cancel" or
// Escape asks where to save again. A name typed without the extension the
// save is for gets it, and it is that file that is looked for.
TEST(PromptHost, SavingOverAFileAsksFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString taken = dir.filePath("Harbour report.pdf");
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4") > 0);
    file.close();
    const QString fresh = dir.filePath("Other.pdf");
    const struct {
        const char* what;
        QString typed;
        int replaceAnswer; // -2: no question expected
        QStringList saved; // empty: nothing saved yet, the save question is back
    } cases[] = {
        {"a new name", fresh, -2, {fresh}},
        {"the extension added", dir.filePath("Other"), -2, {fresh}},
        {"an existing file, replaced", taken, 0, {taken}},
        {"an existing file, without its extension", dir.filePath("Harbour report"), 0, {taken}},
        {"an existing file, not replaced", taken, 1, {}},
        {"an existing file, the question dismissed", taken, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PromptHost host;
        QList<PromptAnswer> got;
        host.ask(Prompt::save("Export PDF", {}, "Harbour report.pdf", "Export"), [&](const PromptAnswer& a) { got << a; });
        host.answer(0, {}, -1, {QUrl::fromLocalFile(c.typed)});
        if (c.replaceAnswer != -2) {
            ASSERT_TRUE(got.isEmpty()) << "saved over the file without asking";
            ASSERT_TRUE(host.pending());
            EXPECT_EQ(host.kind(), "alert");
            EXPECT_EQ(host.title(), "“Harbour report.pdf” already exists. Replace it?");
            EXPECT_EQ(host.buttons(), (QStringList{"Replace", "Cancel"}));
            EXPECT_TRUE(host.warning());
            host.answer(c.replaceAnswer);
        }
        if (c.saved.isEmpty()) {
            EXPECT_TRUE(got.isEmpty());
            ASSERT_TRUE(host.pending());
            EXPECT_EQ(host.kind(), "save");
            EXPECT_EQ(host.value(), "Harbour report.pdf");
            host.dismiss();
            ASSERT_EQ(got.size(), 1);
            EXPECT_FALSE(got[0].confirmed());
        } else {
            ASSERT_EQ(got.size(), 1);
            EXPECT_TRUE(got[0].confirmed());
            EXPECT_EQ(got[0].paths, c.saved);
        }
        EXPECT_FALSE(host.pending());
        QFile kept(taken);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "%PDF-1.4") << "the host itself writes nothing";
    }
}

// The kinds of file a panel lists are the question's own: the next question
// without any lists every file again. A save narrowed to its kinds still puts
// its extension on a name typed without one (the panel adds none itself):
// what it writes is of that kind whatever name was typed.
TEST(PromptHost, APanelListsTheKindsOfItsQuestionAndASaveStillGetsItsExtension)
{
    PromptHost host;
    QStringList asked;
    Prompt html = Prompt::save("Export HTML", {}, "Document.html", "Export");
    html.extensions = {"html", "htm"};
    html.nameFilters = {"HTML documents (*.html *.htm)"};
    Prompt bundle = Prompt::open("Import", "", Prompt::Pick::filesAndFolders, false);
    bundle.nameFilters = {"Korvane bundles (*.korvane)", "Zip archives (*.zip)", "All files (*)"};
    const struct {
        const char* what;
        Prompt prompt;
        QUrl chosen;
        QStringList nameFilters;
        QStringList answered;
    } cases[] = {
        {"a save, a name typed bare", html, QUrl("/home/me/Harbour"), {"HTML documents (*.html *.htm)"},
         {"/home/me/Harbour.html"}},
        {"a save, the other extension", html, QUrl("/home/me/Harbour.htm"), {"HTML documents (*.html *.htm)"},
         {"/home/me/Harbour.htm"}},
        {"a save, a name of another kind", html, QUrl("/home/me/Harbour.txt"), {"HTML documents (*.html *.htm)"},
         {"/home/me/Harbour.txt.html"}},
        {"an open, a file of any kind", bundle, QUrl::fromLocalFile("/home/me/from Ana.bin"),
         {"Korvane bundles (*.korvane)", "Zip archives (*.zip)", "All files (*)"}, {"/home/me/from Ana.bin"}},
        {"an open without kinds", Prompt::open("Add to vault", "", Prompt::Pick::filesAndFolders, true),
         QUrl::fromLocalFile("/home/me/notes.txt"), {}, {"/home/me/notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PromptAnswer> got;
        // Each after a question of other kinds, answered first.
        host.ask(bundle, [](const PromptAnswer&) {});
        host.ask(c.prompt, [&](const PromptAnswer& a) { got = a; });
        host.dismiss();
        ASSERT_TRUE(host.pending());
        EXPECT_EQ(host.nameFilters(), c.nameFilters);
        host.answer(0, {}, -1, {c.chosen});
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->confirmed());
        EXPECT_EQ(got->paths, c.answered);
        EXPECT_FALSE(host.pending());
    }
}
