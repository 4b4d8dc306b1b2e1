// Three duplicate sets on a screen, each set's button pressed by the keys in
// turn (the middle set, then the last, then the only one left): the keys go
// on, ringed, to that button of the set in its place, to the one above once
// the last set goes, and to `noneLeft` once none is left.
#pragma once

#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Collections/PromptHost.h"

#include <QFileInfo>

class DuplicateSetsTest : public ShellWindowTest {
protected:
    // Exact sets, shown as "dupRow:" + their first file's name, each removed
    // with Return on its "dupRemove" button.
    void removeEachExactSetByTheKeys(CleanupState& cleanup, const QString& noneLeft)
    {
        QStringList sets;
        for (const DupGroup& g : cleanup.dupGroups())
            sets << QFileInfo(g.paths.first()).fileName();
        ASSERT_EQ(sets.size(), 3);
        const auto removeOf = [&](const QString& set) { return findItem(shown("dupRow:" + set), "dupRemove"); };
        const struct {
            QString remove;
            QString after; // the set whose button takes the keys, "" for none
        } steps[] = {
            {sets[1], sets[2]}, // the set in its place
            {sets[2], sets[0]}, // the last set: the one above
            {sets[0], ""}, // none left
        };
        int left = 3;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.remove.toStdString());
            QQuickItem* remove = removeOf(step.remove);
            ASSERT_TRUE(remove);
            remove->forceActiveFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Return);
            --left;
            ASSERT_TRUE(waitUntil([&] { return cleanup.dupGroups().size() == left; }, 10000));
            settle(300);
            if (step.after.isEmpty()) {
                EXPECT_EQ(keysOn(), noneLeft);
            } else {
                QQuickItem* next = removeOf(step.after);
                ASSERT_TRUE(next);
                EXPECT_TRUE(next->hasActiveFocus()) << keysOn().toStdString();
            }
            EXPECT_TRUE(keysRinged());
        }
    }

    // Similar sets, each kept newest with Return on its "Keep newest" (and
    // the question before it answered): the older versions go to the Trash
    // and the newest stay.
    // The sets are named by their newest file ("meeting-minutes-v2.txt"),
    // the largest first: quarterly-report, meeting-minutes, chapter-draft,
    // two versions each in `folder`'s Reports, Minutes and Drafts. A set
    // shows as `setPrefix` + its newest file's name, with its "Keep newest"
    // (a pointer area over its label) named `keepName`.
    void keepEachNewestByTheKeys(CleanupState& cleanup, const QString& setPrefix, const QString& keepName,
                                 const QString& noneLeft, const QString& folder)
    {
        const auto keepOf = [&](const QString& newest) -> QQuickItem* {
            QQuickItem* keep = findItem(shown(setPrefix + newest), keepName);
            for (QQuickItem* c : keep ? keep->childItems() : QList<QQuickItem*>{})
                if (c->inherits("QQuickMouseArea"))
                    return c;
            return nullptr;
        };
        const struct {
            QString keep;
            QString after; // the set whose "Keep newest" takes the keys, "" for none
        } steps[] = {
            {"meeting-minutes-v2.txt", "chapter-draft-v2.txt"}, // the set in its place
            {"chapter-draft-v2.txt", "quarterly-report-v2.txt"}, // the last set: the one above
            {"quarterly-report-v2.txt", ""}, // none left
        };
        int left = 3;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.keep.toStdString());
            QQuickItem* keep = keepOf(step.keep);
            ASSERT_TRUE(keep);
            keep->forceActiveFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(state->prompts()->pending());
            state->prompts()->answer(0);
            --left;
            ASSERT_TRUE(waitUntil([&] { return cleanup.semDupGroups().size() == left; }, 10000));
            settle(300);
            if (step.after.isEmpty()) {
                EXPECT_EQ(keysOn(), noneLeft);
            } else {
                QQuickItem* next = keepOf(step.after);
                ASSERT_TRUE(next);
                EXPECT_TRUE(next->hasActiveFocus()) << keysOn().toStdString();
            }
            EXPECT_TRUE(keysRinged());
        }
        EXPECT_FALSE(QFileInfo::exists(folder + "/Minutes/meeting-minutes-v1.txt"));
        EXPECT_TRUE(QFileInfo::exists(folder + "/Minutes/meeting-minutes-v2.txt"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
};
