// The chat grounding's operations over the state's index and settings:
// the manifest quotes only files in the chosen sources (read from the
// settings at each call, so a background caller sees a change at once), and
// the ranking takes its order from the listing order it is given.
#include "AppStateFixture.h"

#include "Model/Assistant/ConversationGrounding.h"
#include "Model/Models/SettingsKeys.h"
#include "tests/support/PinnedLocale.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

ScannedFile onDisk(const QString& path)
{
    const QFileInfo info(path);
    ScannedFile f;
    f.path = path;
    f.name = info.fileName();
    f.ext = info.suffix();
    f.size = info.size();
    f.modified = 1773489600;
    return f;
}

} // namespace

TEST_F(AppStateTest, ManifestQuotesOnlyFilesInTheChosenSources)
{
    PinnedLocale locale;
    const QString docs = home.home() + "/Documents", other = home.home() + "/Other";
    ASSERT_TRUE(writeFile(docs + "/plan.txt", "the plan in words"));
    ASSERT_TRUE(writeFile(other + "/notes.txt", "notes in words"));
    addFiles({onDisk(docs + "/plan.txt"), onDisk(other + "/notes.txt")});
    settings().setTextList(SettingsKeys::selectedRoots, {docs});
    AppState& st = start();

    const QList<ScannedFile> scope = {*store->fileRow(docs + "/plan.txt"), *store->fileRow(other + "/notes.txt")};
    QString text = st.grounding()->documentManifest(scope, false);
    EXPECT_TRUE(text.startsWith("### DOCUMENT 1 of 2: plan.txt\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nText (first 17 of 17 chars):\nthe plan in words\n\n### DOCUMENT 2 of 2: notes.txt"));
    EXPECT_FALSE(text.contains("notes in words"));

    settings().setTextList(SettingsKeys::selectedRoots, {docs, other});
    text = st.grounding()->documentManifest(scope, true);
    EXPECT_TRUE(text.endsWith("\nText (first 14 of 14 chars):\nnotes in words")) << text.toStdString();
}

// What the Insights and Studio prompts quote is read by the file itself: a
// second name (a hard link) in a chosen source of the private key, or of a
// file outside the sources, is never quoted.
TEST_F(AppStateTest, ManifestQuotesNoHardLinkInTheChosenSources)
{
    PinnedLocale locale;
    const QString docs = home.home() + "/Documents";
    ASSERT_TRUE(writeFile(docs + "/plan.txt", "the plan in words"));
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "PRIVATE KEY"));
    ASSERT_TRUE(writeFile(home.home() + "/Other/notes.txt", "notes in words"));
    for (const auto& [target, link] : {std::pair{home.home() + "/.ssh/id_ed25519", docs + "/key.txt"},
                                       std::pair{home.home() + "/Other/notes.txt", docs + "/notes.txt"}})
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    addFiles({onDisk(docs + "/plan.txt"), onDisk(docs + "/key.txt"), onDisk(docs + "/notes.txt")});
    settings().setTextList(SettingsKeys::selectedRoots, {docs});
    AppState& st = start();

    const QList<ScannedFile> scope = {*store->fileRow(docs + "/plan.txt"), *store->fileRow(docs + "/key.txt"),
                                      *store->fileRow(docs + "/notes.txt")};
    for (const bool cloud : {false, true}) {
        const QString text = st.grounding()->documentManifest(scope, cloud);
        EXPECT_TRUE(text.contains("\nText (first 17 of 17 chars):\nthe plan in words\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("### DOCUMENT 3 of 3: notes.txt"));
        EXPECT_FALSE(text.contains("PRIVATE KEY")) << text.toStdString();
        EXPECT_FALSE(text.contains("notes in words")) << text.toStdString();
    }
}

TEST_F(AppStateTest, RankingNameMatchesFollowTheGivenListingOrder)
{
    addFiles({onDisk("/h/report a.txt"), onDisk("/h/report b.txt")});
    AppState& st = start();
    st.search()->queryEmbedder = [](const QString&) { return std::optional<std::vector<float>>(); };
    auto ranked = [&](bool ascending) {
        QStringList names;
        for (const ScannedFile& f : st.grounding()->hybridRanked("report", {"report"}, std::nullopt, std::nullopt,
                                                                  false, SortField::name, ascending, 10))
            names << f.name;
        return names;
    };
    EXPECT_EQ(ranked(true), QStringList({"report a.txt", "report b.txt"}));
    EXPECT_EQ(ranked(false), QStringList({"report b.txt", "report a.txt"}));
}
