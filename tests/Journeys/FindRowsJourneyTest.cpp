// Find as a person uses it, one search after another: a search with one
// result, then one with many, draws every row that fits the list (not the
// previous search's number of rows), scrolling brings the rest, and the count
// above the list, the type sidebar and the rows agree. Return in the search
// field, and in Browse's filter field, runs the search and nothing more: no
// file opens in an outside program, no folder is entered.
#include "tests/Journeys/JourneySteps.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kFindRowsTxt = 24;
constexpr int kFindRowsMd = 10;
constexpr int kFindRowsCsv = 6;
constexpr int kFindRowsAll = kFindRowsTxt + kFindRowsMd + kFindRowsCsv;
// The files, and the folder that holds them (its files' names match).
constexpr int kFindRowsFound = kFindRowsAll + 1;

class FindRowsJourney : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    void TearDown() override { qputenv("PATH", m_path); }
    QByteArray m_path;
};

// The result rows on the screen now, as text recognition reads their names:
// the numbers of the "harbour log NN" files, and whether the one file of the
// first search shows.
struct FindRowsDrawn {
    QSet<int> harbour;
    bool solitaire = false;
};

FindRowsDrawn findRowsDrawn(const JourneyDesktop& desktop)
{
    // (A "0" may read as "O", a "1" as "l" or "I".)
    static const QRegularExpression name(QStringLiteral("harbour log ([\\dOolI]{2})"));
    const QString text = desktop.screenText();
    FindRowsDrawn d;
    for (auto it = name.globalMatch(text); it.hasNext();)
        d.harbour.insert(it.next().captured(1).replace(QRegularExpression("[Oo]"), "0").replace(QRegularExpression("[lI]"), "1").toInt());
    d.solitaire = text.contains(QStringLiteral("solitaire quince"));
    return d;
}

QString findRowsList(const QSet<int>& numbers)
{
    QList<int> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (int n : sorted)
        out << QString::number(n);
    return out.join(' ');
}

// Runs a search from the field: the text replaced, then Return.
void findRowsSearch(const JourneyDesktop& desktop, QPoint field, const QString& words)
{
    desktop.click(field);
    desktop.key("ctrl+a");
    desktop.type(words);
    desktop.key("Return");
}

} // namespace

TEST_P(FindRowsJourney, EveryRowThatFitsIsDrawnAndReturnOnlySearches)
{
    const QString scheme = QString::fromLatin1(GetParam());
    JourneyDesktop desktop;
    // The desktop's opener is a stand-in that records what it is asked.
    const QString opened = desktop.home().root() + "/opened.txt";
    journeyRecordingOpener(desktop.home().root() + "/bin", opened);
    qputenv("PATH", (desktop.home().root() + "/bin:").toUtf8() + m_path);
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();

    const QString docs = desktop.home().home() + "/Documents";
    ASSERT_TRUE(writeFile(docs + "/solitaire quince.txt", "a card game"));
    for (int i = 1; i <= kFindRowsAll; ++i) {
        const char* ext = i <= kFindRowsTxt ? "txt" : i <= kFindRowsTxt + kFindRowsMd ? "md" : "csv";
        ASSERT_TRUE(writeFile(docs + QString("/harbour log %1.%2").arg(i, 2, 10, QChar('0')).arg(ext), "tide tables"));
    }
    ASSERT_TRUE(writeFile(desktop.home().home() + "/Desktop/moorings/readme.txt", "a folder to browse"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          QString(R"({"korvane.appearance": "%1"})").arg(scheme).toUtf8()));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    QString why;
    // First run: Desktop & Documents, then the tour is skipped.
    ASSERT_TRUE(desktop.waitForText("keep findable", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Use my Desktop & Documents$"), kHangMs, &why))
        << why.toStdString() << app.log().toStdString();
    ASSERT_TRUE(journeyClickControl(desktop, "push button", QRegularExpression("^Skip tour$"), kHangMs, &why))
        << why.toStdString() << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Menu", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("Find", kHangMs)) << desktop.screenText().toStdString();
    const auto fields = journeyWaitControls("text", QRegularExpression("^Search$"),
                                            [](const QList<JourneyControl>& cs) { return !cs.isEmpty(); }, kHangMs, &why);
    ASSERT_TRUE(fields) << why.toStdString();
    const QRect fieldBox = fields->first().box;
    const QPoint field = fieldBox.center();

    // One result (the first scan may still be on its way: search again
    // until it has the file).
    bool one = false;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && !one;) {
        findRowsSearch(desktop, field, "quince");
        one = journeyWaitFound(desktop, fieldBox, 1, 5000);
    }
    ASSERT_TRUE(one) << desktop.screenText().toStdString();
    EXPECT_TRUE(findRowsDrawn(desktop).solitaire) << desktop.screenText().toStdString();
    desktop.shot("journey-find-1-one-" + scheme);

    // Then many: the list is filled with rows (at this screen's size, at
    // least eight stand in it), each a different file.
    findRowsSearch(desktop, field, "harbour log");
    const bool many = journeyWaitFound(desktop, fieldBox, kFindRowsFound, kHangMs, &why);
    desktop.shot("journey-find-2-many-" + scheme);
    ASSERT_TRUE(many) << why.toStdString();
    FindRowsDrawn drawn;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(300))
        if ((drawn = findRowsDrawn(desktop)).harbour.size() >= 8)
            break;
    desktop.shot("journey-find-2-many-" + scheme);
    EXPECT_GE(drawn.harbour.size(), 8) << findRowsList(drawn.harbour).toStdString() << "\n" << desktop.screenText().toStdString();
    EXPECT_FALSE(drawn.solitaire);

    // The type sidebar counts the same files.
    const auto allTypes = journeyWaitControls("list item", QRegularExpression("^All types, "),
                                              [](const QList<JourneyControl>& cs) { return !cs.isEmpty(); }, kHangMs, &why);
    ASSERT_TRUE(allTypes) << why.toStdString();
    EXPECT_EQ(allTypes->first().name, QString("All types, %1").arg(kFindRowsFound));

    // Scrolling brings the rest, each file once.
    QSet<int> seen = drawn.harbour;
    journeyPointAt(desktop, QPoint(fieldBox.center().x(), fieldBox.bottom() + 300));
    for (int step = 0; step < 80 && seen.size() < kFindRowsAll; ++step) {
        journeyXdotool(desktop, {"click", "5"});
        for (QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(200)) {
            const int before = seen.size();
            seen.unite(findRowsDrawn(desktop).harbour);
            if (seen.size() > before || seen.size() == kFindRowsAll)
                break;
        }
    }
    desktop.shot("journey-find-3-scrolled-" + scheme);
    EXPECT_EQ(seen.size(), kFindRowsAll) << findRowsList(seen).toStdString();

    // Return in the field with a row selected runs the search and opens
    // nothing. Another search after it shows that the first Return is over.
    const QPoint firstRow(fieldBox.center().x(), fieldBox.bottom() + 75);
    findRowsSearch(desktop, field, "harbour log");
    ASSERT_TRUE(journeyWaitFound(desktop, fieldBox, kFindRowsFound, kHangMs, &why)) << why.toStdString();
    desktop.click(firstRow);
    findRowsSearch(desktop, field, "solitaire");
    ASSERT_TRUE(journeyWaitFound(desktop, fieldBox, 1, kHangMs, &why)) << why.toStdString();
    desktop.click(firstRow);
    findRowsSearch(desktop, field, "harbour log");
    ASSERT_TRUE(journeyWaitFound(desktop, fieldBox, kFindRowsFound, kHangMs, &why)) << why.toStdString();
    desktop.shot("journey-find-4-return-" + scheme);
    EXPECT_EQ(readAll(opened), QByteArray()) << "Return in the search field opened a file";

    // Browse: with a file selected, Return in the filter field filters and
    // opens nothing.
    ASSERT_TRUE(desktop.clickWords("Browse", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(desktop.clickWords("harbour log 01.txt", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-find-5-browse-" + scheme);
    const std::optional<QPoint> items = journeyWaitWords(desktop, "items", kHangMs);
    ASSERT_TRUE(items) << desktop.screenText().toStdString();
    // The filter field stands left of the count.
    desktop.click(*items - QPoint(250, 0));
    desktop.key("End");
    desktop.type(" 0");
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("harbour log 0", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(desktop.waitForNoText("harbour log 1", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-find-6-browse-return-" + scheme);
    EXPECT_EQ(readAll(opened), QByteArray()) << "Return in the filter field opened the selected file";

    // The stand-in opener does hear the application: Return on a selected
    // row of the results opens that file.
    ASSERT_TRUE(desktop.clickWords("Search", kHangMs));
    findRowsSearch(desktop, field, "quince");
    ASSERT_TRUE(journeyWaitFound(desktop, fieldBox, 1, kHangMs, &why)) << why.toStdString();
    desktop.click(firstRow);
    desktop.key("Return");
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && readAll(opened).isEmpty(); QThread::msleep(200)) {
    }
    EXPECT_TRUE(readAll(opened).contains("solitaire")) << readAll(opened).toStdString();

    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Schemes, FindRowsJourney, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
