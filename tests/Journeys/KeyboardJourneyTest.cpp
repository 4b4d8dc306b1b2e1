// Free Disk Space from the keyboard alone, as a person who uses no pointer
// gets there: Tab to the bar's "Menu", Return, Down to "Free Disk Space",
// Return; Tab to the Bin's card, Space; Tab to the Bin's empty button,
// Return; and in "Empty the Bin?" Tab to "Cancel" and Return. Nothing is
// deleted, the prompt is gone from the screen and the focus is back on the
// button that asked. What has the focus is read over the AT-SPI bus, as a
// screen reader follows it; on the way, every object to act on in the tree
// has a name, and no two siblings share a role and a name.
#include "tests/Journeys/AtspiTree.h"
#include "tests/Journeys/JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QStringList kActedOn{"push button", "toggle button", "check box", "radio button", "page tab", "list item",
                           "menu item", "link", "combo box", "text", "password text", "tree item", "button menu"};

// The focused, showing object of the tree ("" when none is).
QString focusedIn(const QList<AtspiNode>& tree)
{
    for (const AtspiNode& n : tree)
        if (n.focused && n.showing && kActedOn.contains(n.role))
            return n.name;
    return {};
}

QString focusedNow()
{
    QString why;
    const std::optional<QList<AtspiNode>> tree = readAtspiTree(QStringLiteral("Korvane"), &why);
    return tree ? focusedIn(*tree) : QString();
}

// Presses `key` until the focused object's name starts with `name`.
bool moveFocusTo(JourneyDesktop& desktop, const QString& key, const QString& name, int most, QStringList* path)
{
    for (int i = 0; i <= most; ++i) {
        const QString at = focusedNow();
        *path << at;
        if (at.startsWith(name))
            return true;
        desktop.key(key);
        QThread::msleep(150);
    }
    return false;
}

// What a listener could not use among the showing objects: an object to act
// on without a name, and two children of one parent with one role and name.
QStringList listenerFaults(const QList<AtspiNode>& tree)
{
    QStringList out;
    QList<int> parents; // the index of each depth's current object
    QMap<int, QMap<QString, int>> seen; // parent index → role and name → count
    for (int i = 0; i < tree.size(); ++i) {
        const AtspiNode& n = tree[i];
        while (parents.size() > n.depth)
            parents.removeLast();
        const int parent = parents.isEmpty() ? -1 : parents.last();
        parents << i;
        if (!n.showing || !kActedOn.contains(n.role))
            continue;
        if (n.name.trimmed().isEmpty() && !(n.role == "password text" && !n.description.isEmpty()))
            out << QString("a %1 without a name").arg(n.role);
        else if (++seen[parent][n.role + " \"" + n.name + "\" " + n.description] == 2)
            out << QString("two %1 \"%2\" side by side").arg(n.role, n.name);
    }
    return out;
}

} // namespace

TEST(KeyboardJourney, TheBinsPromptFromTheKeyboardAloneGivesTheFocusBack)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    JourneyDesktop desktop;
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    const QString trash = desktop.home().dataHome() + "/Trash";
    ASSERT_TRUE(writeFile(trash + "/files/old-invoice-scan.pdf", QByteArray(180'000, 'p')));
    ASSERT_TRUE(writeFile(trash + "/info/old-invoice-scan.pdf.trashinfo",
                          "[Trash Info]\nPath=/home/u/old-invoice-scan.pdf\nDeletionDate=2026-11-02T10:15:00\n"));
    ASSERT_TRUE(writeFile(desktop.home().configHome() + "/Korvane/settings.json",
                          R"({"korvane.onboarded": true, "korvane.appearance": "dark"})"));

    KorvaneRun app(desktop);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(desktop.waitForWindow("^Korvane$", kHangMs)) << app.log().toStdString();
    ASSERT_TRUE(desktop.waitForText("organize, and build with your files", kHangMs)) << desktop.screenText().toStdString();
    QString last;
    std::optional<QList<AtspiNode>> tree = waitForAtspiTree(
        "Korvane", [](const QList<AtspiNode>& t) { return countAtspi(t, "push button", "Find a file") > 0; }, kHangMs,
        &last);
    ASSERT_TRUE(tree) << last.toStdString();
    EXPECT_EQ(listenerFaults(*tree), QStringList{}) << printAtspi(*tree).toStdString();

    // The bar's "Menu", then "Free Disk Space" in it.
    QStringList path;
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Menu", 6, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Down", "Free Disk Space", 14, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    ASSERT_TRUE(desktop.waitForText("Find space to reclaim", kHangMs)) << desktop.screenText().toStdString();
    tree = waitForAtspiTree(
        "Korvane", [](const QList<AtspiNode>& t) { return countAtspi(t, "toggle button", "Bin") + countAtspi(t, "push button", "Bin") > 0; },
        kHangMs, &last);
    ASSERT_TRUE(tree) << last.toStdString();
    EXPECT_EQ(listenerFaults(*tree), QStringList{}) << printAtspi(*tree).toStdString();

    // The Bin's card opens its list; its button asks.
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Bin", 40, &path)) << path.join(" | ").toStdString();
    desktop.key("space");
    QString why;
    ASSERT_TRUE(waitForAtspi("Korvane", "push button", QRegularExpression("^Empty Bin"), 1, kHangMs, &why))
        << why.toStdString();
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Empty Bin", 10, &path)) << path.join(" | ").toStdString();
    const QString asker = focusedNow();
    desktop.key("Return");
    ASSERT_TRUE(waitForAtspi("Korvane", "dialog|alert", QRegularExpression("^Empty the Bin"), 1, kHangMs, &why))
        << why.toStdString();
    desktop.shot("journey-keyboard-bin-prompt");

    // Tab goes round the prompt's two buttons only, both ways.
    for (const QString key : {"Tab", "Tab", "Tab", "shift+Tab", "shift+Tab"}) {
        desktop.key(key);
        QThread::msleep(150);
        const QString at = focusedNow();
        EXPECT_TRUE(at.startsWith("Empty Bin") || at == "Cancel") << key.toStdString() << ": " << at.toStdString();
    }
    path.clear();
    ASSERT_TRUE(moveFocusTo(desktop, "Tab", "Cancel", 2, &path)) << path.join(" | ").toStdString();
    desktop.key("Return");
    EXPECT_TRUE(desktop.waitForNoText("Empty the Bin", kHangMs)) << desktop.screenText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/old-invoice-scan.pdf"));
    QDeadlineTimer back(kHangMs);
    while (focusedNow() != asker && !back.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(focusedNow(), asker);
    EXPECT_TRUE(app.quit()) << app.log().toStdString();
    EXPECT_EQ(app.qmlProblems(), QStringList{});
}
