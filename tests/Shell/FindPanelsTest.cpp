// Find's type sidebar and selection panel, each shown alone over a real state
// object and index after a query, in light and dark. Set KORVANE_SHOTS_DIR to
// keep the screenshots.
#include "Model/Models/TypeGroups.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Models/Vesperin.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickView>
#include <QThreadPool>

namespace {

// Runs a query for "plan" over six small files written to the test home, then loads one QML panel
// at a time against that live state. SetUp leaves the results ready, and each test changes the
// selection, filter or busy state through the state object before or after showing a panel.
// showAndKeep replaces the shared view on each call, so later item lookups act on the panel shown
// last, the dark one. Both tests rely on which files SetUp wrote.
class FindPanels : public AppStateTest {
protected:
    void SetUp() override
    {
        // Created before the state starts and any view loads, so that messages from both can be
        // captured.
        warnings = std::make_unique<WarningLog>();
        h = home.home();
        QList<ScannedFile> files;
        // All six names contain "plan", so one query finds them. The mix matters: txt and md share
        // a type group, as do png and jpg, pdf stands alone, and the key under .ssh is the one
        // sensitive path.
        for (const QString& f : {h + "/work/plan.pdf", h + "/work/plan.txt", h + "/work/plan notes.md",
                                 h + "/pics/plan.png", h + "/pics/plan.jpg", h + "/.ssh/plan.key"}) {
            ASSERT_TRUE(writeFile(f, "x"));
            ScannedFile e = fileEntry(f);
            // Uses the same lookup as the sidebar test, so the row names built there match the
            // groups indexed here.
            e.group = TypeGroups::group(e.ext);
            files << e;
        }
        addFiles(files);
        start();
        // Background work must finish, and its queued results be delivered, before the query is
        // set. The second wait below does the same for the search itself.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->find()->setSearchText(QStringLiteral("plan"));
        state->find()->refreshResults();
        QThreadPool::globalInstance()->waitForDone();
        settleEvents(50);
    }

    void TearDown() override
    {
        // The view goes first because its QML uses the state object, which the base fixture still
        // owns until its own TearDown.
        view.reset();
        warnings.reset();
        // The appearance lives in a process-wide instance, so a dark setting would otherwise carry
        // over into the next test.
        Vesperin::instance()->setAppearance("system");
        AppStateTest::TearDown();
    }

    // Shows the named component and checks that it renders without QML problems. The shot name
    // defaults to the lower-cased component name: "TypeSidebar" in light gives
    // "find-typesidebar-light", while passing "selectionpanel-busy" keeps the busy shots from
    // sharing a name with the idle ones.
    void showAndKeep(const QString& name, const QString& appearance, QSize size, const QString& shot = QString())
    {
        Vesperin::instance()->setAppearance(appearance);
        view = showKorvaneView(name, state.get(), size);
        ASSERT_TRUE(view);
        settleEvents(200);
        const QImage img = view->grabWindow();
        ASSERT_FALSE(img.isNull());
        keepShot(img, QStringLiteral("find-%1-%2").arg(shot.isEmpty() ? name.toLower() : shot, appearance));
        // Comparing with an empty list, rather than testing a flag, makes a failure print the
        // offending messages.
        EXPECT_EQ(qmlProblemsIn(WarningLog::lines()), QStringList{});
    }

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<WarningLog> warnings;
    QString h;
};

} // namespace

TEST_F(FindPanels, TypeSidebarShowsTheQueryFacets)
{
    ASSERT_FALSE(state->find()->searchFacetGroups().isEmpty());
    const QString docs = TypeGroups::group("txt").value_or(QString());
    // Expansion and filter are set before the view exists, so the first frame already draws the
    // group open and selected.
    state->find()->typeFacets()->toggleExpanded(docs);
    state->find()->setTypeFilter(docs);
    for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")})
        showAndKeep(QStringLiteral("TypeSidebar"), appearance, QSize(234, 420));

    // Only a group of two extensions or more has the button that opens it: a
    // group of one has none for Tab or a screen reader to land on.
    const struct {
        QString ext;
        bool opens;
    } cases[] = {{"txt", true}, {"png", true}, {"pdf", false}};
    for (const auto& c : cases) {
        const QString group = TypeGroups::group(c.ext).value_or(QString());
        QQuickItem* row = findItem(view->rootObject(), "typeRow:" + group);
        QQuickItem* disclosure = findItem(view->rootObject(), "typeDisclosure:" + group);
        // The disclosure item must exist even for pdf, where it is merely invisible and out of the
        // tab order.
        ASSERT_TRUE(row && disclosure) << group.toStdString();
        EXPECT_EQ(row->property("expandable").toBool(), c.opens) << group.toStdString();
        EXPECT_EQ(disclosure->isVisible(), c.opens) << group.toStdString();
        EXPECT_EQ(disclosure->activeFocusOnTab(), c.opens) << group.toStdString();
    }
}

TEST_F(FindPanels, SelectionPanelActsOnTheTickedResults)
{
    // A toast still showing does not hide the count of what was shared.
    const QList<ScannedFile> results = state->find()->displayResults();
    // Sharing skips sensitive paths, so picking plan.key here would not give the count of one
    // expected below.
    const auto plain = std::find_if(results.cbegin(), results.cend(),
                                    [&](const ScannedFile& f) { return f.id >= 0 && !state->access()->isSensitivePath(f.path); });
    ASSERT_NE(plain, results.cend());
    const ScannedFile first = *plain;
    state->shell()->flashToast(QStringLiteral("an earlier message"));
    state->find()->toggleResultSelection(first.id);
    state->access()->shareSelectionWithAI();
    EXPECT_EQ(state->shell()->toastMsg(), QStringLiteral("Shared 1 file with AI"));

    // The share above cleared its tick, so this starts from an empty selection.
    state->find()->selectAllResults();
    const qint64 all = state->find()->selectableResultCount();
    ASSERT_GE(all, 6);
    EXPECT_EQ(state->find()->selectedResultIDs().size(), all);
    for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")})
        showAndKeep(QStringLiteral("SelectionPanel"), appearance, QSize(256, 420));
    // The lock button is live: it asks for the password.
    QQuickItem* lock = findItem(view->rootObject(), QStringLiteral("passwordZipButton"));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->property("available").toBool());
    QMetaObject::invokeMethod(lock, "activated");
    EXPECT_EQ(state->prompts()->title(), QStringLiteral("Password-protect"));
    // The prompt has to be gone before the collection step, which waits for a pending prompt and
    // would otherwise be satisfied by this one.
    state->prompts()->dismiss();
    // While a job on the selection runs, its line shows and the actions rest.
    state->fileActions()->setSelectionBusy(QStringLiteral("Archiving 12…"));
    for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")})
        showAndKeep(QStringLiteral("SelectionPanel"), appearance, QSize(256, 420), QStringLiteral("selectionpanel-busy"));
    // An empty string ends the busy state; the view stays open and its buttons are used again
    // below.
    state->fileActions()->setSelectionBusy(QString());

    // The seven actions in the panel's order; "Add to File Collection…" asks
    // for a collection, links the ticked files into it and unticks them.
    QStringList labels;
    for (const QString& name : QStringList{"shareWithAIButton", "addToCollectionButton", "assignTagButton", "copyToFolderButton",
                                "glacierButton", "packageButton", "passwordZipButton"}) {
        QQuickItem* b = findItem(view->rootObject(), name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        labels << b->property("label").toString();
    }
    EXPECT_EQ(labels, QStringList({"Share with AI", "Add to File Collection\u2026", "Assign tag\u2026",
                                   "Copy to folder\u2026", "Compress to Glacier\u2026", "Package as one .zip\u2026",
                                   "Password-protect .zip\u2026"}));
    QMetaObject::invokeMethod(findItem(view->rootObject(), QStringLiteral("addToCollectionButton")), "activated");
    ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }));
    EXPECT_EQ(state->prompts()->title(), QStringLiteral("New File Collection"));
    state->prompts()->answer(0, QStringLiteral("Plans"));
    // Unticking and the new collection are each waited for, since neither need be complete when
    // answer returns.
    ASSERT_TRUE(waitUntil([&] { return state->find()->selectedResultIDs().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return state->fileCollections()->collections().size() == 1; }));
    const FileCollection made = state->fileCollections()->collections().first();
    EXPECT_EQ(made.name, QStringLiteral("Plans"));
    // Reads the links back from the store. Collections take every ticked file, the sensitive one
    // included: with six results, six items are linked.
    EXPECT_EQ(state->store().collectionItems(made.id).size(), all);
    // Adding to the collection emptied the selection, so sharing needs it filled again.
    state->find()->selectAllResults();

    // Sharing leaves the sensitive place out and says so, then unticks.
    state->access()->shareSelectionWithAI();
    // The file shared at the start is among these results and counts once: six results less
    // plan.key leave five.
    EXPECT_EQ(state->access()->nominated().size(), all - 1);
    EXPECT_TRUE(state->shell()->toastMsg().value_or(QString()).contains("plan.key"));
    EXPECT_TRUE(state->find()->selectedResultIDs().isEmpty());
}
