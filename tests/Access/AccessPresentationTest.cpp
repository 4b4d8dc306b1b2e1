// What the AI access screen and the connector sheet say: the header and
// pill, the column headers, a tool tile's status and button, a shared
// block's paging, the masked token and the wide/narrow breakpoint.
#include "Model/Access/AccessPresentation.h"
#include "tests/support/PinnedLocale.h"

#include <gtest/gtest.h>

namespace P = AccessPresentation;

namespace {

LocalClient entry(LocalClient::Category category, bool installed, bool connected, const QString& name = "Tool")
{
    LocalClient c;
    c.id = name.toLower();
    c.name = name;
    c.category = category;
    c.installed = installed;
    c.connected = connected;
    return c;
}

constexpr auto client = LocalClient::Category::client;
constexpr auto agent = LocalClient::Category::agent;
const QString ellipses(4, QChar(0x2026));

} // namespace

TEST(AccessPresentation, HeaderAndPillCountFilesWithTheLocalesGrouping)
{
    PinnedLocale english;
    struct Case {
        qint64 count;
        const char* title;
        const char* pill;
    };
    for (const Case& c : {Case{0, "Your assistant can read 0 files", "Sharing 0 files, read-only"},
                          Case{1, "Your assistant can read 1 file", "Sharing 1 file, read-only"},
                          Case{2, "Your assistant can read 2 files", "Sharing 2 files, read-only"},
                          Case{12345, "Your assistant can read 12,345 files", "Sharing 12,345 files, read-only"}}) {
        EXPECT_EQ(P::headerTitle(c.count), QString::fromUtf8(c.title)) << c.count;
        EXPECT_EQ(P::statusPill(true, c.count), QString::fromUtf8(c.pill)) << c.count;
        // Paused access names no count; the title keeps it.
        EXPECT_EQ(P::statusPill(false, c.count), "Access paused") << c.count;
    }
}

TEST(AccessPresentation, FilesHeaderKeepsGroupsPluralAndFileFollowsItsCount)
{
    PinnedLocale english;
    struct Case {
        qint64 groups, files;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "0 GROUPS · 0 FILES"}, Case{0, 1, "0 GROUPS · 1 FILE"},
                          Case{1, 5, "1 GROUPS · 5 FILES"}, Case{3, 1234, "3 GROUPS · 1,234 FILES"}})
        EXPECT_EQ(P::filesHeader(c.groups, c.files), QString::fromUtf8(c.text)) << c.text;
}

TEST(AccessPresentation, ABlockOf130FilesPagesBy60)
{
    std::optional<int> stored;
    struct Step {
        int shown, remaining;
        const char* more;
    };
    for (const Step& s : {Step{60, 70, "Show 60 more · 70 hidden"}, Step{120, 10, "Show 10 more · 10 hidden"},
                          Step{130, -50, ""}}) {
        const P::Page p = P::page(130, stored);
        EXPECT_EQ(p.shown, s.shown);
        EXPECT_EQ(p.remaining, s.remaining);
        EXPECT_EQ(p.moreText, QString::fromUtf8(s.more)) << p.shown;
        stored = P::nextLimit(stored);
    }
}

TEST(AccessPresentation, PagingAtTheEdgesOfOnePage)
{
    PinnedLocale english;
    struct Case {
        int total;
        std::optional<int> stored;
        int shown;
        const char* more;
    };
    for (const Case& c : {Case{0, std::nullopt, 0, ""}, Case{59, std::nullopt, 59, ""}, Case{60, std::nullopt, 60, ""},
                          Case{61, std::nullopt, 60, "Show 1 more · 1 hidden"},
                          Case{5000, std::nullopt, 60, "Show 60 more · 4,940 hidden"},
                          // A page kept from a larger block than the one now shared.
                          Case{20, 120, 20, ""}}) {
        const P::Page p = P::page(c.total, c.stored);
        EXPECT_EQ(p.shown, c.shown) << c.total;
        EXPECT_EQ(p.moreText, QString::fromUtf8(c.more)) << c.total;
    }
}

TEST(AccessPresentation, ToolStatusButtonAndLinkedCount)
{
    struct Case {
        LocalClient::Category category;
        bool installed, connected;
        const char* status;
        const char* action;
    };
    for (const Case& c : {Case{client, true, true, "Linked", "Re-link"}, Case{client, false, true, "Linked", "Re-link"},
                          Case{client, true, false, "Installed", "Connect"},
                          Case{client, false, false, "Not installed", "Connect"},
                          Case{agent, true, true, "Linked", "Copy config"}, Case{agent, true, false, "Agent", "Copy config"},
                          Case{agent, false, false, "Agent", "Copy config"}}) {
        const LocalClient e = entry(c.category, c.installed, c.connected);
        EXPECT_EQ(P::statusText(P::status(e)), c.status) << c.status << " " << c.installed << c.connected;
        EXPECT_EQ(P::actionLabel(e), c.action) << c.status;
    }

    EXPECT_EQ(P::linkedHeader({}), "0 OF 0 LINKED");
    // Agents are never counted, linked or not.
    EXPECT_EQ(P::linkedHeader({entry(agent, true, true), entry(agent, false, false)}), "0 OF 0 LINKED");
    EXPECT_EQ(P::linkedHeader({entry(client, true, true), entry(client, true, false), entry(client, false, false),
                               entry(agent, true, true)}),
              "1 OF 3 LINKED");
}

TEST(AccessPresentation, TheTokenIsMaskedAfterFourteenCharacters)
{
    const QString token = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(P::maskedSecret("Bearer " + token), "Bearer 0123456" + ellipses);
    // The bridge off: no token, the prefix alone.
    EXPECT_EQ(P::maskedSecret("Bearer "), "Bearer " + ellipses);
    EXPECT_EQ(P::maskedSecret(""), ellipses);
    // Characters as a reader counts them: a letter with its combining accent is one.
    const QString accented = QString("e") + QChar(0x0301);
    EXPECT_EQ(P::maskedSecret(accented.repeated(15)), accented.repeated(14) + ellipses);
}

TEST(AccessPresentation, BridgeDetailCountsExposedFilesWithTheSingularForOne)
{
    PinnedLocale english;
    EXPECT_EQ(P::bridgeDetail(0), "Bound to 127.0.0.1 · bearer-token auth · 0 files exposed");
    EXPECT_EQ(P::bridgeDetail(1), "Bound to 127.0.0.1 · bearer-token auth · 1 file exposed");
    EXPECT_EQ(P::bridgeDetail(12345), "Bound to 127.0.0.1 · bearer-token auth · 12,345 files exposed");
    EXPECT_EQ(P::tunnelCommand("http://127.0.0.1:11456/mcp"), "cloudflared tunnel --url http://127.0.0.1:11456/mcp");
}

TEST(AccessPresentation, WideFrom980AndTheFolderOfAFile)
{
    EXPECT_FALSE(P::isWide(979));
    EXPECT_FALSE(P::isWide(979.5));
    EXPECT_TRUE(P::isWide(980));
    EXPECT_TRUE(P::isWide(1600));

    EXPECT_EQ(P::folderOf("/home/ann/Documents/a.pdf"), "/home/ann/Documents");
    EXPECT_EQ(P::folderOf("/a.pdf"), "/");
    EXPECT_EQ(P::folderOf("a.pdf"), "");
}
