// Zip members read in process: wildcards, member order, the byte cap that
// keeps a highly compressed member from inflating without bound, and files
// that are not zips.
#include "Platform/Media/ZipMembers.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(ZipMembers, WildcardsMatchLikeUnzip)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"ppt/slides/slide*.xml", "ppt/slides/slide1.xml", true},
        {"ppt/slides/slide*.xml", "ppt/slides/slide12.xml", true},
        {"ppt/slides/slide*.xml", "ppt/slides/_rels/slide1.xml.rels", false},
        {"ppt/slides/slide*.xml", "ppt/slides/slides/x.xml", true}, // "*" crosses folders, as unzip's does
        {"word/document.xml", "word/document.xml", true},
        {"word/document.xml", "word/document.xml2", false},
        {"slide?.xml", "slide7.xml", true},
        {"slide?.xml", "slide17.xml", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipMembers::matches(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)), c.match)
            << c.pattern << " vs " << c.name;
}

TEST(ZipMembers, ReadsMatchingMembersInStoredOrder)
{
    TempHome home;
    const QString path = home.root() + "/deck.zip";
    ASSERT_TRUE(writeFile(path, MediaFixtures::zip({{"b/slide2.xml", "two"},
                                                   {"b/other.xml", "skip"},
                                                   {"b/slide1.xml", "one"}})));
    EXPECT_EQ(ZipMembers::read(path, "b/slide*.xml"), QByteArray("twoone"));
    EXPECT_EQ(ZipMembers::read(path, "b/missing.xml"), std::nullopt);
}

TEST(ZipMembers, StopsAtTheCapWhateverTheMemberInflatesTo)
{
    TempHome home;
    const QString path = home.root() + "/bomb.zip";
    // 40 MB of one letter compresses to a few tens of kilobytes.
    const QByteArray huge(40 * 1000 * 1000, 'a');
    const QByteArray archive = MediaFixtures::zip({{"word/document.xml", huge}});
    ASSERT_LT(archive.size(), 1000000);
    ASSERT_TRUE(writeFile(path, archive));
    const auto bytes = ZipMembers::read(path, "word/document.xml");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), ZipMembers::kDefaultCap);
    EXPECT_EQ(ZipMembers::read(path, "word/document.xml", 1000)->size(), 1000);
}

TEST(ZipMembers, NotAZipFolderOrMissingGivesNothing)
{
    TempHome home;
    ASSERT_TRUE(writeFile(home.root() + "/plain.docx", "this is not a zip archive"));
    EXPECT_EQ(ZipMembers::read(home.root() + "/plain.docx", "*"), std::nullopt);
    EXPECT_EQ(ZipMembers::read(home.root(), "*"), std::nullopt); // a folder package
    EXPECT_EQ(ZipMembers::read(home.root() + "/absent.zip", "*"), std::nullopt);
}
