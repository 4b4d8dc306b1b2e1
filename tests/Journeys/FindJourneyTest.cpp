// Find as a person uses it, one search after another, in the light scheme.
// A search made before the folder is indexed finds nothing; once it is, the
// same search again counts the files in the type sidebar as in the count. A
// search with one result, then one with many, draws every row that fits the
// list (not the previous search's one row), scrolling brings the rest, and
// the count above the list, the type sidebar and the rows agree. Return in
// the search field runs the search and nothing more, in Search (no file
// opens in an outside program) and in Browse (the selected folder is not
// entered); Return on a selected row does open its file.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// "harbour log 01.txt" … "harbour log 40.csv": 24 texts and 10 notes
// (Documents), 6 tables (Spreadsheets).
constexpr int kFindJourneyTxt = 24;
constexpr int kFindJourneyMd = 10;
constexpr int kFindJourneyLogs = 40;
// What "harbour log" finds: the files; not the folder holding them, whose
// own name holds neither word.
constexpr int kFindJourneyFound = kFindJourneyLogs;
// At this screen's size the list has room for at least this many cards.
constexpr int kFindJourneyFit = 7;

// What a screen reader gets of Find now: the count under the field ("41
// found"), the type sidebar's rows ("All types" → 41) and the names of the
// result rows.
struct FindJourneyView {
    std::optional<int> found;
    QMap<QString, int> types;
    QStringList rows;
    QString items; // Browse's count: "36 files", "0 files · 1 folder"
    int namelessButtons = 0;
    QString dump;
};

FindJourneyView findJourneyRead(QString* why)
{
    FindJourneyView view;
    const std::optional<QList<AtspiNode>> tree = readAtspiTree(QStringLiteral("Korvane"), why);
    if (!tree)
        return view;
    static const QRegularExpression found(QStringLiteral("^([\\d,]+) found$"));
    static const QRegularExpression items(QStringLiteral("^[\\d,]+ files?( · [\\d,]+ folders?)?$"));
    static const QRegularExpression typeRow(QStringLiteral("^(.+), ([\\d,]+)$"));
    int resultsDepth = -1;
    bool inSidebar = false;
    int sidebarDepth = -1;
    QStringList lines;
    for (const AtspiNode& n : *tree) {
        if (resultsDepth >= 0 && n.depth <= resultsDepth)
            resultsDepth = -1;
        if (inSidebar && n.depth <= sidebarDepth)
            inSidebar = false;
        if (n.showing)
            lines << QString(n.depth, ' ') + n.role + " \"" + n.name + "\"";
        if (!n.showing)
            continue;
        if (n.role == QLatin1String("push button") && n.name.isEmpty())
            ++view.namelessButtons;
        if (n.role == QLatin1String("list") && n.name == QLatin1String("Results"))
            resultsDepth = n.depth;
        else if (n.role == QLatin1String("list") && n.name == QLatin1String("Filter by type"))
            inSidebar = true, sidebarDepth = n.depth;
        else if (const QRegularExpressionMatch m = found.match(n.name); m.hasMatch() && n.role == QLatin1String("label"))
            view.found = m.captured(1).remove(QLatin1Char(',')).toInt();
        else if (n.role == QLatin1String("label") && items.match(n.name).hasMatch())
            view.items = n.name;
        else if (n.role == QLatin1String("list item") && resultsDepth >= 0)
            view.rows << n.name;
        else if (const QRegularExpressionMatch t = typeRow.match(n.name); inSidebar && t.hasMatch())
            view.types.insert(t.captured(1), t.captured(2).remove(QLatin1Char(',')).toInt());
    }
    view.dump = lines.join(QLatin1Char('\n'));
    return view;
}

// Waits until the screen reader's view of Find satisfies `ready`.
FindJourneyView findJourneyWait(const std::function<bool(const FindJourneyView&)>& ready, int timeoutMs)
{
    FindJourneyView view;
    QString why;
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(150)) {
        view = findJourneyRead(&why);
        if (ready(view))
            return view;
    }
    if (view.dump.isEmpty())
        view.dump = why;
    return view;
}

// The numbers of the "harbour log NN" files whose names are drawn in `area`,
// and whether the one file of the one-result search is drawn there.
struct FindJourneyDrawn {
    QSet<int> logs;
    bool quince = false;
    QString text;
};

FindJourneyDrawn findJourneyDrawn(const JourneyDesktop& desktop, const QRect& area)
{
    // (A "0" may read as "O", a "1" as "l", "I" or "|".)
    static const QRegularExpression name(QStringLiteral("harbour log ([\\dOolI|]{2})"));
    FindJourneyDrawn d;
    d.text = desktop.areaText(area);
    for (auto it = name.globalMatch(d.text); it.hasNext();) {
        QString digits = it.next().captured(1);
        digits.replace(QRegularExpression(QStringLiteral("[Oo]")), QStringLiteral("0"))
            .replace(QRegularExpression(QStringLiteral("[lI|]")), QStringLiteral("1"));
        d.logs.insert(digits.toInt());
    }
    d.quince = d.text.contains(QStringLiteral("solitaire quince"));
    return d;
}

QString findJourneyList(const QSet<int>& numbers)
{
    QList<int> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (int n : sorted)
        out << QString::number(n);
    return out.join(QLatin1Char(' '));
}

// Replaces the text of the field at `field` and presses Return.
void findJourneySearch(const JourneyDesktop& desktop, QPoint field, const QString& words)
{
    desktop.click(field);
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(words);
    desktop.key(QStringLiteral("Return"));
}

} // namespace

TEST(FindJourney, EveryRowThatFitsIsDrawnTheCountsAgreeAndReturnOnlySearches)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    // The desktop's opener is a stand-in that writes down what it is asked
    // to open, first on the application's PATH.
    const QString opened = desktop.home().root() + "/opened.txt";
    desktop.recordOpener(opened);

    const QString docs = desktop.home().home() + "/Documents";
    ASSERT_TRUE(writeFile(docs + "/solitaire quince.txt", "a card game"));
    for (int i = 1; i <= kFindJourneyLogs; ++i) {
        const char* ext = i <= kFindJourneyTxt ? "txt" : i <= kFindJourneyTxt + kFindJourneyMd ? "md" : "csv";
        ASSERT_TRUE(writeFile(docs + QString("/harbour log %1.%2").arg(i, 2, 10, QChar('0')).arg(ext), "tide tables"));
    }
    ASSERT_TRUE(writeFile(docs + "/moorings/berth list.txt", "a folder to browse"));
    // The folder is a chosen source, not indexed yet; the day's automatic
    // refresh has run (on a slow machine it would otherwise index the folder
    // two minutes after the start, before the journey asks).
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          QStringLiteral(R"({"korvane.onboarded": true, "korvane.appearance": "light",
                                             "korvane.selectedRoots": ["%1"], "korvane.lastAutoRefresh": %2})")
                              .arg(docs)
                              .arg(QDateTime::currentSecsSinceEpoch())
                              .toUtf8()));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << app.log().toStdString();
    const std::optional<QRect> window = desktop.windowRect("^Korvane$");
    ASSERT_TRUE(window);
    QString why;
    ASSERT_TRUE(clickControl(desktop, "button menu", "^Menu$", &why)) << why.toStdString();
    ASSERT_TRUE(clickControl(desktop, "menu item", "^Find$", &why)) << why.toStdString();
    // The field, as a screen reader finds it; the rows are drawn under its
    // status line, as wide as the field.
    const std::optional<AtspiNode> searchField = waitForControlAtRest("text|entry", "^Search$", &why);
    ASSERT_TRUE(searchField) << why.toStdString();
    const QRect fieldBox = searchField->box;
    const QPoint field = fieldBox.center();
    const QRect rows(fieldBox.left(), fieldBox.bottom() + 50, fieldBox.width(), window->bottom() - fieldBox.bottom() - 50);

    // Before the folder is indexed the search finds nothing.
    findJourneySearch(desktop, field, "harbour log");
    FindJourneyView view = findJourneyWait([](const FindJourneyView& v) { return v.found == 0; }, kHangMs);
    ASSERT_EQ(view.found, 0) << view.dump.toStdString();
    desktop.shot("journey-find-1-not-indexed");

    // The top bar's refresh (a round arrow) indexes the folder; the same
    // search again, with Return in the field, finds its files once the scan
    // is through, and the sidebar counts them.
    ASSERT_TRUE(clickControl(desktop, "push button", "^Refresh$", &why)) << why.toStdString();
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && view.found != kFindJourneyFound;) {
        desktop.click(field);
        desktop.key("Return");
        view = findJourneyWait([](const FindJourneyView& v) { return v.found == kFindJourneyFound; }, 3000);
    }
    ASSERT_EQ(view.found, kFindJourneyFound) << view.dump.toStdString();
    // (The group rows come with the library's figures, which the end of the
    // scan counts again.)
    const QMap<QString, int> types{{"All types", kFindJourneyFound},
                                   {"Documents", kFindJourneyTxt + kFindJourneyMd},
                                   {"Spreadsheets", kFindJourneyLogs - kFindJourneyTxt - kFindJourneyMd}};
    view = findJourneyWait([&](const FindJourneyView& v) { return v.types == types; }, 10000);
    desktop.shot("journey-find-2-indexed");
    EXPECT_EQ(view.types, types) << view.dump.toStdString();

    // One result, then many: the list is filled with rows, each a
    // different file.
    findJourneySearch(desktop, field, "quince");
    view = findJourneyWait([](const FindJourneyView& v) { return v.found == 1 && v.rows.size() == 1; }, kHangMs);
    EXPECT_EQ(view.rows, QStringList{"solitaire quince.txt"}) << view.dump.toStdString();
    EXPECT_EQ(view.types.value("All types"), 1) << view.dump.toStdString();
    FindJourneyDrawn drawn;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && !drawn.quince;)
        drawn = findJourneyDrawn(desktop, rows);
    EXPECT_TRUE(drawn.quince) << drawn.text.toStdString();
    desktop.shot("journey-find-3-one");

    findJourneySearch(desktop, field, "harbour log");
    view = findJourneyWait([](const FindJourneyView& v) { return v.found == kFindJourneyFound; }, kHangMs);
    ASSERT_EQ(view.found, kFindJourneyFound) << view.dump.toStdString();
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && drawn.logs.size() < kFindJourneyFit;)
        drawn = findJourneyDrawn(desktop, rows);
    desktop.shot("journey-find-4-many");
    EXPECT_GE(drawn.logs.size(), kFindJourneyFit) << findJourneyList(drawn.logs).toStdString() << "\n"
                                                   << drawn.text.toStdString();
    EXPECT_FALSE(drawn.quince) << drawn.text.toStdString();
    view = findJourneyWait([&](const FindJourneyView& v) { return v.types == types; }, 5000);
    EXPECT_EQ(view.types, types) << view.dump.toStdString();

    // Scrolling brings the rest, each file once.
    QSet<int> seen = drawn.logs;
    desktop.hover(rows.center());
    int still = 0;
    for (int step = 0; step < 40 && seen.size() < kFindJourneyLogs && still < 3; ++step) {
        desktop.scroll(4);
        const qsizetype before = seen.size();
        seen.unite(findJourneyDrawn(desktop, rows).logs);
        still = seen.size() == before ? still + 1 : 0;
    }
    desktop.shot("journey-find-5-scrolled");
    EXPECT_EQ(seen.size(), kFindJourneyLogs) << findJourneyList(seen).toStdString();
    // Every Return so far was in the field, with the first row selected.
    EXPECT_EQ(readAll(opened), QByteArray()) << "Return in the search field opened a file";

    // Browse shows the results as rows. Return in the filter field filters
    // and stays where it is: a folder the filter finds is not entered.
    ASSERT_TRUE(clickControl(desktop, "radio button", "^Browse$", &why)) << why.toStdString();
    const std::optional<AtspiNode> filterField = waitForControlAtRest("text|entry", "^Filter these files$", &why);
    ASSERT_TRUE(filterField) << why.toStdString();
    desktop.shot("journey-find-6-browse");
    const QPoint filter = filterField->box.center();
    // ("moorings" finds the folder by its own name; the folder holding it,
    // "Documents", lacks the word.)
    findJourneySearch(desktop, filter, "moorings");
    view = findJourneyWait([](const FindJourneyView& v) { return v.items == "0 files · 1 folder"; }, kHangMs);
    ASSERT_EQ(view.items, "0 files · 1 folder") << view.dump.toStdString();
    desktop.key("Return");
    QThread::msleep(500);
    view = findJourneyWait([](const FindJourneyView& v) { return !v.items.isEmpty(); }, kHangMs);
    EXPECT_EQ(view.items, "0 files · 1 folder") << view.dump.toStdString();
    EXPECT_FALSE(desktop.screenText().contains("berth list")) << "Return in the filter field entered the folder\n"
                                                              << desktop.screenText().toStdString();
    findJourneySearch(desktop, filter, "quince");
    EXPECT_TRUE(desktop.waitForText("solitaire quince", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-find-8-browse-return");
    EXPECT_FALSE(desktop.screenText().contains("berth list")) << "Return in the filter field entered the folder\n"
                                                              << desktop.screenText().toStdString();
    EXPECT_EQ(readAll(opened), QByteArray()) << "Return in the filter field opened a file";

    // Browse's types count the library (here the log files, the quince and
    // the berth list); with the filter emptied, a type picked lists as many
    // files as its row says.
    desktop.click(filter);
    desktop.key("ctrl+a");
    desktop.key("BackSpace");
    desktop.key("Return");
    ASSERT_TRUE(clickControl(desktop, "list item", "^Documents, ", &why)) << why.toStdString();
    const QString documents = QString::number(kFindJourneyTxt + kFindJourneyMd + 2);
    view = findJourneyWait([&](const FindJourneyView& v) { return v.items == documents + " files"; }, kHangMs);
    desktop.shot("journey-find-9-browse-type");
    EXPECT_EQ(view.items, documents + " files") << view.dump.toStdString();
    EXPECT_TRUE(view.dump.contains("list item \"Documents, " + documents + "\"")) << view.dump.toStdString();
    EXPECT_EQ(view.namelessButtons, 0) << view.dump.toStdString();

    // One click on a folder's row enters it (there is no double click).
    ASSERT_TRUE(clickControl(desktop, "list item", "^All files, ", &why)) << why.toStdString();
    findJourneySearch(desktop, filter, "moorings");
    ASSERT_TRUE(clickControl(desktop, "list item", "^moorings$", &why)) << why.toStdString();
    EXPECT_TRUE(desktop.waitForText("berth list", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-find-10-browse-entered");
    EXPECT_EQ(readAll(opened), QByteArray()) << "A click on a folder's row opened a file";

    // The stand-in opener does hear the application: Return on a selected
    // row of the results opens that file.
    ASSERT_TRUE(clickControl(desktop, "radio button", "^Search$", &why)) << why.toStdString();
    findJourneySearch(desktop, field, "quince");
    view = findJourneyWait([](const FindJourneyView& v) { return v.rows == QStringList{"solitaire quince.txt"}; }, kHangMs);
    ASSERT_EQ(view.rows, QStringList{"solitaire quince.txt"}) << view.dump.toStdString();
    ASSERT_TRUE(clickControl(desktop, "list item", "^solitaire quince\\.txt$", &why)) << why.toStdString();
    desktop.key("Return");
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired() && readAll(opened).isEmpty(); QThread::msleep(100)) {
    }
    EXPECT_TRUE(QUrl::fromPercentEncoding(readAll(opened)).contains("/Documents/solitaire quince.txt"))
        << readAll(opened).toStdString();

    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
