/*
 * Finds the application's controls in its accessibility tree by role and name, and acts on them
 * through the tree or with the desktop's pointer. Presses, clicks and focus all go through
 * waitForControl, which waits for enough matches and lets pick choose one. The pointer calls go
 * through waitForControlAtRest on top of that, as they aim at a box and would miss one that still
 * moves. No state is kept between calls, so a node is only as fresh as the lookup that gave it.
 */
#include "tests/Journeys/JourneyControls.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

std::optional<AtspiNode> pick(const QList<AtspiNode>& found, int index)
{
    // A negative index counts from the end: with 3 nodes, -1 becomes 2, the last one, while -4
    // becomes -1 and is refused below, as 3 is.
    const qsizetype at = index < 0 ? found.size() + index : index;
    if (at < 0 || at >= found.size())
        return std::nullopt;
    return found.at(at);
}

} // namespace

std::optional<AtspiNode> waitForControlAtRest(const QString& role, const QString& name, QString* why, int index)
{
    // Starts empty, and an empty box never counts as rest, so at least two readings are needed. A
    // box at y 300, then 340, then 340 again is returned on the third.
    QRect last;
    for (QDeadlineTimer deadline(kHangMs); !deadline.hasExpired(); QThread::msleep(120)) {
        // Each lookup gets only what is left of the one deadline, so the rounds together do not
        // add up to several full waits.
        const std::optional<AtspiNode> node = waitForControl(role, name, why, int(deadline.remainingTime()), index);
        if (!node)
            return std::nullopt;
        if (!node->box.isEmpty() && node->box == last)
            return node;
        last = node->box;
    }
    *why = QStringLiteral("%1 \"%2\" did not come to rest").arg(role, name);
    return std::nullopt;
}


std::optional<AtspiNode> waitForControl(const QString& role, const QString& name, QString* why, int timeoutMs, int index)
{
    const QRegularExpression re(name);
    // The matches needed before `index` can point at one: 0 needs 1, 2 needs 3, -1 needs 1 and -2
    // needs 2.
    const int atLeast = index < 0 ? -index : index + 1;
    const std::optional<QList<AtspiNode>> found = waitForAtspi(kJourneyApp, role, re, atLeast, timeoutMs, why);
    if (!found)
        return std::nullopt;
    return pick(*found, index);
}

bool pressControl(const QString& role, const QString& name, QString* why, int timeoutMs, int index)
{
    const std::optional<AtspiNode> node = waitForControl(role, name, why, timeoutMs, index);
    // The press is tried only on a node that was found, so `why` tells of the step that failed.
    return node && pressAtspiNode(*node, why);
}

bool clickControl(const JourneyDesktop& desktop, const QString& role, const QString& name, QString* why,
                  const QString& modifier, int button, int index)
{
    const std::optional<AtspiNode> node = waitForControlAtRest(role, name, why, index);
    if (node)
        desktop.click(node->box.center(), modifier, button);
    // True says that the click was sent, not that the application answered it; a journey has to
    // wait for the effect itself.
    return node.has_value();
}

bool doubleClickControl(const JourneyDesktop& desktop, const QString& role, const QString& name, QString* why, int index)
{
    const std::optional<AtspiNode> node = waitForControlAtRest(role, name, why, index);
    if (node)
        desktop.doubleClick(node->box.center());
    return node.has_value();
}

bool focusControl(const QString& role, const QString& name, QString* why, int timeoutMs, int index)
{
    const std::optional<AtspiNode> node = waitForControl(role, name, why, timeoutMs, index);
    return node && focusAtspiNode(*node, why);
}

QString keysOnFileName(int timeoutMs)
{
    QString why;
    std::optional<AtspiNode> field;
    // Runs on each tree that is read and keeps the matching node in `field`, which is why `field`
    // can be read once the wait has succeeded.
    const auto found = [&](const QList<AtspiNode>& tree) {
        for (const AtspiNode& n : tree)
            if (n.showing && n.focused && n.role == QLatin1String("text") && n.name == QLatin1String("File name")) {
                field = n;
                return true;
            }
        return false;
    };
    // The reason comes back in place of the name, so a comparison with the expected file name
    // fails and shows why. The tree's text can be long, hence the cut at 2000 characters.
    if (!waitForAtspiTree(kJourneyApp, found, timeoutMs, &why))
        return QStringLiteral("<the keys are not on the file name: %1>").arg(why.left(2000));
    const std::optional<QString> text = atspiNodeText(*field, &why);
    return text ? *text : QStringLiteral("<%1>").arg(why);
}

bool waitForNoControl(const QString& role, const QString& name, QString* why, int timeoutMs)
{
    return waitForAtspi(kJourneyApp, role, QRegularExpression(name), 0, timeoutMs, why).has_value();
}

bool waitForChoices(const QStringList& chosen, const QStringList& others, QString* why, int timeoutMs)
{
    // A name that does not show as a radio button reads as neither checked nor unchecked, so an
    // option missing from the screen keeps the wait going instead of passing as unchosen.
    const auto reads = [](const QList<AtspiNode>& nodes, const QString& name, bool checked) {
        for (const AtspiNode& n : nodes)
            if (n.showing && n.role == QLatin1String("radio button") && n.name == name && n.checked == checked)
                return true;
        return false;
    };
    // The wait writes its reason here and not to `why`, which may be null and gets the names
    // looked for as well.
    QString last;
    const bool read = waitForAtspiTree(
                          kJourneyApp,
                          [&](const QList<AtspiNode>& nodes) {
                              for (const QString& name : chosen)
                                  if (!reads(nodes, name, true))
                                      return false;
                              for (const QString& name : others)
                                  if (!reads(nodes, name, false))
                                      return false;
                              return true;
                          },
                          timeoutMs, &last)
                          .has_value();
    if (!read && why)
        *why = QStringLiteral("not as chosen %1 and unchosen %2:\n%3")
                   .arg(chosen.join(", "), others.join(", "), last);
    return read;
}

bool goToScreen(const QString& screen, QString* why)
{
    // The entry is looked for only after "Menu" was pressed, since the press is what brings it up;
    // when the first step fails the second is not tried.
    return pressControl(QStringLiteral("push button|button menu"), QStringLiteral("^Menu$"), why)
        && pressControl(QStringLiteral("menu item"), screen, why);
}

std::string treeNow()
{
    QString why;
    const std::optional<QList<AtspiNode>> tree = readAtspiTree(kJourneyApp, &why);
    // When the tree cannot be read, the reason takes its place, so a failure's message still says
    // something.
    return (tree ? printAtspi(*tree) : why).toStdString();
}
