/*
 * Checks how a user's sentence is sorted into a route: a metadata question, a photo or place
 * search, an action on chosen files, a summary follow-up or a request to show files. Apart from
 * the test of type words, the tests walk tables that set near misses beside hits, since rule order
 * and the choice between whole words and substrings decide many results. Type words resolve
 * through the groups in TypeGroups, shared by the whole process, so a guard sets custom ones and
 * clears them again.
 */
#include "Model/Assistant/QuestionRoutes.h"
#include "Model/Models/TypeGroups.h"

#include "tests/Assistant/FileNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace QuestionRoutes;

// Failures name the kind rather than its bytes.
void PrintTo(AssistantActionKind kind, std::ostream* os)
{
    // Indexed by the enumerator's value, so the names must stand in the order the enum declares
    // its kinds, and a kind added there needs its name here.
    static const char* const names[] = {"copy", "move",  "rename",  "newFolder", "zip",
                                        "passwordZip", "korvanePackage", "trash", "shareAI", "reorganize"};
    *os << names[int(kind)];
}

namespace {

using MQ = MetaQuery;
using AK = AssistantActionKind;

// A custom group for the test's lifetime; the built-in groups claim no video.
class CustomGroupsGuard {
public:
    explicit CustomGroupsGuard(const QList<CustomGroup>& g) { TypeGroups::setCustomGroups(g); }
    // Clears the list instead of putting an earlier one back, so two guards must not overlap: the
    // end of the inner one would take away the outer one's groups.
    ~CustomGroupsGuard() { TypeGroups::setCustomGroups({}); }
};

// Turns a result into plain text, the kind's number and the group, so that EXPECT_EQ prints
// something readable when two differ.
std::string show(const std::optional<MetadataIntent>& i)
{
    if (!i)
        return "none";
    return std::to_string(int(i->kind)) + "/" + i->group.value_or("<all>").toStdString();
}

TEST(QuestionRoutesTest, MetadataQuestionsByTheFirstMatchingRow)
{
    // A superlative needs a word for files or a type beside it, and the group is looked up
    // separately. So "number of documents" has no group, as the plural stands for files in
    // general, while the type word in the invoice question narrows it to Documents. The word count
    // is stricter: photos is enough for oldest but not for count.
    const struct {
        const char* text;
        std::optional<MetadataIntent> intent;
    } cases[] = {
        {"How many PDFs do I have?", MetadataIntent{MQ::count, "PDF"}},
        {"What is the biggest file?", MetadataIntent{MQ::largest, std::nullopt}},
        {"What is the biggest one?", std::nullopt},              // nothing says files
        {"Tell me about my largest files", std::nullopt},        // asks about contents
        {"anything regarding the newest documents", std::nullopt},
        {"how many files contain the word invoice", MetadataIntent{MQ::count, "Documents"}}, // "word" is a type word
        {"the heaviest spreadsheet", MetadataIntent{MQ::largest, "Spreadsheets"}},
        {"tiniest files on my drive", MetadataIntent{MQ::smallest, std::nullopt}},
        {"my earliest photos", MetadataIntent{MQ::oldest, "Images"}},
        {"most recent keynote", MetadataIntent{MQ::newest, "Documents"}},
        {"recently modified docs", MetadataIntent{MQ::newest, std::nullopt}},
        {"LATEST CSV", MetadataIntent{MQ::newest, "Spreadsheets"}},
        {"total size of my zip archives", MetadataIntent{MQ::totalSize, "Archives"}},
        {"how much space do my files use", MetadataIntent{MQ::totalSize, std::nullopt}}, // before "how many"
        {"how much disk", MetadataIntent{MQ::totalSize, std::nullopt}},
        {"total space of the folders", MetadataIntent{MQ::totalSize, std::nullopt}},
        {"number of documents", MetadataIntent{MQ::count, std::nullopt}},
        {"count my files", MetadataIntent{MQ::count, std::nullopt}},
        {"count my photos", std::nullopt},                       // counting needs "file"
        {"the largest and oldest files", MetadataIntent{MQ::largest, std::nullopt}}, // row order decides
        {"how many xls files", MetadataIntent{MQ::count, std::nullopt}}, // xls is for showing only
        {"how many slides", std::nullopt},
        {"how many videos", std::nullopt},                       // no group claims mp4
        {"how many filesystems", std::nullopt},                  // file words are whole words
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(metadataIntent(QString::fromUtf8(c.text))), show(c.intent)) << c.text;
}

// A type word leads to an extension, and the extension to whichever group claims it at the time of
// the call. The same sentence can therefore change its answer when the user's groups change.
TEST(QuestionRoutesTest, TypeWordsFollowTheUsersGroups)
{
    EXPECT_EQ(metaTypeGroup("videos and pdfs"), "PDF"); // the video word has no group
    {
        // The enclosing block ends this guard before the next one is made. Clips claims mp4, so
        // the video question that finds nothing in the table above now counts that group.
        const CustomGroupsGuard clips({CustomGroup{"Clips", "336699", {"mp4"}}});
        EXPECT_EQ(show(metadataIntent("how many videos")), show(MetadataIntent{MQ::count, "Clips"}));
        EXPECT_EQ(metaTypeGroup("videos and pdfs"), "Clips");
        EXPECT_EQ(fileShowIntent("show my videos").group, "Clips");
    }
    // Custom groups come before the built-in ones for the same extension.
    const CustomGroupsGuard papers({CustomGroup{"Papers", "aa3300", {"pdf"}}});
    EXPECT_EQ(metaTypeGroup("the pdf"), "Papers");
    EXPECT_EQ(metaTypeGroup("nothing typed here"), std::nullopt);
}

// Photo words match as parts of longer words, but where needs more beside it: "where was I" and
// "where have I" count, "where is my invoice" does not.
TEST(QuestionRoutesTest, PhotoAndPlaceWords)
{
    const struct {
        const char* text;
        bool photo;
    } cases[] = {
        {"photos from paris", true},
        {"My SELFIE collection", true},
        {"a screenshot", true},          // "shot" inside a longer word
        {"epic trip", true},             // "pic" inside a longer word
        {"which cities did I visit", true},
        {"Where was I in May?", true},
        {"where have I travelled", true},
        {"gps tags", true},
        {"budget report", false},
        {"where is my invoice", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(photoLocationIntent(c.text), c.photo) << c.text;
}

TEST(QuestionRoutesTest, ActionWordsByTheFirstMatchingRow)
{
    // Some rows need a second word: protect alone finds no action, send these needs an AI to send
    // to, and delete takes "these" but not everything. Since remove contains move and the move row
    // comes before trash, that row has to be vetoed, or "remove these" would be read as a move.
    const struct {
        const char* text;
        std::optional<AK> kind;
    } cases[] = {
        {"zip with a password", AK::passwordZip},
        {"make an encrypted ZIP", AK::passwordZip},
        {"protect these", std::nullopt},
        {"export a .korvane file", AK::korvanePackage},
        {"make a transfer bundle and zip it", AK::korvanePackage}, // row 2 before row 3
        {"zip these", AK::zip},
        {"a zipper catalogue", AK::zip}, // no word boundaries
        {"archive these", AK::zip},
        {"send these to Claude", AK::shareAI},
        {"share them with my AI", AK::shareAI},
        {"share with gemini", AK::shareAI},
        {"send these to bob", std::nullopt},
        {"share these with aiden", AK::shareAI}, // " ai" inside a longer word
        {"copy them to backup", AK::copy},
        {"rename these by date", AK::rename},
        {"put them in a new folder", AK::newFolder},
        {"move these to trash", AK::move}, // row 9 before row 11
        {"remove these", AK::trash},
        {"remove these and move on", AK::trash}, // "remove" vetoes the move row
        {"tidy up my downloads", AK::reorganize},
        {"reorganise these", AK::reorganize},
        {"delete these", AK::trash},
        {"trash it", AK::trash},
        {"delete everything", std::nullopt},
        {"what is this", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assistantActionIntent(c.text), c.kind) << c.text;
}

ScannedFile named(const QString& name)
{
    ScannedFile f;
    f.name = name;
    f.path = QStringLiteral("/home/u/") + name;
    return f;
}

// Nothing is picked unless the request holds a summary cue or is assent alone. An ordinal within
// the list decides first; without one, words such as last or all, or words from a file name,
// choose, and with none of these the first file is taken.
TEST(QuestionRoutesTest, SummaryFollowUpsPickFromTheFilesListed)
{
    // Ordinals count from one in this order. Four names hold both budget and report, so the limit
    // of three leaves out the last of them, old budget report.txt. For "the team report" one name
    // must hold both words, which leaves a single file.
    const QList<ScannedFile> listed = {
        named("Budget report 2024.pdf"), named("Team budget report.xlsx"), named("Résumé.pdf"),
        named("budget REPORT draft.docx"), named("old budget report.txt"), named("notes.md"),
    };
    const struct {
        const char* text;
        QStringList picked;
    } cases[] = {
        {"yes please", {"Budget report 2024.pdf"}},
        {"OK, go ahead!", {"Budget report 2024.pdf"}},
        {"yes, the second", {}}, // no cue and a word beyond assent
        {"summarize the second one", {"Team budget report.xlsx"}},
        {"summary of 3", {"Résumé.pdf"}},
        {"a summary of the fifth please", {"old budget report.txt"}},
        {"summarize the ninth", {}}, // "ninth" is a content word that names no file
        {"summarize the budget report",
         {"Budget report 2024.pdf", "Team budget report.xlsx", "budget REPORT draft.docx"}}, // at most 3
        {"summarize the team report", {"Team budget report.xlsx"}},
        {"summarize the resume", {"Résumé.pdf"}},  // accents folded away
        {"Summarize the RÉSUMÉ", {"Résumé.pdf"}},
        {"summarize the invoice", {}},             // content words that name nothing
        {"summarize all of them", {"Budget report 2024.pdf", "Team budget report.xlsx", "Résumé.pdf"}},
        {"summarize the last", {"notes.md"}},
        {"summarize the last one", {"Budget report 2024.pdf"}}, // "one" is an ordinal, and ordinals come first
        {"summarize the first and last", {"Budget report 2024.pdf"}}, // an ordinal before "last"
        {"summarize", {"Budget report 2024.pdf"}},
        {"brief me", {"Budget report 2024.pdf"}},
        {"what is the weather", {}},
        {"...", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNames(summarizeFollowUp(QString::fromUtf8(c.text), listed)), c.picked) << c.text;

    const QList<ScannedFile> two = {named("a.pdf"), named("b.pdf")};
    EXPECT_EQ(fileNames(summarizeFollowUp("summarize both", two)), (QStringList{"a.pdf", "b.pdf"}));
    // Unlike the ninth above, the fourth is known as an ordinal and so is no content word; with
    // only two files the choice falls back to the first.
    EXPECT_EQ(fileNames(summarizeFollowUp("summarize the fourth", two)), QStringList{"a.pdf"}); // beyond the list
    EXPECT_EQ(fileNames(summarizeFollowUp("summarize 4 or 2", two)), QStringList{"b.pdf"});
    EXPECT_TRUE(summarizeFollowUp("yes please", {}).isEmpty());
}

TEST(QuestionRoutesTest, FileShowRequests)
{
    // The terms are what is left, in order and with repeats, once asking words, type words and
    // fillers are gone. A type word goes even without a group, so "videos of the beach" leaves
    // beach. Q3 loses its digit and then drops out as a single letter. When show is false, group
    // and terms stay empty.
    const struct {
        const char* text;
        FileShowIntent intent;
    } cases[] = {
        {"show me pdfs about taxes", {true, "PDF", "taxes"}},
        {"list my xls files from the bank", {true, "Spreadsheets", "bank"}},
        {"pull up the slides", {true, "Documents", ""}},
        {"which files mention the Q3 plan", {true, std::nullopt, "which mention plan"}}, // letters only, no one-letter words
        {"where are my tax notes and stuff", {true, std::nullopt, "tax"}},
        {"spreadsheets named budget budget", {true, "Spreadsheets", "budget budget"}}, // a plural alone asks to show
        {"videos of the beach", {true, std::nullopt, "beach"}},
        {"summarize this document", {false, std::nullopt, ""}},
        {"how are you", {false, std::nullopt, ""}},
        {"", {false, std::nullopt, ""}},
    };
    for (const auto& c : cases) {
        const FileShowIntent got = fileShowIntent(QString::fromUtf8(c.text));
        EXPECT_EQ(got.show, c.intent.show) << c.text;
        EXPECT_EQ(got.group, c.intent.group) << c.text;
        EXPECT_EQ(got.terms, c.intent.terms) << c.text;
    }
}

} // namespace
