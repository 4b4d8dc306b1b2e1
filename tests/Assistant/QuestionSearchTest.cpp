// Questions about what files say, asked with no usable plan from the model:
// the search by content answers them, and a file name in the question is
// searched as that name.
#include "tests/Assistant/ConversationDriver.h"
#include "tests/Store/IndexRows.h"

#include <gtest/gtest.h>

namespace {

// Files with an analysis whose name, extension or summary holds any of the
// words, as the library search's enriched hits are.
QList<ScannedFile> anyWord(SQLiteStore& store, const QString& terms, int limit)
{
    // Files in the order they were first found; a file that two words both find is kept once, at
    // its first place.
    QList<ScannedFile> found;
    for (const QString& term : terms.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        AssistantSearchFilters f;
        f.keywords = term;
        // Each word is searched with the full limit, since it isn't known yet how many of its
        // files are already in the list.
        for (const ScannedFile& file : store.assistantSearch(f, limit))
            if (std::none_of(found.begin(), found.end(), [&](const ScannedFile& had) { return had.id == file.id; }))
                found << file;
    }
    // Several words can gather more than the limit together: with a limit of 3, two words may
    // bring up to six files, and this cuts them back to three.
    return found.mid(0, limit);
}

QStringList names(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.name;
    // Sorted so that the comparison doesn't depend on the order in which the search ranks its
    // files.
    out.sort();
    return out;
}

} // namespace

TEST(QuestionSearchTest, AQuestionFindsTheFilesThatSayItsWordsAndTheFileItNames)
{
    const struct {
        const char* question;
        const char* reply;
        // In sorted order, to match what names() returns.
        QStringList files;
    } cases[] = {
        {"zebra", "I found 2 files matching “zebra”.", {"budget.txt", "réunion_notes.txt"}},
        {"which files mention zebra?", "I found 2 files matching “zebra”.",
         {"budget.txt", "réunion_notes.txt"}},
        {"what does budget.txt say about rent?", "I found 1 file matching “budget.txt rent”.", {"budget.txt"}},
    };
    for (const auto& c : cases) {
        // Declared empty first because the search below captures this pointer by reference. It is
        // read only when a search runs, so the driver must be fully built by then. A fresh driver
        // for each case also keeps one question's results out of the next.
        std::unique_ptr<ConversationDriver> driver;
        driver = std::make_unique<ConversationDriver>([&driver](AssistantState::Services& s) {
            s.contentSearch = [&driver](const QString& terms, int limit) {
                return anyWord(driver->store(), terms, limit);
            };
        });
        // Only the first two summaries hold "zebra", and only budget.txt speaks of rent; the other
        // four are there to be left out.
        const std::vector<std::pair<const char*, const char*>> texts = {
            {"/h/docs/budget.txt", "Rent is 900 a month; the zebra mug is extra."},
            {"/h/docs/réunion_notes.txt", "Notes on the zebra crossing."},
            {"/h/docs/a.txt", "Groceries."},
            {"/h/docs/b.txt", "Holidays."},
            {"/h/docs/c.txt", "Car."},
            {"/h/docs/d.txt", "Garden."},
        };
        for (const auto& [path, summary] : texts) {
            ASSERT_TRUE(IndexRows::add(driver->store(), {{.path = path, .group = "Documents"}}));
            // Path and summary become part of the SQL text, so both are quoted. Passing them in
            // one arg call fills both places in a single pass, so a percent sign in the path could
            // not be taken for a placeholder.
            ASSERT_TRUE(IndexRows::exec(driver->store(),
                                        QStringLiteral("INSERT INTO analysis(path,summary) VALUES(%1,%2)")
                                            .arg(IndexRows::quoted(QString::fromUtf8(path)),
                                                 IndexRows::quoted(QString::fromUtf8(summary)))));
        }
        // Whatever the model is asked, it returns text that is no plan, so the words quoted in the
        // expected replies cannot come from it.
        driver->model().otherwise = ScriptedReply::ok(QStringLiteral("not a plan"));
        driver->open();
        driver->run(QString::fromUtf8(c.question));

        const ChatMsg& answer = driver->state().chat().messages.last();
        // Only the start is compared, which leaves the reply free to go on after the count and the
        // search words.
        EXPECT_TRUE(answer.text.startsWith(QString::fromUtf8(c.reply)))
            << c.question << "\n" << driver->transcript().toStdString();
        EXPECT_EQ(names(answer.files), c.files) << c.question;
    }
}
