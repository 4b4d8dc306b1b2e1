// The Package & transfer page and sheet inside the main window: the cards
// open the sheet on their mode, the mode picker, the transfer block with a
// package (badges, tiles, the not-yet-searchable section, the build button),
// the progress block while a build runs and its result after a real build,
// the migrate tiles and the import block. Light and dark; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Bundles/BundlesState.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QTest>

class PackageScreenTest : public ShellWindowTest {
protected:
    void press(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        // A button is clicked; a mode's tab is pressed as the keys press it.
        if (it->metaObject()->indexOfSignal("activated()") >= 0)
            QMetaObject::invokeMethod(it, "activated");
        else
            QMetaObject::invokeMethod(it, "clicked");
        settle(80);
    }
    // The page open in the light scheme, its sheet on Transfer with the
    // four entries of makeFiles() in the package, to be sent as they are.
    BundlesState* openWithAPackage()
    {
        makeFiles();
        QQuickWindow* w = openOnScreen("package", "light");
        EXPECT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        if (!w)
            return nullptr;
        BundlesState* b = state->bundles();
        press("packageCard:0");
        EXPECT_TRUE(shown("transferBlock"));
        b->addPackagePaths({docs()});
        EXPECT_TRUE(waitUntil([&] { return b->packageCount() == 4; }));
        b->setPackageEnrichFirst(false);
        return b;
    }
    QString docs() const { return home.home() + QStringLiteral("/Documents/Harbour bid"); }

    void makeFiles()
    {
        for (int i = 1; i <= 3; ++i) {
            QDir().mkpath(docs());
            QFile f(docs() + QStringLiteral("/section %1.pdf").arg(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1500 * i, 'x'));
        }
        QFile notes(docs() + "/notes");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("");
    }
};

TEST_F(PackageScreenTest, CardsOpenTheSheetOnTheirModeAndTheBlocksFollowTheState)
{
    PinnedLocale english;
    makeFiles();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("package", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(shown("packageScreen")) << g_shellWarnings.join("\n").toStdString();
        BundlesState* b = state->bundles();
        shots(w, "package-screen-" + scheme);

        // "Export index & settings" opens the sheet on Migrate and exports nothing.
        press("packageCard:1");
        EXPECT_TRUE(state->bundles()->packageOpen());
        EXPECT_EQ(b->packageTab(), 1);
        ASSERT_TRUE(shown("migrateBlock"));
        EXPECT_FALSE(b->packaging());
        EXPECT_EQ(shownText("summary:Indexed"), "0");
        shot(w, "package-sheet-migrate-" + scheme);

        // The picker switches blocks and never writes packageTab.
        press("mode:Import");
        EXPECT_TRUE(shown("importBlock"));
        EXPECT_FALSE(shown("migrateBlock"));
        EXPECT_EQ(b->packageTab(), 1);
        b->setImportResult("Imported 1,204 files + settings into your index.");
        settle(50);
        EXPECT_EQ(shownText("importResult"), "Imported 1,204 files + settings into your index.");
        shot(w, "package-sheet-import-" + scheme);
        press("mode:Import");
        EXPECT_EQ(b->importResult(), "") << "a segment press clears the last result";

        // Transfer: empty, then a package of files.
        press("mode:Transfer");
        ASSERT_TRUE(shown("transferBlock"));
        EXPECT_TRUE(shown("packageHint"));
        EXPECT_FALSE(shown("clearPackage"));
        EXPECT_FALSE(shown("notSearchable"));
        EXPECT_FALSE(shown("buildPackage")->isEnabled());
        EXPECT_EQ(shownText("summary:Size"), "—");
        b->addPackagePaths({docs()});
        ASSERT_TRUE(waitUntil([&] { return b->packageCount() == 4; }));
        settle(100);
        EXPECT_TRUE(shown("buildPackage")->isEnabled());
        EXPECT_TRUE(shown("clearPackage"));
        EXPECT_EQ(shownText("summary:Files"), "4");
        EXPECT_NE(shownText("summary:Size"), "—");
        ASSERT_TRUE(shown("notSearchable"));
        EXPECT_TRUE(shown("packageRow:section 1.pdf"));
        shot(w, "package-sheet-transfer-" + scheme);

        // While a build runs (its progress as published), then a real one.
        b->setPackaging(true);
        b->setPackageTotal(25);
        b->setPackageDone(10);
        b->setPackageStatus("Copying — section 10.pdf");
        settle(350);
        ASSERT_TRUE(shown("progressBlock"));
        EXPECT_FALSE(shown("transferBlock"));
        EXPECT_EQ(shownText("packageCounter"), "10 / 25 files");
        EXPECT_EQ(shownText("packagePercent"), "40%");
        b->setPackageCompressing(true);
        b->setPackageCompressFrac(0.995);
        settle(50);
        EXPECT_EQ(shownText("packageCounter"), "Compressing .korvane");
        EXPECT_EQ(shownText("packagePercent"), "99%");
        shot(w, "package-sheet-building-" + scheme);
        press("mode:Migrate");
        EXPECT_TRUE(shown("progressBlock")) << "a running build shows in Migrate too";
        b->setPackageCompressing(false);
        b->setPackaging(false);
        press("mode:Transfer");

        const QString out = home.root() + "/out-" + scheme;
        QDir().mkpath(out);
        b->setPackageEnrichFirst(false);
        ASSERT_TRUE(b->buildPackage(out));
        ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
        settle(300);
        EXPECT_TRUE(shownText("packageStatus").startsWith("Done — 4 files")) << shownText("packageStatus").toStdString();
        EXPECT_EQ(shownText("packageCounter"), "4 / 4 files");
        EXPECT_FALSE(shown("packagePercent"));
        EXPECT_TRUE(shown("revealBundle"));
        EXPECT_TRUE(QFile::exists(b->packageResultPath()));
        shot(w, "package-sheet-result-" + scheme);

        // "Done" clears the result and closes the sheet; the package stays.
        press("packageDone");
        EXPECT_EQ(b->packageResultPath(), "");
        EXPECT_FALSE(state->bundles()->packageOpen());
        EXPECT_EQ(b->packageCount(), 4);
        b->clearPackage();

        // "Import a bundle…" opens on Import; an index outside 0–2 leaves Transfer.
        press("packageCard:2");
        EXPECT_TRUE(shown("importBlock"));
        state->bundles()->setPackageOpen(false);
        settle(300);
        b->setPackageTab(7);
        state->bundles()->setPackageOpen(true);
        settle(300);
        EXPECT_TRUE(shown("transferBlock"));
        state->bundles()->setPackageOpen(false);
        settle(300);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// A build into a folder that is gone, an export there and a bundle that does
// not open end as failures where they were asked: the sheet goes back to
// the package, kept whole, saying why; the import's line is not marked done.
TEST_F(PackageScreenTest, AFailedBuildExportOrImportSaysSoInTheSheet)
{
    PinnedLocale english;
    BundlesState* b = openWithAPackage();
    ASSERT_TRUE(b && b->packageCount() == 4);
    QQuickWindow* w = window();
    EXPECT_FALSE(shown("packageError"));

    const QString gone = home.root() + "/gone";
    ASSERT_TRUE(b->buildPackage(gone));
    ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
    settle(300);
    ASSERT_TRUE(shown("transferBlock")) << "the package shows again";
    EXPECT_EQ(b->packageCount(), 4);
    EXPECT_EQ(shownText("packageError"), QString::fromUtf8("Couldn’t write the bundle to “gone”. Compression failed."));
    EXPECT_TRUE(heard(QAccessible::AlertMessage, QString::fromUtf8("Couldn’t write the bundle to “gone”. Compression failed.")))
        << "a screen reader is not told why";
    EXPECT_EQ(b->packageResultPath(), "");
    shot(w, "package-sheet-build-failed-light");
    // A build that ends with a bundle says nothing of the last one.
    const QString out = home.root() + "/out";
    QDir().mkpath(out);
    ASSERT_TRUE(b->buildPackage(out));
    EXPECT_FALSE(shown("packageError")) << "a new build clears the last failure";
    ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
    settle(300);
    EXPECT_FALSE(shown("packageError"));
    press("packageDone");
    b->setPackageOpen(true);
    settle(300);

    // The migration export likewise; another mode forgets the failure.
    press("mode:Migrate");
    ASSERT_TRUE(b->exportMigration(gone));
    ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
    settle(300);
    ASSERT_TRUE(shown("migrateBlock"));
    EXPECT_EQ(shownText("migrateError"),
              QString::fromUtf8("Couldn’t write the migration bundle to “gone”. Export failed."));
    EXPECT_TRUE(heard(QAccessible::AlertMessage,
                      QString::fromUtf8("Couldn’t write the migration bundle to “gone”. Export failed.")));
    press("mode:Transfer");
    EXPECT_FALSE(shown("packageError"));

    // A file that is not a bundle: its line, marked as not done.
    press("mode:Import");
    const QString bad = home.root() + "/bad.korvane";
    ASSERT_TRUE(writeFile(bad, "not a bundle"));
    ASSERT_TRUE(b->importBundle(bad));
    ASSERT_TRUE(waitUntil([&] { return !b->importing(); }, 60000));
    settle(200);
    EXPECT_EQ(shownText("importResult"), "Could not open the .korvane file.");
    EXPECT_TRUE(heard(QAccessible::AlertMessage, "Could not open the .korvane file."));
    ASSERT_TRUE(shown("importResultMark"));
    EXPECT_EQ(shown("importResultMark")->property("name").toString(), "exclamationmark.triangle.fill");
    shot(w, "package-sheet-import-failed-light");
    // One that merged keeps its seal.
    b->setImportSucceeded(true);
    b->setImportResult("Imported 3 files into your index.");
    settle(50);
    EXPECT_EQ(shown("importResultMark")->property("name").toString(), "checkmark.seal.fill");
    EXPECT_TRUE(heard(QAccessible::StaticText, "Imported 3 files into your index.")) << "a merge is no alert";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The keys on the button that starts a build or an export, as its folder's
// question hands them back: the button gives way to the progress block, and
// as the work ends the keys go, ringed, to "Done" beside the new bundle, or
// back to the button when it made none.
// A bundle's result belongs to the mode it was made in: the sheet closed on
// it (Escape, or while it was built) shows it again there, but opened on
// the other mode it shows that mode's own block; a failure likewise.
TEST_F(PackageScreenTest, AResultShowsAgainOnlyInTheModeThatMadeIt)
{
    PinnedLocale english;
    BundlesState* b = openWithAPackage();
    ASSERT_TRUE(b && b->packageCount() == 4);
    const QString out = home.root() + "/out";
    QDir().mkpath(out);
    const auto reopen = [&](const char* card) {
        b->setPackageOpen(false);
        settle(300);
        press(QString::fromLatin1(card));
        settle(200);
    };
    struct Case {
        const char* name;
        bool migrate;     // the run is the migration's
        QString into;     // its folder
        const char* same; // the card of its mode
        const char* other;
        const char* otherBlock;
    };
    const Case cases[] = {
        {"a bundle built", false, out, "packageCard:0", "packageCard:1", "migrateBlock"},
        {"a migration exported", true, out, "packageCard:1", "packageCard:0", "transferBlock"},
        {"a build that failed", false, home.root() + "/gone", "packageCard:0", "packageCard:1", "migrateBlock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(c.same);
        ASSERT_TRUE(c.migrate ? b->exportMigration(c.into) : b->buildPackage(c.into));
        ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
        settle(300);
        const bool made = !b->packageResultPath().isEmpty();
        EXPECT_EQ(made, !c.into.endsWith("/gone"));
        reopen(c.same);
        EXPECT_EQ(bool(shown("progressBlock")), made);
        EXPECT_EQ(b->packageResultPath().isEmpty(), !made);
        EXPECT_EQ(b->packageError().isEmpty(), made);
        reopen(c.other);
        EXPECT_TRUE(shown(c.otherBlock));
        EXPECT_FALSE(shown("progressBlock"));
        EXPECT_EQ(b->packageResultPath(), "");
        EXPECT_EQ(b->packageError(), "");
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(PackageScreenTest, TheKeysOnABuildsButtonGoOnToDoneOrBackToItAsItEnds)
{
    PinnedLocale english;
    BundlesState* b = openWithAPackage();
    ASSERT_TRUE(b && b->packageCount() == 4);
    const QString gone = home.root() + "/gone";
    const QString out = home.root() + "/out";
    QDir().mkpath(out);

    struct Case {
        const char* name;
        const char* mode;
        const char* button;
        bool intoGone;
        const char* keysEnd;
    };
    const Case cases[] = {
        {"a bundle built", "mode:Transfer", "Choose destination & build", false, "packageDone"},
        {"a build that failed", "mode:Transfer", "Choose destination & build", true, "buildPackage"},
        {"a migration exported", "mode:Migrate", "Export migration…", false, "packageDone"},
        {"an export that failed", "mode:Migrate", "Export migration…", true, "exportMigration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.mode);
        ASSERT_TRUE(tabToName(QString::fromUtf8(c.button)));
        const bool started = QString::fromLatin1(c.mode) == "mode:Transfer"
            ? b->buildPackage(c.intoGone ? gone : out)
            : b->exportMigration(c.intoGone ? gone : out);
        ASSERT_TRUE(started);
        ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
        settle(300);
        EXPECT_EQ(keysOn(), c.keysEnd);
        EXPECT_TRUE(keysRinged());
        if (!c.intoGone) {
            pressKey(Qt::Key_Return); // Done
            EXPECT_FALSE(b->packageOpen());
            b->setPackageOpen(true);
            settle(300);
        }
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The build's bar as a screen reader hears it: a progress bar named for the
// run, saying the fraction the block shows, through each stage of a
// transfer build and a migration export, and full once a real build ends.
TEST_F(PackageScreenTest, TheBuildsBarIsHeardWithHowFarItHasGot)
{
    PinnedLocale english;
    BundlesState* b = openWithAPackage();
    ASSERT_TRUE(b && b->packageCount() == 4);
    struct Case {
        const char* stage;
        int runTab;
        qint64 done, total;
        bool compressing;
        double packed;
        const char* name;
        const char* heard;
    };
    const Case cases[] = {
        {"starting", 0, 0, 25, false, 0, "Building the transfer bundle", "0 from 0 to 1"},
        {"copying", 0, 10, 25, false, 0, "Building the transfer bundle", "0.4 from 0 to 1"},
        {"nothing to count yet", 0, 0, 0, false, 0, "Building the transfer bundle", "0 from 0 to 1"},
        {"packing", 0, 25, 25, true, 0.995, "Compressing the transfer bundle", "0.995 from 0 to 1"},
        {"exporting the migration", 1, 0, 1, false, 0, "Exporting the migration bundle", "0 from 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        b->setPackageRunTab(c.runTab);
        b->setPackaging(true);
        b->setPackageTotal(c.total);
        b->setPackageDone(c.done);
        b->setPackageCompressing(c.compressing);
        b->setPackageCompressFrac(c.packed);
        settle(100);
        ASSERT_TRUE(shown("progressBlock"));
        EXPECT_EQ(heardBar(QString::fromLatin1(c.name)), QString::fromLatin1(c.heard));
    }
    b->setPackageCompressing(false);
    b->setPackaging(false);
    settle(100);

    const QString out = home.root() + "/out";
    QDir().mkpath(out);
    ASSERT_TRUE(b->buildPackage(out));
    ASSERT_TRUE(waitUntil([&] { return !b->packaging(); }, 60000));
    settle(300);
    EXPECT_EQ(shownText("packageCounter"), "4 / 4 files");
    EXPECT_EQ(heardBar("Building the transfer bundle"), "1 from 0 to 1");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
