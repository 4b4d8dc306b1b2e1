// Incoming korvane:// links: ask, search, the Slack sign-in callback, and a
// share with assistants that waits for the user's confirmation. Malformed
// and foreign links do nothing.
#include "AppStateFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Feeds links into a started AppState and checks where each one lands: an ask request, the search
// field and screen, a waiting sign-in, or a share held until it is confirmed. The fixture replaces
// the ask, nominate and open-app actions with recorders, so tests read lists instead of reaching a
// real assistant or allow list. A counter of activation requests stays at zero for foreign and
// over-long links. Share tests depend on order: a link fills the pending share, and confirming or
// cancelling ends it before the next one is sent.
class LinksTest : public AppStateTest {
protected:
    // This starts the state object, so a test that needs stored settings must write them before
    // the call.
    AppState& startWithActions()
    {
        AppState& st = start();
        st.links()->linkActions.ask = [this](const std::optional<QString>& q) { asked << q.value_or("<none>"); };
        st.links()->linkActions.nominate = [this](const QStringList& paths) {
            nominated << paths;
            // The returned number is what the toast counts: two nominated paths give "Added 2
            // files".
            return qint64(paths.size());
        };
        // The answer comes at once, so the toast can be checked right after the confirmation.
        // Success is reported for claude alone, which lets another known assistant exercise the
        // failure text.
        st.links()->linkActions.openProviderApp = [this](const QString& p, std::function<void(bool)> done) {
            opened << p;
            done(p == "claude");
        };
        QObject::connect(&st, &AppState::activateRequested, [this] { ++activations; });
        return st;
    }

    QStringList asked;
    QList<QStringList> nominated;
    QStringList opened;
    int activations = 0;
};

TEST_F(LinksTest, AskAndSearchLinksRoute)
{
    AppState& st = startWithActions();
    struct Case {
        const char* link;
        const char* asked;      // nullptr: no ask
        const char* searchText; // nullptr: no search
        bool palette;
    };
    // With both query=ab and q=cd the search text is ab. Encoded spaces are decoded and kept in
    // the search field, while the recent list gets the trimmed text. A missing or empty q opens
    // the palette and leaves the search text as it was.
    const Case cases[] = {
        {"korvane://ask", "<none>", nullptr, false},
        {"korvane://ask?text=what%20is%20big", "what is big", nullptr, false},
        {"korvane://search?q=invoices", nullptr, "invoices", false},
        {"korvane://search?query=ab&q=cd", nullptr, "ab", false},
        {"korvane://search?q=%20spaced%20", nullptr, " spaced ", false},
        {"korvane://search", nullptr, nullptr, true},
        {"korvane://search?q=", nullptr, nullptr, true},
        // The scheme's case does not matter, forwarded or given at launch.
        {"Korvane://search?q=mixed", nullptr, "mixed", false},
        {"KORVANE://ask", "<none>", nullptr, false},
    };
    for (const Case& c : cases) {
        // Each case starts from the same reset state, so a value left by the previous link cannot
        // satisfy this one's checks.
        asked.clear();
        st.find()->setSearchText("before");
        st.palette()->setPaletteOpen(false);
        st.shell()->setScreen(AppScreen::onboard);
        st.shell()->setMoreMenuOpen(true);
        st.links()->handleIncomingLink(c.link);
        EXPECT_EQ(asked, c.asked ? QStringList{c.asked} : QStringList{}) << c.link;
        if (c.searchText) {
            EXPECT_EQ(st.find()->searchText(), QString(c.searchText)) << c.link;
            EXPECT_EQ(st.shell()->screen(), AppScreen::find) << c.link;
            EXPECT_FALSE(st.shell()->moreMenuOpen()) << c.link;
            EXPECT_EQ(st.find()->recentSearches().first(), QString(c.searchText).trimmed()) << c.link; // submitted
        } else {
            EXPECT_EQ(st.find()->searchText(), "before") << c.link;
        }
        EXPECT_EQ(st.palette()->paletteOpen(), c.palette) << c.link;
    }
    // The counter runs on through the loop: one activation for each link, including those that
    // just open the palette.
    EXPECT_EQ(activations, int(std::size(cases)));
}

TEST_F(LinksTest, ForeignAndMalformedLinksDoNothing)
{
    AppState& st = startWithActions();
    // The first link merely begins like the scheme, so a prefix match would let it through. The
    // others have a different scheme, no scheme or nothing usable as a link.
    for (const char* link : {"korvanex://search?q=x", "http://search?q=x", "search?q=x", "", "korvane", "::::"}) {
        st.links()->handleIncomingLink(link);
        EXPECT_EQ(activations, 0) << link;
    }
    // The entry that takes a ready QUrl has to refuse foreign and empty input just as the text
    // entry does.
    st.links()->handleIncomingURL(QUrl("http://ask"));
    st.links()->handleIncomingURL(QUrl());
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(nominated.isEmpty());
}

TEST_F(LinksTest, SlackCallbackResumesTheWaitingSignInOnce)
{
    AppState& st = startWithActions();
    QList<QUrl> resumed;
    // A call without a URL is recorded as an empty QUrl, so the list size counts each call of the
    // waiter.
    st.slack()->oauthWaiter = [&](std::optional<QUrl> u) { resumed << u.value_or(QUrl()); };
    st.links()->handleIncomingLink("korvane://slack-callback?code=abc");
    ASSERT_EQ(resumed.size(), 1);
    EXPECT_EQ(resumed.first().query(), "code=abc");
    // The waiter is cleared once it has been used, so a repeated callback cannot resume the same
    // sign-in twice. Both links still request activation, hence the count of two at the end.
    EXPECT_FALSE(st.slack()->oauthWaiter);
    st.links()->handleIncomingLink("korvane://slack-callback?code=again"); // nothing waiting
    EXPECT_EQ(resumed.size(), 1);
    EXPECT_EQ(activations, 2);
}

TEST_F(LinksTest, AShareWaitsForConfirmationThenReportsTheResult)
{
    AppState& st = startWithActions();
    // Repeated path values are kept in link order, and the provider is lowered from Claude to
    // claude before it is compared or passed on.
    st.links()->handleIncomingLink("korvane://share?path=/home/x/a.pdf&path=/home/x/b.pdf&provider=Claude");
    EXPECT_TRUE(nominated.isEmpty()); // nothing shared before the user agrees
    EXPECT_TRUE(st.linkShare()->linkShareOpen());
    EXPECT_EQ(st.linkShare()->linkSharePaths(), (QStringList{"/home/x/a.pdf", "/home/x/b.pdf"}));
    EXPECT_EQ(st.linkShare()->linkShareProvider(), "claude");

    st.linkShare()->confirmLinkShare();
    EXPECT_FALSE(st.linkShare()->linkShareOpen());
    EXPECT_EQ(nominated, QList<QStringList>{(QStringList{"/home/x/a.pdf", "/home/x/b.pdf"})});
    EXPECT_EQ(opened, QStringList{"claude"});
    EXPECT_EQ(st.shell()->step(), FlowStep::connect);
    EXPECT_EQ(st.shell()->finderToast(), QString::fromUtf8("Added 2 files to the MCP allow list · opened Claude"));
    timers->advance(6000);
    EXPECT_FALSE(st.shell()->finderToast().has_value());

    st.links()->handleIncomingLink("korvane://share?path=/home/x/c.pdf");
    st.linkShare()->cancelLinkShare();
    st.linkShare()->confirmLinkShare(); // nothing pending any more
    // Still the one entry from the first share: neither the cancel nor the confirm after it
    // nominated c.pdf.
    EXPECT_EQ(nominated.size(), 1);

    // An assistant it does not know, and a page that would not open, are said.
    st.links()->handleIncomingLink("korvane://share?path=/one&provider=unknownai");
    // The files are added whether or not the assistant can be opened, and the toast joins both
    // results.
    st.linkShare()->confirmLinkShare();
    EXPECT_EQ(st.shell()->finderToast(), QString::fromUtf8("Added 1 file to the MCP allow list · nothing opened: Korvane "
                                                  "doesn't know an assistant called “unknownai”"));
    EXPECT_EQ(opened, QStringList{"claude"}) << "nothing is tried for an unknown assistant";
    st.links()->handleIncomingLink("korvane://share?path=/one&provider=gemini");
    st.linkShare()->confirmLinkShare();
    EXPECT_EQ(opened, (QStringList{"claude", "gemini"}));
    EXPECT_EQ(st.shell()->finderToast(), QString::fromUtf8("Added 1 file to the MCP allow list · couldn't open Gemini (no web "
                                                  "browser answered) — open gemini.google.com yourself"));

    st.links()->handleIncomingLink("korvane://whatever"); // nothing to confirm: reports 0 files
    EXPECT_EQ(st.shell()->finderToast(), QString("Added 0 files to the MCP allow list"));
}

TEST_F(LinksTest, AListFileIsReadOnlyFromTheLinksFolderAndOnlyItIsDeleted)
{
    AppState& st = startWithActions();
    const QString folder = IncomingLinks::linkListFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The process id in the name keeps test processes that run at the same time from using each
    // other's list file.
    const QString list = folder + "/list-" + QString::number(QCoreApplication::applicationPid());
    // Blank lines are dropped and the spaces and tab around a path are trimmed, so this text
    // yields /a and /b. The link's own path parameter, /c, follows them.
    ASSERT_TRUE(writeFile(list, "/a\n\n  /b\t \n"));
    st.links()->handleIncomingLink("korvane://share?list=" + QUrl::toPercentEncoding(list) + "&path=/c");
    EXPECT_EQ(st.linkShare()->linkSharePaths(), (QStringList{"/a", "/b", "/c"}));
    // The list is used up when the link is handled, before the user confirms or cancels.
    EXPECT_FALSE(QFileInfo::exists(list));
    st.linkShare()->cancelLinkShare();

    // Elsewhere, or through a link out of the folder: not read, not deleted.
    const QString outside = home.root() + "/paths.txt";
    ASSERT_TRUE(writeFile(outside, "/secret\n"));
    const QString sneaky = folder + "/sneaky-" + QString::number(QCoreApplication::applicationPid());
    // QFile::link does not overwrite an existing entry, so a leftover of the same name would make
    // the next line fail.
    QFile::remove(sneaky);
    ASSERT_TRUE(QFile::link(outside, sneaky));
    // The three paths are a plain file outside, a symbolic link inside that points outside, and a
    // missing file reached by leaving the folder and coming back. In each case the list adds
    // nothing while path=/c still counts.
    for (const QString& path : {outside, sneaky, folder + "/../" + QFileInfo(folder).fileName() + "/missing"}) {
        st.links()->handleIncomingLink("korvane://share?list=" + QUrl::toPercentEncoding(path) + "&path=/c");
        EXPECT_EQ(st.linkShare()->linkSharePaths(), QStringList{"/c"}) << path.toStdString();
        st.linkShare()->cancelLinkShare();
    }
    // The link's target and the link itself must both survive a refused list.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(sneaky).isSymLink());
    QFile::remove(sneaky);
}

TEST_F(LinksTest, OverLongLinksAndSearchTextsAreRefusedAndNeverKept)
{
    // A list saved before the cap: the over-long entry is dropped at start.
    const QString huge(900 * 1024, QLatin1Char('w'));
    ASSERT_TRUE(settings().setTextList("korvane.recentSearches", {huge, "rent"}));
    AppState& st = startWithActions();
    EXPECT_EQ(st.find()->recentSearches(), QStringList{"rent"});

    st.find()->setSearchText("before");
    st.links()->handleIncomingLink("korvane://search?q=" + huge);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Link not opened: it is longer than 8,192 characters"));
    // The search text alone has maxLinkLength characters, so the scheme and parameter name in
    // front of it push the whole link over the cap.
    st.links()->handleIncomingURL(QUrl("korvane://search?q=" + QString(IncomingLinks::maxLinkLength, 'u')));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Link not opened: it is longer than 8,192 characters"));
    st.links()->handleIncomingLink("korvane://share?path=/" + QString(IncomingLinks::maxLinkLength, 'p'));
    EXPECT_FALSE(st.linkShare()->linkShareOpen());
    EXPECT_EQ(activations, 0);

    // Within the link cap but over the search-text cap.
    st.links()->handleIncomingLink("korvane://search?q=" + QString(FindState::maxQueryLength + 1, 'q'));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Search not run: its text is longer than 1,000 characters"));
    // A refused search leaves the text already in the field untouched.
    EXPECT_EQ(st.find()->searchText(), "before");

    // At the cap: searched and kept; a longer text typed and submitted is searched but not kept.
    const QString longest(FindState::maxQueryLength, 'k');
    st.links()->handleIncomingLink("korvane://search?q=" + longest);
    EXPECT_EQ(st.find()->searchText(), longest);
    // One character over the cap: typed text of this length is still accepted by the field, so the
    // limit on the recent list has to hold separately at submission.
    st.find()->setSearchText(longest + "!");
    st.find()->submitSearch();
    // The newest search comes first, and the list in memory must match the saved one.
    EXPECT_EQ(st.find()->recentSearches(), (QStringList{longest, "rent"}));
    EXPECT_EQ(settings().textList("korvane.recentSearches").value_or(QStringList()), (QStringList{longest, "rent"}));
}
