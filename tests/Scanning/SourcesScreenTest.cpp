// The Sources screen in the real root view: adding a fixture folder shows its
// card counting up to the folder's real number of files, then as indexed.
#include "tests/support/QuickItems.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Shell/ShellKit.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The visible text of the first visible item named `name` inside `from`.
QString visibleText(QQuickItem* from, const QString& name)
{
    // Lets callers pass the result of findItem unchecked: a card that is not there yet reads as
    // empty text, which the polling below simply retries.
    if (!from)
        return {};
    if (from->objectName() == name && from->isVisible())
        return from->property("text").toString();
    // Depth first, in child order. Empty text counts as not found, so the search moves on to the
    // next sibling.
    for (QQuickItem* c : from->childItems()) {
        const QString t = visibleText(c, name);
        if (!t.isEmpty())
            return t;
    }
    return {};
}

} // namespace

class SourcesScreenTest : public AppStateTest {
protected:
    void TearDown() override
    {
        // The view's QML works on the AppState handed to it by setQmlInstance, so the view is
        // destroyed before the base class tears down.
        view.reset();
        AppStateTest::TearDown();
    }
    std::unique_ptr<QQuickView> view;
};

TEST_F(SourcesScreenTest, AddedFolderCardCountsUpToItsFiles)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_TEST_DISPLAY"))
        GTEST_SKIP() << "KORVANE_TEST_DISPLAY is not set: run through scripts/test.sh, which starts Xvfb";
    const QString dir = home.root() + "/Fixture";
    // Spread over four subfolders by i % 4, giving 38, 38, 37 and 37 files, so reaching 150
    // requires the scan to descend into each one.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/sub%2/file%3.txt").arg(dir).arg(i % 4).arg(i), "x"));
    Settings().setBool("korvane.onboarded", true);
    settings().setTextList("korvane.selectedRoots", {});
    AppState& s = start();

    // The screen's own file from the module (the root view finds screens
    // only among the application's compiled resources).
    view = std::make_unique<QQuickView>();
    // The modules and the AppState instance must be in place before setSource, which loads the QML
    // that uses them.
    useKorvaneModules(*view->engine());
    AppState::setQmlInstance(&s);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1200, 900);
    view->setSource(korvaneView("SourcesScreen"));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    QQuickItem* content = view->rootObject();
    ASSERT_TRUE(content);

    QStringList seen;
    // Connected before the folder is added so that early counts are caught. Events are processed
    // first to let the card's text catch up with the new count.
    QObject::connect(s.sources(), &SourcesState::indexPopupCountChanged, [&] {
        QCoreApplication::processEvents();
        seen << visibleText(findItem(content, "sourceCard:" + dir), "statusLine");
    });
    s.sources()->addFolderAndIndex(QUrl::fromLocalFile(dir));
    s.scanner().waitForIdle();
    ASSERT_TRUE(waitUntil([&] {
        return visibleText(findItem(content, "sourceCard:" + dir), "statusLine") == "Scanning · 150 files";
    })) << visibleText(findItem(content, "sourceCard:" + dir), "statusLine").toStdString();
    QQuickItem* card = findItem(content, "sourceCard:" + dir);
    EXPECT_EQ(visibleText(card, "sourceTitle"), "Fixture");
    EXPECT_EQ(visibleText(card, "statePill"), "Scanning");
    ASSERT_FALSE(seen.isEmpty());
    qint64 last = -1;
    for (const QString& line : seen) {
        if (!line.startsWith("Scanning · "))
            continue;
        // Strips the line down to its digits, so "Scanning · 1,234 files" would give 1234. It
        // works on a copy because remove() edits the string in place.
        const qint64 n = QString(line).remove("Scanning · ").remove(" files").remove(',').toLongLong();
        EXPECT_GE(n, last) << "the count only rises";
        last = n;
    }

    // The scanner is already idle but the card still says Scanning; it turns to Refreshed and
    // Indexed only after the fixture's timers are moved on by hand.
    timers->advance(500);
    ASSERT_TRUE(waitUntil([&] {
        return visibleText(findItem(content, "sourceCard:" + dir), "statusLine").startsWith("Refreshed ");
    }));
    EXPECT_EQ(visibleText(findItem(content, "sourceCard:" + dir), "statePill"), "Indexed");
}
