// What the Insights screen says, from plain values: the scope line, the
// sidebar's selection bar and the question placeholder (singular, plural,
// grouping), the cloud host and its fallback, the engine texts, whether a
// question may go, and the sidebar's filtered shared list with its cap.
#include "Model/Assistant/InsightsPresentation.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace P = InsightsPresentation;
using Engine = AppStateTypes::ChatEngine;

namespace {

// Fixture that makes US English the default locale for each test and puts the former one back
// afterwards. Expected texts such as "1,234" depend on it, and the default is shared by the whole
// process, so leaving it changed would reach other tests.
class InsightsPresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault replaces that.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

private:
    QLocale m_locale;
};

// Builds a file from plain values without touching the disk. Name and folder are separate, so a
// test can put a word in the folder that the name doesn't contain.
ScannedFile namedIn(const QString& name, const QString& folder = QStringLiteral("/home/u/Documents"))
{
    ScannedFile f;
    f.name = name;
    f.path = folder + "/" + name;
    return f;
}

} // namespace

TEST_F(InsightsPresentationTest, ScopeLineSelectionBarAndPlaceholderCountAsWritten)
{
    // Three counts and the two texts they lead to. The first count above zero decides: {1, 5, 9}
    // speaks of the picked file alone, {0, 1, 9} of the shared one, {0, 0, 1} of the analyzed
    // ones. The selection bar isn't given the analyzed count, so the last two rows expect the same
    // bar.
    struct Case {
        qint64 picked, shared, analyzed;
        const char* scope;
        const char* bar;
    };
    const Case cases[] = {
        {1, 5, 9, "Analyzing 1 picked file", "1 picked for analysis"},
        {1234, 5, 9, "Analyzing 1,234 picked files", "1,234 picked for analysis"},
        {0, 1, 9, "Across 1 MCP-enabled file", "Nothing picked — analyzing all 1 MCP-enabled file"},
        {0, 1234, 0, "Across 1,234 MCP-enabled files", "Nothing picked — analyzing all 1,234 MCP-enabled files"},
        {0, 0, 1, "Across 1 AI-ready files", "Nothing picked — analyzing the whole AI-ready library"},
        {0, 0, 0, "No AI-ready files yet — enrich some first", "Nothing picked — analyzing the whole AI-ready library"},
    };
    for (const Case& c : cases) {
        // The expected texts contain dashes outside ASCII, so they are decoded from UTF-8
        // explicitly.
        EXPECT_EQ(P::scopeLine(c.picked, c.shared, c.analyzed), QString::fromUtf8(c.scope)) << c.scope;
        EXPECT_EQ(P::selectionText(c.picked, c.shared), QString::fromUtf8(c.bar)) << c.bar;
    }
    // Zero isn't worded as "0 picked files" but turns into a question about all files.
    EXPECT_EQ(P::questionPlaceholder(0), "Ask anything across your files…");
    EXPECT_EQ(P::questionPlaceholder(1), "Ask about the 1 picked file…");
    EXPECT_EQ(P::questionPlaceholder(1234), "Ask about the 1,234 picked files…");
}

TEST_F(InsightsPresentationTest, TheCloudHostFallsBackToTheWholeBaseURL)
{
    const std::pair<QString, QString> cases[] = {
        {"https://api.openai.com/v1", "api.openai.com"},
        {"http://127.0.0.1:11434/v1", "127.0.0.1"},
        {"localhost:1234/v1", "localhost:1234/v1"}, // a scheme, no host
        {"not a url at all", "not a url at all"},
        {"", ""},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(P::cloudHost(url), host) << url.toStdString();

    // The text functions take the host as given, so the fallback value appears word for word in
    // the help and in the notice.
    const QString host = P::cloudHost("localhost:1234/v1");
    EXPECT_EQ(P::answerSource(Engine::cloud, host), "localhost:1234/v1");
    EXPECT_EQ(P::engineMeta(Engine::cloud, "gpt-x", host).help, "Answers via localhost:1234/v1 with your API key");
    EXPECT_EQ(P::engineNotice(Engine::cloud, host),
              "Cloud engine: the retrieved passages from your files are sent to localhost:1234/v1.");
}

TEST_F(InsightsPresentationTest, EngineTextsBadgesAndNotices)
{
    // One row holds what four functions say about an engine: engineMeta gives title, icon and
    // help, engineBadge gives badge and tint, and answerSource and engineNotice give the last two.
    // The on-device notice is empty, because no excerpts leave the computer.
    struct Case {
        Engine engine;
        const char* title;
        const char* icon;
        const char* help;
        const char* badge;
        const char* tint;
        const char* source;
        const char* notice;
    };
    const Case cases[] = {
        {Engine::onDevice, "On-device", "lock.laptopcomputer", "Private — everything stays on this computer",
         "On-device · private", "aurora", "this computer", ""},
        {Engine::cloud, "gpt-x", "cloud", "Answers via api.example.com with your API key", "Cloud · gpt-x", "sky",
         "api.example.com", "Cloud engine: the retrieved passages from your files are sent to api.example.com."},
        {Engine::claudeCode, "Claude Code", "terminal",
         "Runs your installed Claude Code — uses your Claude subscription, no API key", "Claude Code", "sky",
         "Claude Code", "Claude Code runs locally on your Claude subscription — document excerpts go to its model."},
        {Engine::codex, "Codex CLI", "terminal",
         "Runs your installed Codex CLI — uses your ChatGPT subscription, no API key", "Codex CLI", "sky",
         "Codex CLI", "Codex CLI runs locally on your ChatGPT subscription — document excerpts go to its model."},
        {Engine::cursor, "Cursor CLI", "terminal",
         "Runs your installed Cursor CLI — uses your Cursor subscription, no API key", "Cursor CLI", "sky",
         "Cursor CLI", "Cursor CLI runs locally on your Cursor subscription — document excerpts go to its model."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const P::EngineMeta meta = P::engineMeta(c.engine, "gpt-x", "api.example.com");
        EXPECT_EQ(meta.title, QString::fromUtf8(c.title));
        EXPECT_EQ(meta.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(meta.help, QString::fromUtf8(c.help));
        const P::Badge badge = P::engineBadge(c.engine, "gpt-x");
        EXPECT_EQ(badge.text, QString::fromUtf8(c.badge));
        EXPECT_EQ(badge.tint, QString::fromUtf8(c.tint));
        EXPECT_TRUE(badge.filled);
        EXPECT_EQ(P::answerSource(c.engine, "api.example.com"), QString::fromUtf8(c.source));
        // The row's own source is passed as the host, so the cloud notice has to name the same
        // place that answerSource reported just before.
        EXPECT_EQ(P::engineNotice(c.engine, QString::fromUtf8(c.source)), QString::fromUtf8(c.notice));
    }
    // Without an engine the badge ignores the model name, takes the faint tint and isn't filled.
    const P::Badge none = P::engineBadge(std::nullopt, "gpt-x");
    EXPECT_EQ(none.text, "No AI engine set up");
    EXPECT_EQ(none.tint, "fgFaint");
    EXPECT_FALSE(none.filled);
    // With an empty model name the title falls back to a plain "Cloud".
    EXPECT_EQ(P::engineMeta(Engine::cloud, "", "h").title, "Cloud");
    EXPECT_EQ(P::engineBadge(Engine::cloud, "").text, "Cloud · ");

    // On-device has its own wording in both texts; for the other engines the source passed in is
    // named as the place the answer comes from.
    EXPECT_EQ(P::emptySubtitle(Engine::onDevice, "this computer"),
              "Passages are retrieved and answered entirely on this computer — nothing leaves it.");
    EXPECT_EQ(P::emptySubtitle(Engine::cloud, "api.example.com"),
              "The most relevant passages are retrieved on-device, then answered via api.example.com.");
    EXPECT_EQ(P::workingText(Engine::onDevice, "this computer"), "Working on-device…");
    EXPECT_EQ(P::workingText(Engine::codex, "Codex CLI"), "Working — retrieval on-device, answers via Codex CLI…");
}

TEST_F(InsightsPresentationTest, SendIsDisabledForBlankDraftsWhileThinkingAndWithoutAnEngine)
{
    struct Case {
        const char* draft;
        bool thinking, setUp, disabled;
    };
    // Blank means spaces and tabs only, so a draft holding just a line break may be sent. The last
    // two rows keep the draft "hi" and change one condition each: a running answer, then no engine
    // set up. Either is enough to disable sending.
    const Case cases[] = {
        {"", false, true, true},       {" \t  ", false, true, true}, {" hi ", false, true, false},
        {"\n", false, true, false}, // line breaks are not blank here
        {"hi", true, true, true},      {"hi", false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::sendDisabled(QString::fromUtf8(c.draft), c.thinking, c.setUp), c.disabled)
            << '"' << c.draft << "\" thinking " << c.thinking << " setUp " << c.setUp;
}

TEST_F(InsightsPresentationTest, TheSharedListFiltersNamesOnlyAndStopsAt800)
{
    // Two names contain "budget" in different letter case, which the filter ignores. notes.md has
    // the word only in its folder, so it must not match.
    const QList<ScannedFile> files{namedIn("Budget 2025.xlsx"), namedIn("notes.md", "/home/u/budget"), namedIn("BUDGET.pdf")};
    auto names = [](const P::Filtered& f) {
        QStringList out;
        for (const ScannedFile& file : f.rows)
            out << file.name;
        return out;
    };
    // A query of spaces and tabs is trimmed to nothing and lets every file through in its original
    // order.
    EXPECT_EQ(names(P::filterShared(files, "  \t")), (QStringList{"Budget 2025.xlsx", "notes.md", "BUDGET.pdf"}));
    EXPECT_EQ(names(P::filterShared(files, " budget ")), (QStringList{"Budget 2025.xlsx", "BUDGET.pdf"}))
        << "the folder is not searched";
    EXPECT_TRUE(P::filterShared(files, "home").rows.isEmpty());

    // Both sides of the cap: 800 files are all shown and capped stays false, while 801 lose one
    // row and set it.
    for (int n : {800, 801}) {
        QList<ScannedFile> many;
        for (int i = 0; i < n; ++i)
            many << namedIn(QStringLiteral("f%1.txt").arg(i));
        const P::Filtered f = P::filterShared(many, "");
        EXPECT_EQ(f.rows.size(), 800);
        EXPECT_EQ(f.capped, n > 800) << n;
    }

    EXPECT_EQ(P::noMatchText(""), "No matches in the index.");
    // The category is put in lower case inside the sentence; an empty one gives the general text
    // about the index.
    EXPECT_EQ(P::noMatchText("Spreadsheets"), "No spreadsheets match.");
    // Trimming from the end takes the space and the tab and stops at the line break, so the space
    // before that break is kept as well.
    EXPECT_EQ(P::trimSpacesAndTabs(" \tq \n\t "), "q \n"); // line breaks stay
    EXPECT_EQ(P::folderOf("/home/u/a.txt"), "/home/u");
    // For a file directly under the root the folder is "/", not an empty string.
    EXPECT_EQ(P::folderOf("/a.txt"), "/");
}
