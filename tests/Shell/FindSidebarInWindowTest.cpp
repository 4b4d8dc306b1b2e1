// Find's type sidebar in the main window, where the screen is loaded into the
// window's body as the application shows it: a search whose results belong
// to no type group says so under "All types", and the sidebar reports no QML
// problem while it follows one search after another.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Models/TypeGroups.h"
#include "tests/Search/SearchTestSupport.h"

#include <QThreadPool>

class FindSidebarInWindow : public ShellWindowTest {
protected:
    void searchFor(const QString& text)
    {
        state->find()->setSearchText(text);
        state->find()->submitSearch();
        QThreadPool::globalInstance()->waitForDone();
        settle(300);
    }
};

TEST_F(FindSidebarInWindow, ResultsOfNoTypeGroupSaySoUnderAllTypes)
{
    const QString h = home.home();
    ScannedFile typed = fileEntry(h + "/moorings/berth list.txt");
    typed.group = TypeGroups::group(typed.ext);
    addFiles({fileEntry(h + "/moorings", 0, true), fileEntry(h + "/moorings.qqz"), typed});
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    g_shellWarnings.clear();

    const struct {
        const char* text;
        const char* allTypes; // the count of "All types"
        const char* note;     // under it ("<hidden>": none)
    } searches[] = {
        {"moorings", "2", "No typed files in these results"}, // the folder and the file of no group
        {"berth", "1", "<hidden>"},
        {"moorings", "2", "No typed files in these results"},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text);
        searchFor(QString::fromLatin1(s.text));
        QQuickItem* all = shown("typeRow:all");
        ASSERT_TRUE(all);
        EXPECT_EQ(findItem(all, "typeRowCount")->property("text").toString(), QString::fromLatin1(s.allTypes));
        EXPECT_EQ(shownText("typeSidebarNote"), QString::fromLatin1(s.note));
    }
    shot(w, "find-sidebar-no-typed-files");
    // (Nothing is logged: a view that cannot make a part of itself says
    // only "QQmlComponent: Component is not ready".)
    EXPECT_EQ(g_shellWarnings, QStringList{});
}
