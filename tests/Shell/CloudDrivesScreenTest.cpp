// The Cloud Drives page and its add-connection sheet inside the main window,
// drawn from the cloud state's published values alone (set here as its
// operations would set them): rclone missing with no connections, a set-up
// that ran and failed, three connections (one mounted, one busy, one of a
// backend the catalogue does not know), and the sheet for a provider that
// signs in through the browser and for one that takes credentials. Light and
// dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Cloud/CloudState.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QTest>
#include <QThreadPool>

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

bool sameColor(const QColor& a, const QColor& b)
{
    return a.rgb() == b.rgb() && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

} // namespace

class CloudDrivesScreenTest : public ShellWindowTest {
protected:
    CloudState& cloud() { return *state->cloud(); }
    Vesperin& palette() { return *Vesperin::instance(); }

    bool visible(const QString& name) { return shown(name) != nullptr; }
    bool disabled(QQuickItem* it) { return it && it->property("disabled").toBool(); }
    QQuickItem* inside(const QString& within, const QString& name) { return findItem(item(within), name); }
    QString insideText(const QString& within, const QString& name)
    {
        QQuickItem* it = inside(within, name);
        return it ? it->property("text").toString() : QStringLiteral("<missing>");
    }
    QColor colorOf(QObject* it, const char* property = "color")
    {
        return it ? it->property(property).value<QColor>() : QColor();
    }

    // Opens the page, lets its own refresh finish, then puts the state as
    // the test wants it.
    QQuickWindow* openPage(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen("cloud", scheme);
        if (!w)
            return nullptr;
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(200);
        return w;
    }

    void setRclone(bool ready, const QStringList& log = {}, bool installing = false)
    {
        cloud().setRcloneReady(ready);
        cloud().setDepLog(log);
        cloud().setDepInstalling(installing);
        settle(50);
    }

    // Scrolls the page so that `it` is in view (0: back to the top).
    void scrollTo(QQuickItem* it)
    {
        QQuickItem* page = item("cloudDrivesScreen")->childItems().value(0);
        ASSERT_TRUE(page);
        double y = 0;
        if (it) {
            QQuickItem* content = page->property("contentItem").value<QQuickItem*>();
            y = it->mapToItem(content, QPointF(0, 0)).y() - 120;
        }
        const double most = std::max(0.0, page->property("contentHeight").toDouble() - page->height());
        page->setProperty("contentY", std::clamp(y, 0.0, most));
        settle(100);
    }

    void click(QQuickItem* it)
    {
        ASSERT_TRUE(it && it->isVisible());
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(200);
    }

    // The provider cards that show, in grid order.
    QList<QQuickItem*> cards()
    {
        QList<QQuickItem*> all;
        visibleNamedStarting(window()->contentItem(), "providerCard:", all);
        return all;
    }

    QObject* popup() { return find("cloudAddPopup"); }
    bool sheetShown() { return popup() && popup()->property("visible").toBool() && visible("cloudAddSheet"); }

    void openForm(const QString& type, const QString& name, const QVariantMap& fields, const QString& error = {})
    {
        cloud().setCloudAddName(name);
        cloud().setCloudAddFields(fields);
        cloud().setCloudAddError(error);
        cloud().setCloudAdding(false);
        cloud().setCloudAddProviderType(type);
        settle(300);
    }

    // The visible entries of the sheet, in form order, by key.
    QStringList fieldKeys()
    {
        QList<QQuickItem*> all;
        visibleNamedStarting(item("cloudAddSheet"), "addField:", all);
        QStringList keys;
        for (QQuickItem* f : all)
            keys << f->property("key").toString();
        return keys;
    }

    PinnedLocale locale;
};

TEST_F(CloudDrivesScreenTest, RcloneMissingWithNoConnectionsShowsTheSetUpAndDisabledCards)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(visible("cloudDrivesScreen")) << g_shellWarnings.join("\n").toStdString();
        cloud().setCloudRemotes({});
        setRclone(false);

        EXPECT_TRUE(visible("rcloneSection"));
        EXPECT_TRUE(shownText("rcloneExplanation").contains(QString::fromUtf8("sudo apt install rclone fuse3")));
        EXPECT_FALSE(visible("connectionsSection"));
        EXPECT_TRUE(visible("addDriveLabel"));
        EXPECT_EQ(shown("addDriveLabel")->property("text").toString(), "Add a cloud drive");
        EXPECT_FALSE(shown("addDriveLabel")->property("count").isValid());

        // Idle set-up: the button waits for a click, no spinner, no log.
        QQuickItem* get = shown("getRclone");
        ASSERT_TRUE(get);
        EXPECT_EQ(get->property("title").toString(), "Get rclone");
        EXPECT_FALSE(disabled(get));
        EXPECT_FALSE(visible("rcloneSpinner"));
        EXPECT_FALSE(visible("depLog"));
        EXPECT_FALSE(disabled(shown("recheckRclone")));

        // Eleven cards, two a row (the last alone on the left), at half
        // opacity and deaf to clicks.
        const QList<QQuickItem*> all = cards();
        ASSERT_EQ(all.size(), 11);
        EXPECT_EQ(all[0]->objectName(), "providerCard:drive");
        EXPECT_EQ(all[10]->objectName(), "providerCard:sftp");
        EXPECT_DOUBLE_EQ(all[0]->y(), all[1]->y());
        EXPECT_LT(all[0]->x(), all[1]->x());
        EXPECT_DOUBLE_EQ(all[10]->x(), all[0]->x());
        EXPECT_GT(all[10]->y(), all[9]->y());
        for (QQuickItem* card : all) {
            EXPECT_DOUBLE_EQ(card->opacity(), 0.5) << card->objectName().toStdString();
            EXPECT_FALSE(card->property("available").toBool());
        }
        EXPECT_EQ(insideText("providerCard:dropbox", "providerSubtitle"), "Sign in via browser");
        EXPECT_EQ(insideText("providerCard:s3", "providerSubtitle"), "Connect with credentials");
        scrollTo(all[2]);
        click(all[2]);
        EXPECT_FALSE(sheetShown());
        scrollTo(nullptr);
        shots(w, "cloud-rclone-missing-" + scheme);

        // While the set-up runs: the button waits with its other title, the
        // spinner turns and the log shows its first line.
        setRclone(false, {QString::fromUtf8("Fetching rclone…")}, true);
        EXPECT_EQ(get->property("title").toString(), QString::fromUtf8("Checking…"));
        EXPECT_TRUE(disabled(get));
        EXPECT_TRUE(visible("rcloneSpinner"));
        EXPECT_TRUE(visible("depLog"));
        EXPECT_EQ(shownText("depLogLine:0"), QString::fromUtf8("Fetching rclone…"));
        shots(w, "cloud-rclone-checking-" + scheme);

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(CloudDrivesScreenTest, AFailedSetUpEndsTheLogInTheSignalColourAndSuccessHidesTheSection)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        cloud().setCloudRemotes({});
        const QStringList log{QString::fromUtf8("Fetching rclone…"), QString::fromUtf8("Looking in /usr/local/bin, /usr/bin and /bin…"),
                              QString::fromUtf8("\u26a0\ufe0e rclone isn't installed — run “sudo apt install rclone fuse3”, "
                                                "then check again. FUSE (fusermount3) is needed to mount the drives.")};
        setRclone(false, log, false);

        EXPECT_TRUE(visible("rcloneSection"));
        EXPECT_EQ(shown("getRclone")->property("title").toString(), "Get rclone");
        EXPECT_FALSE(disabled(shown("getRclone")));
        EXPECT_FALSE(visible("rcloneSpinner"));
        ASSERT_EQ(countShown("depLogLine:"), 3);
        EXPECT_EQ(colorOf(shown("depLogLine:0")), palette().fgMuted());
        EXPECT_EQ(colorOf(shown("depLogLine:1")), palette().fgMuted());
        EXPECT_EQ(colorOf(shown("depLogLine:2")), palette().signal());
        EXPECT_EQ(shownText("depLogLine:2"), log[2]);
        // The long last line wraps inside the box.
        QQuickItem* last = shown("depLogLine:2");
        QQuickItem* box = shown("depLog");
        EXPECT_LE(last->mapToItem(box, QPointF(last->width(), 0)).x(), box->width());
        EXPECT_GT(last->height(), shown("depLogLine:0")->height());
        // The sign without a variation selector counts too.
        setRclone(false, {QString::fromUtf8("\u26a0 no rclone")}, false);
        EXPECT_EQ(colorOf(shown("depLogLine:0")), palette().signal());
        setRclone(false, log, false);
        shots(w, "cloud-rclone-failed-" + scheme);

        // Found at last: the section goes and the cards wake up.
        setRclone(true, log, false);
        EXPECT_FALSE(visible("rcloneSection"));
        const QList<QQuickItem*> all = cards();
        ASSERT_EQ(all.size(), 11);
        for (QQuickItem* card : all) {
            EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
            EXPECT_TRUE(card->property("available").toBool());
        }
        // The section leaves no gap: the grid's label follows the subtitle.
        EXPECT_LT(shown("addDriveLabel")->mapToScene({0, 0}).y(), 260);
        shots(w, "cloud-ready-empty-" + scheme);

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// rclone found by "Re-check" or "Get rclone" from the keyboard: the set-up
// goes with the button the keys were on, and they go on, ringed, to the
// first connection's Mount, or with none to the first provider. Found while
// the keys are elsewhere, they stay there.
TEST_F(CloudDrivesScreenTest, RcloneFoundHandsTheKeysOnFromTheSetUp)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const auto ringShown = [](QQuickItem* control) {
        for (QQuickItem* c : control->childItems())
            if (c->objectName() == "focusRing" && c->isVisible())
                return true;
        return false;
    };
    const auto keysAt = [&] {
        QQuickItem* at = w->activeFocusItem();
        return at ? at->objectName() + (at->isVisible() ? "" : " (hidden)") : QStringLiteral("nothing");
    };
    struct Case {
        const char* button;
        QList<CloudMount::Remote> remotes;
    };
    for (const Case& c : {Case{"recheckRclone", {}}, Case{"getRclone", {}}, Case{"recheckRclone", {{"Work", "drive"}}}}) {
        SCOPED_TRACE(std::string(c.button) + (c.remotes.isEmpty() ? ", no connection" : ", a connection"));
        cloud().setCloudRemotes(c.remotes);
        cloud().setCloudMounted({});
        setRclone(false);
        QQuickItem* button = shown(c.button);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        setRclone(true);
        settle(100);
        ASSERT_FALSE(visible("rcloneSection"));
        QQuickItem* want = c.remotes.isEmpty() ? cards().value(0) : inside("remoteRow:Work", "mountRemote");
        ASSERT_TRUE(want);
        QQuickItem* at = w->activeFocusItem();
        bool inWant = false;
        for (QQuickItem* p = at; p; p = p->parentItem())
            inWant = inWant || p == want;
        EXPECT_TRUE(inWant && at->isVisible()) << "the keys are on " << qPrintable(keysAt());
        EXPECT_TRUE(at && (ringShown(at) || ringShown(want))) << "ringed";
    }

    QQuickItem* elsewhere = cards().value(3);
    ASSERT_TRUE(elsewhere);
    setRclone(false);
    elsewhere->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* before = w->activeFocusItem();
    setRclone(true);
    settle(100);
    EXPECT_EQ(w->activeFocusItem(), before) << "the keys are on " << qPrintable(keysAt());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CloudDrivesScreenTest, ConnectionRowsShowMountedBusyAndUnknownBackends)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        setRclone(true);
        cloud().setCloudRemotes({{"Work", "drive"}, {"photos-archive", "s3"}, {"nas", "smb"}});
        cloud().setCloudMounted({"Work"});
        cloud().setCloudBusy("photos-archive");
        settle(100);

        ASSERT_TRUE(visible("connectionsSection"));
        EXPECT_EQ(shown("connectionsLabel")->property("text").toString(), "Your connections");
        EXPECT_EQ(shown("connectionsLabel")->property("count").toString(), "3");
        // rclone's order.
        const double yWork = item("remoteRow:Work")->mapToScene({0, 0}).y();
        const double yPhotos = item("remoteRow:photos-archive")->mapToScene({0, 0}).y();
        const double yNas = item("remoteRow:nas")->mapToScene({0, 0}).y();
        EXPECT_LT(yWork, yPhotos);
        EXPECT_LT(yPhotos, yNas);
        EXPECT_DOUBLE_EQ(yPhotos - yWork, item("remoteRow:Work")->height() + 8);

        // Mounted: the pill, the accent tile and outline, the folder and Eject.
        EXPECT_TRUE(inside("remoteRow:Work", "mountedPill")->isVisible());
        EXPECT_EQ(inside("remoteRow:Work", "mountedPill")->property("text").toString(), "Mounted");
        EXPECT_TRUE(inside("remoteRow:Work", "revealMount")->isVisible());
        EXPECT_EQ(inside("remoteRow:Work", "revealMount")->property("help").toString(), "Show in Files");
        EXPECT_TRUE(inside("remoteRow:Work", "ejectRemote")->isVisible());
        EXPECT_FALSE(disabled(inside("remoteRow:Work", "ejectRemote")));
        EXPECT_FALSE(inside("remoteRow:Work", "mountRemote")->isVisible());
        EXPECT_FALSE(inside("remoteRow:Work", "remoteSpinner")->isVisible());
        QQuickItem* workRow = item("remoteRow:Work");
        EXPECT_TRUE(sameColor(workRow->property("border").value<QObject*>()->property("color").value<QColor>(),
                              withAlpha(palette().aurora(), 0.3)));
        EXPECT_EQ(colorOf(inside("remoteRow:Work", "remoteSymbol")), palette().aurora());
        EXPECT_EQ(insideText("remoteRow:Work", "remoteProvider"), "Google Drive");

        // Busy: the spinner, Mount waits; the menu stays.
        EXPECT_TRUE(inside("remoteRow:photos-archive", "remoteSpinner")->isVisible());
        EXPECT_TRUE(inside("remoteRow:photos-archive", "mountRemote")->isVisible());
        EXPECT_TRUE(disabled(inside("remoteRow:photos-archive", "mountRemote")));
        EXPECT_FALSE(inside("remoteRow:photos-archive", "mountedPill")->isVisible());
        EXPECT_FALSE(inside("remoteRow:photos-archive", "revealMount")->isVisible());
        EXPECT_TRUE(inside("remoteRow:photos-archive", "remoteMenu")->isVisible());
        EXPECT_EQ(colorOf(inside("remoteRow:photos-archive", "remoteSymbol")), palette().sky());
        EXPECT_EQ(colorOf(item("remoteRow:photos-archive")->property("border").value<QObject*>()), palette().charColor());

        // A backend the catalogue does not know: the drive symbol and the raw type.
        EXPECT_EQ(inside("remoteRow:nas", "remoteSymbol")->property("name").toString(), "externaldrive.fill");
        EXPECT_EQ(insideText("remoteRow:nas", "remoteProvider"), "smb");
        EXPECT_FALSE(disabled(inside("remoteRow:nas", "mountRemote")));
        shots(w, "cloud-connections-" + scheme);

        // The row menu holds "Remove connection", also on the busy row.
        click(inside("remoteRow:photos-archive", "remoteMenu"));
        QQuickItem* remove = shown("removeConnection");
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->property("text").toString(), "Remove connection");
        EXPECT_EQ(remove->property("symbol").toString(), "trash");
        shot(w, "cloud-row-menu-" + scheme);
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(visible("removeConnection"));

        // Without rclone every Mount waits; Eject and the menu stay.
        setRclone(false);
        EXPECT_TRUE(disabled(inside("remoteRow:nas", "mountRemote")));
        EXPECT_FALSE(disabled(inside("remoteRow:Work", "ejectRemote")));
        EXPECT_TRUE(inside("remoteRow:nas", "remoteMenu")->isVisible());
        setRclone(true);

        // The eject finishing elsewhere redraws the row in place.
        cloud().setCloudBusy("Work");
        settle(50);
        EXPECT_TRUE(disabled(inside("remoteRow:Work", "ejectRemote")));
        EXPECT_FALSE(disabled(inside("remoteRow:nas", "mountRemote")));
        cloud().setCloudMounted({});
        cloud().setCloudBusy("");
        settle(50);
        EXPECT_FALSE(inside("remoteRow:Work", "mountedPill")->isVisible());
        EXPECT_TRUE(inside("remoteRow:Work", "mountRemote")->isVisible());
        EXPECT_FALSE(disabled(inside("remoteRow:Work", "mountRemote")));

        // A very long name elides before the actions instead of running under them.
        cloud().setCloudRemotes({{QString(60, QChar('x')), "webdav"}});
        cloud().setCloudMounted({QString(60, QChar('x'))});
        settle(100);
        QQuickItem* longRow = item("remoteRow:" + QString(60, QChar('x')));
        ASSERT_TRUE(longRow);
        QQuickItem* name = findItem(longRow, "remoteName");
        QQuickItem* reveal = findItem(longRow, "revealMount");
        EXPECT_LT(name->mapToItem(longRow, QPointF(name->width(), 0)).x(), reveal->mapToItem(longRow, QPointF(0, 0)).x());
        EXPECT_EQ(shown("connectionsLabel")->property("count").toString(), "1");

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Mount pressed from the keyboard hides itself as the drive mounts: the
// keys go to Eject, shown in its place and ringed, and from Eject back to
// Mount, instead of staying on a button no longer shown (where Space would
// press it again).
TEST_F(CloudDrivesScreenTest, MountAndEjectHandTheKeysToTheButtonInTheirPlace)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    setRclone(true);
    cloud().setCloudRemotes({{"Work", "drive"}, {"nas", "smb"}});
    cloud().setCloudMounted({});
    settle(100);
    const auto ringShown = [](QQuickItem* control) {
        for (QQuickItem* c : control->childItems())
            if (c->objectName() == "focusRing" && c->isVisible())
                return true;
        return false;
    };
    QQuickItem* mount = inside("remoteRow:Work", "mountRemote");
    QQuickItem* eject = inside("remoteRow:Work", "ejectRemote");
    ASSERT_TRUE(mount && eject);
    mount->forceActiveFocus(Qt::TabFocusReason);
    settle(50);

    // As mounting goes: busy, then mounted and idle.
    const auto goes = [&](const QStringList& mounted) {
        cloud().setCloudBusy("Work");
        settle(50);
        cloud().setCloudMounted(mounted);
        cloud().setCloudBusy("");
        settle(100);
    };
    goes({"Work"});
    EXPECT_EQ(w->activeFocusItem(), eject) << "the keys are on "
                                           << (w->activeFocusItem() ? qPrintable(w->activeFocusItem()->objectName()) : "nothing");
    EXPECT_TRUE(eject->isVisible());
    EXPECT_TRUE(ringShown(eject));
    goes({});
    EXPECT_EQ(w->activeFocusItem(), mount);
    EXPECT_TRUE(mount->isVisible());
    EXPECT_TRUE(ringShown(mount));

    // Another row mounting leaves the keys where they are.
    QQuickItem* other = inside("remoteRow:nas", "mountRemote");
    ASSERT_TRUE(other);
    other->forceActiveFocus(Qt::TabFocusReason);
    goes({"Work"});
    EXPECT_EQ(w->activeFocusItem(), other);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A connection removed from its row's menu by the keyboard (Space on the
// row's "More", Return on "Remove connection") takes that button with it:
// the keys go, ringed, to the same button of the row now in its place, of
// the previous row when it was the last, or to the first provider, which
// adds one, when no connection is left. The rows drawn anew for another
// reason (a connection added elsewhere) keep the keys where they were.
// Over the real rclone, its configuration in the test's home.
TEST_F(CloudDrivesScreenTest, RemovingAConnectionHandsTheKeysToTheNextRow)
{
    const QString config = home.configHome() + "/rclone/rclone.conf";
    ASSERT_TRUE(writeFile(config, "[alpha]\ntype = local\n\n[bravo]\ntype = local\n\n[charlie]\ntype = local\n"));
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return cloud().rcloneReady() && cloud().cloudRemotes().size() == 3; }, 20000));
    settle(200);
    const auto keysName = [&] {
        QQuickItem* at = w->activeFocusItem();
        QAccessibleInterface* iface = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 80 && keysName() != name; ++i)
            pressKey(Qt::Key_Tab);
        return keysName() == name;
    };

    // A redraw for another connection: the keys stay on "Mount alpha".
    ASSERT_TRUE(tabTo("Mount alpha")) << keysName().toStdString();
    ASSERT_TRUE(writeFile(config, "[alpha]\ntype = local\n\n[bravo]\ntype = local\n\n[charlie]\ntype = local\n\n"
                                  "[delta]\ntype = local\n"));
    cloud().refreshCloud();
    ASSERT_TRUE(waitUntil([&] { return item("remoteRow:delta") != nullptr; }, 20000));
    settle(200);
    EXPECT_EQ(keysName(), "Mount alpha");
    EXPECT_TRUE(keysRinged());

    struct Case {
        const char* removed;
        const char* keysTo;
    };
    const Case cases[] = {
        {"bravo", "More for charlie"}, // the next row
        {"delta", "More for charlie"}, // the last: the previous row
        {"alpha", "More for charlie"}, // the first: the row now first
        {"charlie", "Google Drive"},   // none left: the first provider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        ASSERT_TRUE(tabTo(QString("More for ") + c.removed)) << keysName().toStdString();
        pressKey(Qt::Key_Space);
        ASSERT_EQ(keysName(), "Remove connection");
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return item(QString("remoteRow:") + c.removed) == nullptr; }, 20000));
        settle(300);
        EXPECT_EQ(keysName(), c.keysTo);
        EXPECT_TRUE(keysRinged()) << "no ring on " << keysName().toStdString();
    }
    EXPECT_FALSE(visible("connectionsSection"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CloudDrivesScreenTest, SheetForABrowserSignInProvider)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        setRclone(true);
        EXPECT_FALSE(sheetShown());
        openForm("dropbox", "Dropbox", {});
        ASSERT_TRUE(sheetShown());

        QQuickItem* sheet = item("cloudAddSheet");
        EXPECT_DOUBLE_EQ(sheet->width(), 460);
        EXPECT_EQ(shownText("addSheetTitle"), "Connect Dropbox");
        EXPECT_EQ(shownText("addSheetSubtitle"), "You'll approve access in your browser");
        EXPECT_EQ(fieldKeys(), QStringList{"__name__"});
        QQuickItem* name = shown("addFieldInput:__name__");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("text").toString(), "Dropbox");
        EXPECT_EQ(name->property("placeholderText").toString(), "MyDrive");
        EXPECT_EQ(insideText("addField:__name__", "addFieldLabel"), "CONNECTION NAME");
        EXPECT_EQ(shownText("oauthNote"),
                  "When you continue, rclone opens a browser window so you can sign in to Dropbox and grant access. "
                  "This window will keep spinning until you finish there.");
        EXPECT_FALSE(visible("addError"));
        QQuickItem* submit = shown("addSubmit");
        ASSERT_TRUE(submit);
        EXPECT_EQ(submit->property("title").toString(), "Sign in & connect");
        EXPECT_EQ(submit->property("icon").toString(), "safari");
        EXPECT_FALSE(disabled(submit));
        EXPECT_FALSE(visible("addSpinner"));
        shots(w, "cloud-sheet-dropbox-" + scheme);

        // Typing in the name writes the form's name.
        click(name);
        QTest::keyClick(window(), Qt::Key_End);
        QTest::keyClick(window(), '-');
        QTest::keyClick(window(), '2');
        settle(50);
        EXPECT_EQ(cloud().cloudAddName(), "Dropbox-2");
        // Return submits nothing and leaves the sheet as it was.
        QTest::keyClick(window(), Qt::Key_Return);
        settle(50);
        EXPECT_TRUE(sheetShown());

        // Waiting for the browser: the spinner, the other title, no clicks.
        cloud().setCloudAdding(true);
        settle(50);
        EXPECT_EQ(submit->property("title").toString(), QString::fromUtf8("Waiting for browser…"));
        EXPECT_EQ(submit->property("icon").toString(), "safari");
        EXPECT_TRUE(disabled(submit));
        EXPECT_TRUE(visible("addSpinner"));
        shots(w, "cloud-sheet-dropbox-waiting-" + scheme);
        // The sign-in failed: the error line, and the button is back.
        cloud().setCloudAddError(QString::fromUtf8("Authorization didn't complete."));
        cloud().setCloudAdding(false);
        settle(50);
        EXPECT_EQ(shownText("addError"), QString::fromUtf8("Authorization didn't complete."));
        EXPECT_EQ(submit->property("title").toString(), "Sign in & connect");

        // Escape dismisses the sheet (and asks the state to close the form).
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(popup()->property("visible").toBool());
        // Closing the form closes the sheet; opening another opens it again.
        cloud().setCloudAddProviderType("");
        settle(300);
        EXPECT_FALSE(sheetShown());
        openForm("onedrive", "OneDrive", {});
        EXPECT_TRUE(sheetShown());
        EXPECT_EQ(shownText("addSheetTitle"), "Connect OneDrive");
        cloud().setCloudAddProviderType("");
        settle(300);

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(CloudDrivesScreenTest, SheetForACredentialsProviderMasksSecretsAndShowsTheError)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        setRclone(true);
        cloud().setCloudRemotes({{"AmazonS3", "s3"}});
        openForm("s3", "AmazonS3",
                 {{"provider", ""}, {"access_key_id", "AKIAEXAMPLE"}, {"secret_access_key", "wJalrXUtnFEMI"}, {"region", ""}},
                 QString::fromUtf8("A connection called “AmazonS3” already exists."));
        ASSERT_TRUE(sheetShown());

        EXPECT_EQ(shownText("addSheetTitle"), "Connect Amazon S3");
        EXPECT_EQ(shownText("addSheetSubtitle"), "Enter your credentials");
        EXPECT_EQ(fieldKeys(), (QStringList{"__name__", "provider", "access_key_id", "secret_access_key", "region"}));
        struct Entry {
            const char* key;
            const char* label;
            bool masked;
            const char* placeholder;
            const char* text;
        };
        const Entry entries[] = {
            {"provider", "PROVIDER", false, "AWS", ""},
            {"access_key_id", "ACCESS KEY ID", false, "", "AKIAEXAMPLE"},
            {"secret_access_key", "SECRET ACCESS KEY", true, "", "wJalrXUtnFEMI"},
            {"region", "REGION", false, "us-east-1", ""},
        };
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.key);
            const QString field = QStringLiteral("addField:") + e.key;
            EXPECT_EQ(insideText(field, "addFieldLabel"), e.label);
            QQuickItem* input = inside(field, QStringLiteral("addFieldInput:") + e.key);
            ASSERT_TRUE(input);
            EXPECT_EQ(input->property("echoMode").toInt(), e.masked ? 2 : 0); // TextInput.Password : Normal
            EXPECT_EQ(input->property("placeholderText").toString(), e.placeholder);
            EXPECT_EQ(input->property("text").toString(), e.text);
            // What the masked entry draws is not the secret.
            if (e.masked)
                EXPECT_NE(input->property("displayText").toString(), e.text);
        }
        EXPECT_FALSE(visible("oauthNote"));
        EXPECT_EQ(shownText("addError"), QString::fromUtf8("A connection called “AmazonS3” already exists."));
        EXPECT_EQ(colorOf(shown("addError")), palette().signal());
        EXPECT_TRUE(heard(QAccessible::AlertMessage, QString::fromUtf8("A connection called “AmazonS3” already exists.")))
            << "a screen reader is not told why";
        QQuickItem* submit = shown("addSubmit");
        EXPECT_EQ(submit->property("title").toString(), "Add connection");
        EXPECT_EQ(submit->property("icon").toString(), "checkmark");
        shots(w, "cloud-sheet-s3-" + scheme);

        // A long error wraps inside the sheet's width.
        cloud().setCloudAddError(QString::fromUtf8("Couldn't create the connection: ") + QString("failed to create s3 ").repeated(12));
        settle(100);
        QQuickItem* sheet = item("cloudAddSheet");
        QQuickItem* error = shown("addError");
        EXPECT_DOUBLE_EQ(sheet->width(), 460);
        EXPECT_LE(error->mapToItem(sheet, QPointF(error->width(), 0)).x(), 460 - 16);
        EXPECT_GT(error->height(), 30);
        // Creating: "Adding…", disabled, spinner.
        cloud().setCloudAdding(true);
        settle(50);
        EXPECT_EQ(submit->property("title").toString(), QString::fromUtf8("Adding…"));
        EXPECT_EQ(submit->property("icon").toString(), "checkmark");
        EXPECT_TRUE(disabled(submit));
        EXPECT_TRUE(visible("addSpinner"));
        shots(w, "cloud-sheet-s3-adding-" + scheme);
        cloud().setCloudAdding(false);
        cloud().setCloudAddProviderType("");
        settle(300);
        EXPECT_FALSE(sheetShown());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}
