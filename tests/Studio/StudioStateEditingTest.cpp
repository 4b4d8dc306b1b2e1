// Manual editing: the page read back from the preview or the HTML source
// draft becomes a new version; pictures stay files rather than inline data.
#include "tests/Studio/StudioExportFixture.h"

#include "Model/Studio/StudioAssetInliner.h"

namespace {

// The wrapper alone is 97 characters long, so a body of four or more makes a page above the 100
// characters that saveEdits() turns away.
QString documentWith(const QString& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Report</title></head><body>" + body
        + "</body></html>";
}

// The bytes need not be a real PNG, as the tests only compare the encoded text.
QString pngUriOf(const QByteArray& bytes) { return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64()); }

} // namespace

TEST_F(StudioExportTest, SavedEditsBecomeTheNextVersion)
{
    // Five versions first, so the saved edit must be numbered v6 in both the version note and the
    // chat message.
    for (int i = 1; i <= 5; ++i)
        st->pushVersion(documentWith(QStringLiteral("<h1>Draft %1</h1>").arg(i)), QStringLiteral("note %1").arg(i));
    st->beginEditing();
    EXPECT_TRUE(st->editing());
    EXPECT_EQ(st->htmlDraft(), st->html());

    // The added doctype line makes the text differ from the plain wrapper; html() must return it
    // character for character.
    const QString edited = "<!DOCTYPE html>\n" + documentWith("<h1>Draft 5, edited by hand</h1>");
    EXPECT_TRUE(st->saveEdits(edited));
    EXPECT_FALSE(st->editing());
    ASSERT_EQ(st->versions().size(), 6);
    EXPECT_EQ(st->html(), edited);
    EXPECT_EQ(st->versionNotes().last(), "Manual edits saved (v6).");
    EXPECT_EQ(st->messageList().last().text, "Manual edits saved (v6).");
    EXPECT_EQ(versionFileNames().size(), 6); // saved with the project
}

// Shows that saveEdits() returns false and still leaves editing mode when there is nothing worth
// storing, which is why each pass calls beginEditing() again.
TEST_F(StudioExportTest, EditsThatChangeNothingStoreNothing)
{
    st->pushVersion(documentWith("<h1>Only</h1>"), "Built (v1).");
    struct Case {
        const char* name;
        QString harvested;
    } cases[] = {
        {"nothing read back", QString()},
        {"100 characters or fewer", QString(100, QLatin1Char('x'))},
        {"the stored page itself", documentWith("<h1>Only</h1>")},
    };
    for (const Case& c : cases) {
        st->beginEditing();
        EXPECT_FALSE(st->saveEdits(c.harvested)) << c.name;
        EXPECT_FALSE(st->editing()) << c.name;
        EXPECT_EQ(st->versions().size(), 1) << c.name;
    }
    st->beginEditing();
    st->discardEdits();
    EXPECT_FALSE(st->editing());
    EXPECT_EQ(st->versions().size(), 1);

    // A turn that starts while editing ends it unsaved.
    st->beginEditing();
    // Stands in for a turn starting, without running an engine.
    st->setThinking(true);
    EXPECT_FALSE(st->editing());
    EXPECT_EQ(st->versions().size(), 1);
    st->setThinking(false);
}

// Follows two pictures through a save: the chart goes back to its media link, while the dropped
// one, which has no file yet, becomes a new file in the media folder.
TEST_F(StudioExportTest, SavedEditsKeepPicturesAsFiles)
{
    // Starts with an empty cache, so the pictures come from the files written here.
    StudioAssetInliner::clearCache();
    st->pushVersion(documentWith("<img src=\"media/chart.png\"><p>Figures</p>"), "Built (v1).");
    const QString media = st->projectFolder() + "/media";
    ASSERT_TRUE(writeFile(media + "/chart.png", "CHART-BYTES"));

    // The preview shows the chart inlined; the user typed and dropped in a
    // new picture, which the page carries inline too.
    const QString inlined = StudioAssetInliner::inlineLocalAssets(st->html(), st->documentAssetRoots());
    // Makes sure the chart really is inline before the edit; otherwise the check that no base64
    // remains would prove nothing about it.
    ASSERT_TRUE(inlined.contains(pngUriOf("CHART-BYTES")));
    QString edited = inlined;
    edited.replace("<p>Figures</p>", "<p>Figures, checked</p><img src=\"" + pngUriOf("NEW-PICTURE") + "\">");

    st->beginEditing();
    ASSERT_TRUE(st->saveEdits(edited));
    const QString saved = st->html();
    EXPECT_FALSE(saved.contains("base64")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<img src=\"media/chart.png\">"));
    EXPECT_TRUE(saved.contains("Figures, checked"));

    // The new picture is a file of the media, named by its contents.
    QStringList added = QDir(media).entryList({"edit-*.png"}, QDir::Files);
    // Exactly one file: the chart must be recognised as existing media and not written a second
    // time.
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(read(media + "/" + added[0]), "NEW-PICTURE");
    EXPECT_TRUE(saved.contains("media/" + added[0]));
    EXPECT_TRUE(st->media().contains("media/" + added[0]));

    // The saved version shows the same pictures again.
    const QString shown = StudioAssetInliner::inlineLocalAssets(saved, st->documentAssetRoots());
    EXPECT_TRUE(shown.contains(pngUriOf("CHART-BYTES")));
    EXPECT_TRUE(shown.contains(pngUriOf("NEW-PICTURE")));

    // A picture the stored version embeds itself stays embedded.
    const QString ownInline = documentWith("<img src=\"" + pngUriOf("MODEL-WROTE-IT") + "\"><p>x</p>");
    st->pushVersion(ownInline, "Rebuilt (v3).");
    st->beginEditing();
    QString typed = ownInline;
    typed.replace("<p>x</p>", "<p>y</p>");
    ASSERT_TRUE(st->saveEdits(typed));
    EXPECT_TRUE(st->html().contains(pngUriOf("MODEL-WROTE-IT")));
    // Still only the file from the earlier save.
    EXPECT_EQ(QDir(media).entryList({"edit-*"}, QDir::Files).size(), 1);
}

// A draft can be applied when it is not blank and differs from html().
TEST_F(StudioExportTest, SourceDraftAppliesAsTyped)
{
    for (int i = 1; i <= 3; ++i)
        st->pushVersion(documentWith(QStringLiteral("<h1>%1</h1>").arg(i)), QStringLiteral("note %1").arg(i));
    st->beginEditing();

    struct Case {
        const char* name;
        QString draft;
        bool canApply;
    } cases[] = {
        {"unchanged", st->html(), false},
        {"blank", " \n\t", false},
        {"empty", QString(), false},
        {"changed", st->html() + " ", true},
    };
    for (const Case& c : cases) {
        st->setHtmlDraft(c.draft);
        EXPECT_EQ(st->canApplyDraft(), c.canApply) << c.name;
    }
    st->setHtmlDraft("  ");
    // Unlike saveEdits(), a refused apply keeps editing mode on, so the user can go on typing.
    st->applyHTMLDraft();
    EXPECT_TRUE(st->editing());
    EXPECT_EQ(st->versions().size(), 3);

    // With 25 characters this would be too short for saveEdits(), but a source draft has no such
    // minimum and is stored unchanged.
    const QString draft = "<p>short but as typed</p>";
    st->setHtmlDraft(draft);
    st->applyHTMLDraft();
    EXPECT_FALSE(st->editing());
    ASSERT_EQ(st->versions().size(), 4);
    EXPECT_EQ(st->html(), draft);
    EXPECT_EQ(st->versionNotes().last(), "HTML source edit applied (v4).");
}
