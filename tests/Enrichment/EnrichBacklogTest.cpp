// The per-file work of the summary backfill and the passage backlog, with fake
// readers, summariser and embedding.
#include "Model/Enrichment/EnrichBacklog.h"

#include <gtest/gtest.h>

namespace {

// Tests the backlog functions that make one file's summary or passages, without disk or model. A
// record from doc() and a set of fakes from services() go into EnrichBacklog::summary or
// EnrichBacklog::passages, and the test looks at what comes back. Individual tests swap one fake
// or flag, so a refusal can be traced to that change. The last test checks the extension lists
// themselves.
ScannedFile doc(const QString& name)
{
    ScannedFile f;
    f.path = "/lib/" + name;
    f.name = name;
    f.ext = name.section('.', -1);
    return f;
}

// Services whose reader returns `text` for every file and whose summariser
// echoes the start of the text; `onlineOnly` marks every file as cloud-only.
EnrichRun::Services services(const QString& text, bool onlineOnly = false)
{
    EnrichRun::Services s;
    s.readers.isOnlineOnly = [onlineOnly](const QString&) { return onlineOnly; };
    // The text is captured by value, so the fake stays valid after the caller's temporary string
    // is gone.
    s.readers.extractText = [text](const QString&, const QString&) -> std::optional<Content::Extracted> {
        if (text.isEmpty())
            return std::nullopt;
        return Content::Extracted{text, "text"};
    };
    s.summarize = [](const QString& t, OnDeviceLLM::SummaryDepth) -> std::optional<QString> {
        return "Summary of " + t.left(5);
    };
    // Every passage gets a vector by default, so none is dropped unless a test replaces this.
    s.embedPassage = [](const QString&) -> std::optional<std::vector<float>> { return std::vector<float>{1, 0}; };
    return s;
}

} // namespace

TEST(EnrichBacklog, SummaryNeedsFifteenCharactersAndAnAnswer)
{
    EXPECT_FALSE(EnrichBacklog::summary(doc("a.txt"), services(QString(14, 'x'))));
    // Fifteen is the first length accepted. The fake echoes five characters, hence five x's.
    EXPECT_EQ(EnrichBacklog::summary(doc("a.txt"), services(QString(15, 'x'))), "Summary of xxxxx");

    EnrichRun::Services empty = services(QString(40, 'x'));
    // An answer of spaces counts as no answer and must not be returned as a summary.
    empty.summarize = [](const QString&, OnDeviceLLM::SummaryDepth) -> std::optional<QString> { return "  "; };
    EXPECT_FALSE(EnrichBacklog::summary(doc("a.txt"), empty));

    EnrichRun::Services noModel = services(QString(40, 'x'));
    // An unset summariser stands for no model, so it has to be checked for before the call.
    noModel.summarize = nullptr;
    EXPECT_FALSE(EnrichBacklog::summary(doc("a.txt"), noModel));
}

TEST(EnrichBacklog, CloudOnlyFilesAreReadOnlyWhenDownloadsAreAllowed)
{
    // 300 characters pass both minimums, 15 for summaries and 200 for passages, so a refusal here
    // can only come from the file being online-only.
    EnrichRun::Services s = services(QString(300, 'x'), true);
    EXPECT_FALSE(EnrichBacklog::summary(doc("a.pdf"), s));
    EXPECT_TRUE(EnrichBacklog::passages(doc("a.pdf"), s).empty());
    s.readers.cloudDownloadAllowed = true;
    EXPECT_TRUE(EnrichBacklog::summary(doc("a.pdf"), s));
    EXPECT_EQ(EnrichBacklog::passages(doc("a.pdf"), s).size(), 1u);
}

TEST(EnrichBacklog, PassagesNeedTwoHundredCharacters)
{
    const QString sentence = "The ferry leaves at seven. ";
    const QString text = sentence.repeated(8); // 216 characters
    // Seven sentences take 189 characters, so the cut at 200 ends on the "l" of "leaves". With no
    // space at that end, trimming could not shorten the accepted text below the limit.
    EXPECT_TRUE(EnrichBacklog::passages(doc("a.md"), services(text.left(199))).empty());
    const auto one = EnrichBacklog::passages(doc("a.md"), services(text.left(200)));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().ord, 0);
}

TEST(EnrichBacklog, PassagesWithoutAVectorAreLeftOutAndTheRestNumberedFromZero)
{
    // Three windows; the first gets no vector.
    const QString text = QString("alpha ").repeated(300) + QString("beta ").repeated(400);
    EnrichRun::Services s = services(text);
    int calls = 0;
    // Counts the windows as well as failing the first, so the checks below need no fixed number of
    // windows.
    s.embedPassage = [&calls](const QString&) -> std::optional<std::vector<float>> {
        if (calls++ == 0)
            return std::nullopt;
        return std::vector<float>{0.5f};
    };
    const auto kept = EnrichBacklog::passages(doc("a.txt"), s);
    // At least two passages must be left over, or the numbering would hardly be tested.
    ASSERT_GE(calls, 3);
    ASSERT_EQ(int(kept.size()), calls - 1);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].ord, int(i));
    // The first window was dropped, so the first kept passage starts further into the text even
    // though its ord is 0.
    EXPECT_GT(kept.front().start, 0); // the offsets stay those of the text
}

TEST(EnrichBacklog, ExtensionListsHoldDocumentsAndNoImages)
{
    EXPECT_EQ(EnrichBacklog::summaryExts().size(), 16);
    EXPECT_TRUE(EnrichBacklog::summaryExts().contains("htm"));
    // The position is checked too: PDFs lead the list.
    EXPECT_EQ(EnrichBacklog::chunkExts().first(), "pdf");
    for (const QString& e : QStringList{"docx", "pptx", "xlsx", "pages", "key", "numbers", "svg", "md"})
        EXPECT_TRUE(EnrichBacklog::chunkExts().contains(e)) << e.toStdString();
    for (const QString& e : QStringList{"jpg", "png", "heic"})
        EXPECT_FALSE(EnrichBacklog::chunkExts().contains(e)) << e.toStdString();
    // removeDuplicates() changes the list in place and returns how many entries it removed, so it
    // works on a copy and must return 0.
    QStringList unique = EnrichBacklog::chunkExts();
    EXPECT_EQ(unique.removeDuplicates(), 0);
}
