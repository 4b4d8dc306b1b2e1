// Automatic tags and the text-extension list.
#include "Model/Enrichment/Extractor.h"

#include <gtest/gtest.h>

TEST(ExtractorTags, FolderGroupAndExtension)
{
    struct Case {
        const char* path;
        const char* ext;
        std::optional<QString> group;
        QStringList expected;
    };
    // The folder keeps its case, while group and extension are lower-cased. In the first row both
    // become "pdf" and appear once. A file directly under the root gets "/" as its folder, and a
    // missing group or extension adds no tag.
    const Case cases[] = {
        {"/Users/ann/Documents/Report.PDF", "PDF", QString("PDF"), {"Documents", "pdf"}},
        {"/home/ann/src/Makefile", "", std::nullopt, {"src"}},
        {"/notes.txt", "txt", QString("Documents"), {"/", "documents", "txt"}},
        {"/a/Photos/x.jpg", "jpg", QString("Images"), {"Photos", "images", "jpg"}},
    };
    for (const Case& c : cases) {
        ScannedFile f;
        f.path = c.path;
        f.ext = c.ext;
        f.group = c.group;
        EXPECT_EQ(Extractor::tags(f), c.expected) << c.path;
    }
}

TEST(ExtractorTags, TextExtensions)
{
    // Pins the size of the list, so adding or removing an extension means changing this number as
    // well.
    EXPECT_EQ(Extractor::textExts.size(), 40);
    EXPECT_TRUE(Extractor::textExts.contains("json"));
    EXPECT_TRUE(Extractor::textExts.contains("svg"));
    EXPECT_FALSE(Extractor::textExts.contains("pdf"));
}
