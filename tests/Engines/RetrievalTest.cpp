// Passage retrieval with a deterministic embedder (letter counts, so texts
// that share letters are near) and texts served from memory: which files are
// read, in which order, how texts are cut into windows and how passages rank.
#include "Model/Engines/Retrieval.h"
#include "tests/support/Names.h"

#include <QHash>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Retrieval::Passage;
using Retrieval::Vector;

// 26 letter counts of the normalised text.
std::optional<Vector> letterCounts(const QString& text)
{
    Vector v(26, 0.0f);
    bool any = false;
    for (const QChar c : Retrieval::normalized(text)) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            v[size_t(c.unicode() - 'a')] += 1.0f;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    return v;
}

ScannedFile file(qint64 id, const QString& name)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = QStringLiteral("/docs/") + name;
    f.ext = name.section(QLatin1Char('.'), -1);
    return f;
}

struct Fixture {
    QHash<QString, QString> texts; // by path
    QStringList extracted;         // paths in the order they were read
    std::atomic<int> embedCalls{0};
    bool withModel = true;

    Retrieval::Readers readers()
    {
        Retrieval::Readers r;
        r.embed = [this](const QString& t) -> std::optional<Vector> {
            ++embedCalls;
            return withModel ? letterCounts(t) : std::nullopt;
        };
        r.extract = [this](const QString& path, const QString&) -> std::optional<QString> {
            extracted << path;
            const auto it = texts.constFind(path);
            return it == texts.constEnd() ? std::nullopt : std::optional<QString>(*it);
        };
        return r;
    }
};

TEST(RetrievalTest, ContentTermsAreNormalisedWordsOfThreeOrMoreThatAreNotStopWords)
{
    const struct {
        QString text;
        QStringList terms;
    } cases[] = {
        {"Café menus 2024", {"cafe", "menus", "2024"}},
        {"Q3 report", {"report"}},
        {"Can you show me my files?", {}},
        {"who's Zoë's über-boss? über", {"zoe", "uber", "boss", "uber"}},
        {"  ", {}},
        {"naïve RÉSUMÉ", {"naive", "resume"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Retrieval::contentTerms(c.text), c.terms) << c.text.toStdString();
}

TEST(RetrievalTest, WindowsOf700StepBy560UntilOneReachesTheEnd)
{
    using W = std::vector<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(Retrieval::windows(0), W{});
    EXPECT_EQ(Retrieval::windows(5), (W{{0, 5}}));
    EXPECT_EQ(Retrieval::windows(700), (W{{0, 700}}));
    EXPECT_EQ(Retrieval::windows(701), (W{{0, 700}, {560, 701}}));
    EXPECT_EQ(Retrieval::windows(1000), (W{{0, 700}, {560, 1000}}));
    EXPECT_EQ(Retrieval::windows(1300), (W{{0, 700}, {560, 1260}, {1120, 1300}}));
}

TEST(RetrievalTest, NothingToReadEmbedsNothing)
{
    Fixture fx;
    EXPECT_TRUE(Retrieval::passages("budget", {}, {}, {}, 16, 10, nullptr, fx.readers()).empty());
    EXPECT_EQ(fx.embedCalls.load(), 0);
    EXPECT_TRUE(fx.extracted.isEmpty());
}

TEST(RetrievalTest, WindowsCountUserPerceivedCharacters)
{
    Fixture fx;
    fx.withModel = false;
    const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD"); // one character, four UTF-16 units
    fx.texts["/docs/a.txt"] = thumb.repeated(701);
    const auto ps = Retrieval::passages("anything", {file(1, "a.txt")}, {}, {}, 16, 10, nullptr, fx.readers());
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].text, thumb.repeated(700));
    EXPECT_EQ(ps[1].text, thumb.repeated(141));
}

TEST(RetrievalTest, LexicalPrefixLosesRepeatsAndSmallScopesAreReadUnranked)
{
    Fixture fx;
    fx.withModel = false;
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        fx.texts[QStringLiteral("/docs/") + n] = QStringLiteral("ledger notes");
    const ScannedFile a = file(1, "a.txt"), b = file(2, "b.txt"), c = file(3, "c.txt");
    const auto ps = Retrieval::passages("ledger", {a, b, c}, {}, {a, a, b}, 2, 10, nullptr, fx.readers());
    // Equal scores (the text bonus alone) keep the reading order.
    EXPECT_EQ(namesOf(ps), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(fx.extracted, (QStringList{"/docs/a.txt", "/docs/b.txt", "/docs/c.txt"}));
}

TEST(RetrievalTest, ManyCandidatesAreRankedByStoredVectorsOnly)
{
    Fixture fx;
    const Vector query = *letterCounts("zebra");
    std::vector<ScannedFile> files;
    QHash<qint64, Vector> stored;
    for (int i = 1; i <= 5; ++i) {
        files.push_back(file(i, QStringLiteral("f%1.txt").arg(i)));
        fx.texts[files.back().path] = QStringLiteral("text %1").arg(i);
    }
    Vector opposite = query;
    for (float& x : opposite)
        x = -x;
    stored[1] = opposite;          // negative similarity
    stored[2] = {1.0f, 2.0f};      // wrong length: 0
    // 3 has no vector: not ranked
    stored[4] = query;             // 1
    stored[5] = *letterCounts("zebras and more");
    Retrieval::passages("zebra", files, stored, {}, 3, 10, nullptr, fx.readers());
    EXPECT_EQ(fx.extracted, (QStringList{"/docs/f4.txt", "/docs/f5.txt", "/docs/f2.txt"}));

    // Without any stored vector the first candidates are read in scope order.
    fx.extracted.clear();
    Retrieval::passages("zebra", files, {}, {}, 3, 10, nullptr, fx.readers());
    EXPECT_EQ(fx.extracted, (QStringList{"/docs/f1.txt", "/docs/f2.txt", "/docs/f3.txt"}));

    // Nor without the model, whatever is stored.
    fx.extracted.clear();
    fx.withModel = false;
    Retrieval::passages("zebra", files, stored, {}, 3, 10, nullptr, fx.readers());
    EXPECT_EQ(fx.extracted, (QStringList{"/docs/f1.txt", "/docs/f2.txt", "/docs/f3.txt"}));
}

TEST(RetrievalTest, PassagesRankByBonusesAndMeaningBestFirst)
{
    Fixture fx;
    fx.withModel = false;
    fx.texts["/docs/notes.txt"] = QStringLiteral("nothing relevant here");
    fx.texts["/docs/plain.txt"] = QStringLiteral("the quarterly numbers");
    // A picture whose name matches: its only passage is the name-match note
    // (name bonus, and the text bonus since the note holds the name).
    const ScannedFile photo = file(3, "quarterly-report.jpg");
    const ScannedFile notes = file(1, "notes.txt"), plain = file(2, "plain.txt");
    const ScannedFile blank = file(4, "blank.png"); // no text, no name match: nothing
    auto ps = Retrieval::passages("port quarterly", {notes, plain, photo, blank}, {}, {}, 16, 10, nullptr,
                                  fx.readers());
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0], (Passage{"quarterly-report.jpg", "/docs/quarterly-report.jpg",
                              QString::fromUtf8("File matched by name: quarterly-report.jpg \u2014 at "
                                                "/docs/quarterly-report.jpg. No extractable text.")}));
    EXPECT_EQ(namesOf(ps), (QStringList{"quarterly-report.jpg", "plain.txt", "notes.txt"}));

    // A metadata line is one more passage after the windows.
    ps = Retrieval::passages("quarterly", {notes}, {}, {}, 16, 10,
                             [](const ScannedFile&) { return std::optional<QString>("quarterly photo"); },
                             fx.readers());
    EXPECT_EQ(namesOf(ps), (QStringList{"notes.txt", "notes.txt"}));
    EXPECT_EQ(ps[0].text, QStringLiteral("quarterly photo"));

    // With the model, meaning orders passages that earn no bonus.
    fx.withModel = true;
    fx.texts["/docs/a.txt"] = QStringLiteral("xylophone xylophone");
    fx.texts["/docs/b.txt"] = QStringLiteral("zzzzz bbbbb rrrr eeee aaaa");
    fx.texts["/docs/c.txt"] = QStringLiteral("mmmm");
    ps = Retrieval::passages("zebra", {file(1, "a.txt"), file(2, "b.txt"), file(3, "c.txt")}, {}, {}, 16, 2,
                             nullptr, fx.readers());
    EXPECT_EQ(namesOf(ps), (QStringList{"b.txt", "a.txt"})); // capped at 2, c.txt is orthogonal
}

TEST(RetrievalTest, CosineNeedsEqualNonZeroVectors)
{
    EXPECT_FLOAT_EQ(*Retrieval::cosine({1, 0}, {1, 0}), 1.0f);
    EXPECT_FLOAT_EQ(*Retrieval::cosine({1, 0}, {-1, 0}), -1.0f);
    EXPECT_FALSE(Retrieval::cosine({1, 0}, {1, 0, 0}));
    EXPECT_FALSE(Retrieval::cosine({}, {}));
    EXPECT_FALSE(Retrieval::cosine({0, 0}, {1, 0}));
}

} // namespace
