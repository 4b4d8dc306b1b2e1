// The open Find screen follows the index: after a refresh (the top bar's
// button) it lists the files the walk added and drops those it took away,
// whether it shows every file or a folder being browsed, which stays open
// with its picked file (as it does when a full scan ends or a source is
// found offline). Real walks of a real source into a real index.
#include "tests/AppState/AppStateFixture.h"

namespace {

class FindFollowsTheIndexTest : public AppStateTest {
protected:
    QString docs() const { return home.root() + "/Docs"; }

    AppState& startOnFind()
    {
        settings().setTextList("korvane.selectedRoots", {docs()});
        openStore();
        AppState& s = start();
        refreshToItsEnd();
        s.shell()->goScreen(AppScreen::find);
        s.find()->setFindBrowse(true);
        return s;
    }
    QStringList shown() const
    {
        QStringList paths;
        for (const ScannedFile& f : state->find()->displayResults())
            paths << f.path;
        paths.sort();
        return paths;
    }
    // Waits for Find to list `paths` (among the folders it lists too) and
    // none of `gone`.
    bool lists(const QStringList& paths, const QStringList& gone = {})
    {
        return waitUntil([&] {
            const QStringList now = shown();
            for (const QString& p : paths)
                if (!now.contains(p))
                    return false;
            for (const QString& p : gone)
                if (now.contains(p))
                    return false;
            return true;
        });
    }
};

} // namespace

TEST_F(FindFollowsTheIndexTest, EveryFileShownListsWhatARefreshAddedAndDropsWhatItTookAway)
{
    ASSERT_TRUE(writeFile(docs() + "/a.txt", "first"));
    AppState& s = startOnFind();
    ASSERT_TRUE(lists({docs() + "/a.txt"})) << shown().join(", ").toStdString();

    ASSERT_TRUE(writeFile(docs() + "/b.txt", "second"));
    ASSERT_TRUE(QFile::remove(docs() + "/a.txt"));
    refreshToItsEnd();
    EXPECT_TRUE(lists({docs() + "/b.txt"}, {docs() + "/a.txt"})) << shown().join(", ").toStdString();
    EXPECT_FALSE(s.find()->browsePath().has_value());
}

TEST_F(FindFollowsTheIndexTest, AFolderBeingBrowsedIsListedAgainInPlaceWithItsPickedFile)
{
    ASSERT_TRUE(writeFile(docs() + "/Reports/a.txt", "first report"));
    ASSERT_TRUE(writeFile(docs() + "/Reports/c.txt", "third report"));
    AppState& s = startOnFind();
    const std::optional<ScannedFile> folder = s.store().fileRow(docs() + "/Reports");
    ASSERT_TRUE(folder && folder->isDir);
    s.find()->browseInto(*folder);
    ASSERT_TRUE(lists({docs() + "/Reports/a.txt", docs() + "/Reports/c.txt"})) << shown().join(", ").toStdString();
    const std::optional<ScannedFile> picked = s.store().fileRow(docs() + "/Reports/c.txt");
    ASSERT_TRUE(picked);
    s.find()->selectResult(*picked);

    // A refresh that found a new file, the end of a full scan, another
    // source found disconnected: each lists the folder again where it is.
    ASSERT_TRUE(writeFile(docs() + "/Reports/b.txt", "second report"));
    ASSERT_TRUE(writeFile(docs() + "/elsewhere.txt", "not in the folder"));
    const std::pair<const char*, std::function<void()>> events[] = {
        {"a refresh", [this] { refreshToItsEnd(); }},
        {"a full scan's end", [&s] { Q_EMIT s.sources()->fullScanFinished(); }},
        {"a source found offline", [&s] { Q_EMIT s.sources()->offlineSourcesFound({QStringLiteral("/media/gone")}); }},
    };
    for (const auto& [what, happen] : events) {
        SCOPED_TRACE(what);
        s.find()->setDisplayResults({});
        happen();
        EXPECT_TRUE(lists({docs() + "/Reports/a.txt", docs() + "/Reports/b.txt", docs() + "/Reports/c.txt"}))
            << shown().join(", ").toStdString();
        EXPECT_FALSE(shown().contains(docs() + "/elsewhere.txt"));
        EXPECT_EQ(s.find()->browsePath().value_or(QString()), docs() + "/Reports") << "still in the folder";
        ASSERT_TRUE(s.find()->selectedFileObj().has_value());
        EXPECT_EQ(s.find()->selectedFileObj()->path, docs() + "/Reports/c.txt") << "the picked file stays picked";
    }
}
