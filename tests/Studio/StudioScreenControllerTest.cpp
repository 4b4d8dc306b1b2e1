// The studio screen's state over a real studio: the toolbar follows the
// versions and the editing flag, the commands step through versions and
// refuse what their control forbids, the title field commits on losing the
// focus, the first-run offer and the chooser's hand-over to the new-document
// sheet, a turn that ends manual editing, and the navigator's and picker's
// lists.
#include "Model/Studio/StudioScreenController.h"
#include "tests/Studio/StudioStateFixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QWindow>
#include <QSignalSpy>

namespace {

class StudioScreenTest : public StudioStateTest {
protected:
    StudioScreenController screen;

    void SetUp() override { screen.setStudio(st.get()); }

    QStringList column(QAbstractItemModel* model, const QByteArray& role)
    {
        const int r = model->roleNames().key(role);
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->data(model->index(i, 0), r).toString();
        return out;
    }
};

} // namespace

TEST_F(StudioScreenTest, ToolbarFollowsTheVersionsAndSteps)
{
    EXPECT_FALSE(screen.versionControlsShown());
    EXPECT_EQ(screen.headerLine(), "No brand imported");

    pushVersions(3);
    QSignalSpy derived(&screen, &StudioScreenController::derivedChanged);
    st->showVersion(1);
    EXPECT_GT(derived.count(), 0);
    EXPECT_TRUE(screen.versionControlsShown());
    EXPECT_EQ(screen.versionLabel(), "v2/3");
    EXPECT_TRUE(screen.canPrevious());
    EXPECT_TRUE(screen.canNext());

    screen.previousVersion();
    EXPECT_EQ(st->versionIx(), 0);
    EXPECT_FALSE(screen.canPrevious());
    screen.previousVersion();
    EXPECT_EQ(st->versionIx(), 0);

    screen.nextVersion();
    screen.nextVersion();
    EXPECT_EQ(st->versionIx(), 2);
    EXPECT_FALSE(screen.canNext());
    screen.nextVersion();
    EXPECT_EQ(st->versionIx(), 2);
    EXPECT_EQ(screen.versionLabel(), "v3/3");
    // Every step is saved with the project.
    EXPECT_EQ(manifest().value("versionIx").toInt(), 2);
}

TEST_F(StudioScreenTest, HeaderLineNamesPageBrandAndSources)
{
    kit("Acme");
    st->startNewDocument("Report", StudioPageSpec{794, 1123, "A4"});
    st->addSource(file("/docs/a.pdf", 1));
    st->addSource(file("/docs/b.csv", 2));
    screen.appeared();
    EXPECT_EQ(screen.headerLine(), QString::fromUtf8("A4 · Brand: Acme · 2 source files"));
}

TEST_F(StudioScreenTest, EditingFreezesTheDocumentCommands)
{
    pushVersions(3);
    st->showVersion(1);
    QSignalSpy edit(&screen, &StudioScreenController::editingToggleRequested);
    QSignalSpy pdf(&screen, &StudioScreenController::exportPDFRequested);
    QSignalSpy html(&screen, &StudioScreenController::exportHTMLRequested);

    screen.toggleEditing();
    EXPECT_EQ(edit.count(), 1);
    screen.setEditing(true); // the preview turned editing on
    EXPECT_EQ(screen.editLabel(), "Save edits");

    screen.toggleProjects();
    screen.previousVersion();
    screen.nextVersion();
    screen.openVersions();
    screen.showHTMLSource();
    screen.exportPDF();
    screen.exportHTML();
    screen.newDocument();
    EXPECT_FALSE(screen.showProjects());
    EXPECT_EQ(st->versionIx(), 1);
    EXPECT_FALSE(screen.showVersions());
    EXPECT_FALSE(screen.showSource());
    EXPECT_EQ(pdf.count(), 0);
    EXPECT_EQ(html.count(), 0);
    EXPECT_FALSE(screen.showNewDoc());

    // The navigator toggle and "Save edits" stay on.
    screen.toggleNavigator();
    EXPECT_FALSE(screen.showNavigator());
    EXPECT_EQ(screen.navigatorHelp(), "Show the page navigator");
    screen.toggleEditing();
    EXPECT_EQ(edit.count(), 2);

    screen.setEditing(false);
    screen.showHTMLSource();
    EXPECT_TRUE(screen.showSource());
    screen.showPreview();
    screen.showPreview(); // already on the preview: no change
    EXPECT_FALSE(screen.showSource());
    screen.exportPDF();
    screen.exportHTML();
    EXPECT_EQ(pdf.count(), 1);
    EXPECT_EQ(html.count(), 1);
    screen.toggleProjects();
    EXPECT_TRUE(screen.showProjects());
    screen.newDocument();
    EXPECT_TRUE(screen.showNewDoc());
}

TEST_F(StudioScreenTest, ATurnOnlyBlocksEditingAndEndsAnEditUnsaved)
{
    pushVersions(2);
    screen.setEditing(true);
    QSignalSpy abandoned(&screen, &StudioScreenController::editingAbandoned);
    QSignalSpy edit(&screen, &StudioScreenController::editingToggleRequested);
    st->setThinking(true);
    EXPECT_EQ(abandoned.count(), 1);
    EXPECT_FALSE(screen.editing());
    EXPECT_EQ(st->versions().size(), 2);

    EXPECT_FALSE(screen.canEdit());
    screen.toggleEditing();
    EXPECT_EQ(edit.count(), 0);
    EXPECT_TRUE(screen.canPrevious());
    EXPECT_TRUE(screen.canExport());
    EXPECT_TRUE(screen.canStartNew());

    // A turn that starts without editing changes no flag.
    st->setThinking(false);
    st->setThinking(true);
    EXPECT_EQ(abandoned.count(), 1);
}

TEST_F(StudioScreenTest, TitleCommitsOnLosingFocusAndKeepsWhatTheUserTypes)
{
    st->startNewDocument("Quarterly", StudioPageSpec{794, 1123, "A4"});
    screen.appeared();
    EXPECT_EQ(screen.titleDraft(), "Quarterly");

    // Blank: the name comes back, nothing is renamed.
    screen.setTitleFocused(true);
    screen.setTitleDraft("   \n");
    screen.setTitleFocused(false);
    EXPECT_EQ(screen.titleDraft(), "Quarterly");
    EXPECT_EQ(st->docName(), "Quarterly");

    // Trimmed.
    screen.setTitleFocused(true);
    screen.setTitleDraft("  Annual review \n");
    screen.setTitleFocused(false);
    EXPECT_EQ(st->docName(), "Annual review");

    // A rename from elsewhere while the field has focus is not shown, and the
    // typed text wins when the focus leaves.
    screen.setTitleFocused(true);
    screen.setTitleDraft("Board pack");
    st->renameDocument("Renamed elsewhere");
    EXPECT_EQ(screen.titleDraft(), "Board pack");
    screen.setTitleFocused(false);
    EXPECT_EQ(st->docName(), "Board pack");

    // Without focus a new name is copied into the field.
    st->renameDocument("From the drawer");
    EXPECT_EQ(screen.titleDraft(), "From the drawer");
}

TEST_F(StudioScreenTest, FirstRunOpensTheChooserOnceAndHandsOverToTheNewDocumentSheet)
{
    // A saved project, then a blank studio.
    pushVersions(1);
    st->clear();

    screen.appeared();
    EXPECT_TRUE(screen.showStart());
    EXPECT_FALSE(screen.showNewDoc());
    EXPECT_TRUE(st->promptedNewDoc);

    // Closed without choosing: nothing follows, and a new visit offers nothing.
    screen.startChooserClosed();
    EXPECT_FALSE(screen.showNewDoc());
    StudioScreenController again;
    again.setStudio(st.get());
    again.appeared();
    EXPECT_FALSE(again.showStart());

    // "Start new" in the chooser: the new-document sheet follows it.
    screen.setShowStart(true);
    screen.setStartNewAfterChooser(true);
    screen.startChooserClosed();
    EXPECT_FALSE(screen.showStart());
    EXPECT_FALSE(screen.startNewAfterChooser());
    EXPECT_TRUE(screen.showNewDoc());
}

TEST_F(StudioScreenTest, FirstRunWithABrandButNoProjectsOffersANewDocument)
{
    kit("Acme");
    screen.appeared();
    EXPECT_FALSE(screen.showStart());
    EXPECT_TRUE(screen.showNewDoc());
}

TEST_F(StudioScreenTest, FirstRunOnAStartedDocumentOffersNothing)
{
    kit("Acme");
    st->startNewDocument("Report", StudioPageSpec{794, 1123, "A4"});
    screen.appeared();
    EXPECT_FALSE(screen.showStart());
    EXPECT_FALSE(screen.showNewDoc());
    EXPECT_FALSE(st->promptedNewDoc);
}

TEST_F(StudioScreenTest, PickerOrdersTemplatesByThePageFormatAndClosesOnAChoice)
{
    QAbstractItemModelTester tester(screen.templates(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(screen.templates(), "templateId").first(), "cover");
    st->startNewDocument("Deck", StudioPageSpec{1280, 720, "16:9 slides"});
    EXPECT_EQ(column(screen.templates(), "templateId"),
              (QStringList{"slide-title", "slide-content", "cover", "section", "twocol", "kpi", "table", "figure"}));
    EXPECT_EQ(column(screen.templates(), "help").first(), "Insert a Title slide page styled by the current brand");
    EXPECT_EQ(column(screen.templates(), "blurb").last(), "Full-bleed image + caption");

    QSignalSpy chosen(&screen, &StudioScreenController::templatePageRequested);
    screen.openTemplates();
    EXPECT_TRUE(screen.showTemplates());
    screen.chooseTemplate("cover");
    EXPECT_FALSE(screen.showTemplates());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), "cover");
}

TEST_F(StudioScreenTest, NavigatorShowsHintSpinnerThenThePagesWithTheirOwnNumbers)
{
    QAbstractItemModelTester tester(screen.pages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(screen.navigatorShown());
    st->startNewDocument("Report", StudioPageSpec{794, 1123, "A4"});
    EXPECT_TRUE(screen.navigatorShown());
    EXPECT_EQ(screen.navigatorBody(), "hint");

    pushVersions(1);
    EXPECT_EQ(screen.navigatorBody(), "spinner");

    // The second page's picture failed: the others keep their numbers.
    screen.setPages({{0, "image://p/0", 0.0}, {2, "image://p/2", 0.5}, {3, "image://p/3", 0.75}});
    EXPECT_EQ(screen.navigatorBody(), "pages");
    EXPECT_EQ(column(screen.pages(), "caption"), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(column(screen.pages(), "help").at(1), "Jump to page 3");

    QSignalSpy scroll(&screen, &StudioScreenController::scrollRequested);
    screen.jumpToPage(0.5);
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_DOUBLE_EQ(scroll.first().first().toDouble(), 0.5);

    screen.toggleNavigator();
    EXPECT_FALSE(screen.navigatorShown());
}

namespace {

// A window that counts the keys it receives.
class KeyWindow : public QWindow {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

} // namespace

TEST_F(StudioScreenTest, CtrlVTakesClipboardImagesOnlyWhileTheScreenShows)
{
    int offers = 0;
    bool images = true;
    FeatureContext context;
    context.settings = &settings;
    StudioState::Services services;
    // The clipboard holds a picture, or only text.
    QMimeData picture;
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    picture.setImageData(pixels);
    QMimeData text;
    text.setText("words");
    services.clipboard = [&]() -> const QMimeData* {
        ++offers;
        return images ? &picture : &text;
    };
    StudioState studio(context, services);
    StudioScreenController shown;
    shown.setStudio(&studio);
    KeyWindow window;
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QStringLiteral("v"));
        QCoreApplication::sendEvent(&window, &event);
    };

    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(offers, 0) << "not before the screen shows";
    EXPECT_EQ(window.keys, 1);

    shown.appeared();
    shown.appeared(); // one filter, however often it shows
    window.keys = 0;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool offered;
    };
    const Case cases[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, true},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+V", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, false},
        {"Ctrl+V on the keypad", Qt::Key_V, Qt::ControlModifier | Qt::KeypadModifier, false},
        {"V", Qt::Key_V, Qt::NoModifier, false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        offers = 0;
        window.keys = 0;
        press(c.key, c.modifiers);
        EXPECT_EQ(offers, c.offered ? 1 : 0) << c.name;
        // Taken images use the key up; anything else reaches the window.
        EXPECT_EQ(window.keys, c.offered ? 0 : 1) << c.name;
    }

    // No images on the clipboard: the key pastes as usual.
    images = false;
    offers = 0;
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(window.keys, 2);

    // Gone with the screen.
    images = true;
    shown.disappeared();
    EXPECT_FALSE(shown.catchesPaste());
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(window.keys, 3);
}

TEST_F(StudioScreenTest, FilesDroppedOnThePreviewGoToTheMedia)
{
    const QString logo = home.root() + "/pics/logo.png";
    QDir().mkpath(QFileInfo(logo).path());
    QImage pixels(6, 6, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    ASSERT_TRUE(pixels.save(logo));
    const QList<QUrl> urls{QUrl::fromLocalFile(logo), QUrl::fromLocalFile(home.root() + "/docs/brief.pdf")};
    screen.dropFiles(urls);
    // The picture is copied into the document's media; the other file is not.
    EXPECT_EQ(st->media(), QStringList{"media/logo.png"});
    EXPECT_TRUE(QFileInfo::exists(openFolder() + "/media/logo.png"));
    screen.dropFiles({});
    EXPECT_EQ(st->media().size(), 1);
}
