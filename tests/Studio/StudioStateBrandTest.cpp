// The studio's brand and engine choice: the settings they are kept in (read
// back at the next start), the engine fallback of preparing the studio, the
// effective brand, and importing, deleting (to the Trash) and renaming kits.
#include "tests/Studio/StudioStateFixture.h"

#include "Model/AppState/StartupSettings.h"

#include <QAbstractItemModelTester>

// Drives prepare() with four sets of usable engines while codex is the stored choice, and checks
// that a fallback changes engine() but leaves the settings key alone, so the user's choice is
// still there once codex is usable again.
TEST_F(StudioStateTest, EngineChoiceIsStoredAndPreparingFallsBackInMemoryOnly)
{
    struct Case {
        const char* name;
        // Copied into the fixture's usable list before each state is made; the order matters,
        // since the second case expects its first entry, onDevice, to win over claudeCode.
        QList<ChatEngine> usable;
        ChatEngine afterPrepare;
    };
    const QList<Case> cases = {
        {"codex missing, cloud configured", {ChatEngine::cloud}, ChatEngine::cloud},
        {"codex missing, the first usable wins", {ChatEngine::onDevice, ChatEngine::claudeCode}, ChatEngine::onDevice},
        {"nothing usable keeps the choice", {}, ChatEngine::codex},
        {"codex installed", {ChatEngine::cloud, ChatEngine::codex}, ChatEngine::codex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before make(), so that the new state starts out with this case's engines.
        usable = c.usable;
        st = make();
        int engineSignals = 0;
        QObject::connect(st.get(), &StudioState::engineChanged, [&] { ++engineSignals; });
        st->setEngine(QStringLiteral("codex"));
        EXPECT_EQ(st->engine(), ChatEngine::codex);
        EXPECT_EQ(engineSignals, 1);
        EXPECT_EQ(settings.text("korvane.studioEngine"), QStringLiteral("codex"));

        st->prepare();
        EXPECT_EQ(st->engine(), c.afterPrepare);
        // In the first case engine() has just moved to cloud, yet the key must still read codex;
        // storing the fallback would lose the user's choice.
        EXPECT_EQ(settings.text("korvane.studioEngine"), QStringLiteral("codex"));
    }

    // Names that are no engine change nothing.
    st->setEngine(QStringLiteral("gpt"));
    // The state left from the last loop pass takes this call, so the stored codex also has to
    // survive a name that matches no engine.
    EXPECT_EQ(settings.text("korvane.studioEngine"), QStringLiteral("codex"));
}

TEST_F(StudioStateTest, ChoicesSurviveARestart)
{
    const BrandKit acme = kit("Acme");
    st->prepare();
    st->setEngine(ChatEngine::claudeCode);
    st->setBrand(acme.id);

    // The next start reads the settings file afresh.
    const StartupSettings next = StartupSettings::read(Settings(settings.filePath()), 16ull << 30);
    // A second state beside st stands for the restarted app. It learns the choices through
    // restoreChoices() alone, and brandID() answers without prepare(), so the stored id is kept
    // before the kits are read.
    auto restarted = make();
    restarted->restoreChoices(next.studioBrandID, next.studioEngine);
    EXPECT_EQ(restarted->engine(), ChatEngine::claudeCode);
    EXPECT_EQ(restarted->brandID(), acme.id);

    // Choosing no brand removes the key.
    st->setBrand(QString());
    // The key has to go rather than hold an empty text, so that the next start reads no brand at
    // all.
    EXPECT_FALSE(settings.contains("korvane.studio.brand"));
    EXPECT_FALSE(StartupSettings::read(Settings(settings.filePath()), 16ull << 30).studioBrandID.has_value());
}

// Separates the stored choice from the effective brand: brand() gives the chosen kit, and the
// first kit by name when nothing is chosen or the chosen id matches no kit.
TEST_F(StudioStateTest, TheBrandFallsBackToTheFirstKitByName)
{
    // Made in reverse name order, so row 0 holding Alpha shows sorting by name and not by
    // creation.
    const BrandKit beta = kit("beta");
    const BrandKit alpha = kit("Alpha");
    EXPECT_FALSE(st->brand().has_value()); // kits are read when the studio is prepared
    st->prepare();
    // Stays alive to the end of the test, so it also checks the model's signals and indexes during
    // the brand changes below.
    QAbstractItemModelTester tester(st->brandKits());
    ASSERT_EQ(st->brandKits()->rowCount(), 2);
    EXPECT_EQ(st->brandKits()->data(st->brandKits()->index(0), BrandKitRows::NameRole).toString(), "Alpha");

    EXPECT_EQ(st->brand()->id, alpha.id);
    st->restoreChoices(QStringLiteral("NO-SUCH-KIT"), ChatEngine::cloud);
    EXPECT_EQ(st->brand()->id, alpha.id);
    st->setBrand(beta);
    EXPECT_EQ(st->brand()->id, beta.id);
    EXPECT_EQ(st->brandQml().toMap().value("name").toString(), "beta");
    // An empty optional clears the choice, yet brand() still has a value: it goes from beta back
    // to Alpha.
    st->setBrand(std::optional<BrandKit>());
    EXPECT_EQ(st->brand()->id, alpha.id);
}

TEST_F(StudioStateTest, ImportingAStyleGuideChoosesTheNewKit)
{
    const QString css = home.root() + "/in/Acme Guide.css";
    // Five different hex values across color, background and border-color give the 5 colors; Inter
    // and Georgia give the 2 fonts, so the generic sans-serif is not counted.
    writeFile(css, "body { color: #111111; background: #222222; font-family: 'Inter', sans-serif }\n"
                   "h1 { color: #333333; border-color: #444444; font-family: Georgia }\n"
                   "a { color: #555555 }");
    // Sorts before Acme Guide, which puts the imported kit at index 1, and being chosen first it
    // shows that the import moves the choice.
    const BrandKit other = kit("Aaa");
    st->prepare();
    st->setBrand(other);

    // Cancelled: nothing happens.
    st->importBrandKit();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.first().kind, Prompt::Kind::open);
    EXPECT_EQ(prompter.asked.first().title, "Import a style guide");
    EXPECT_EQ(prompter.asked.first().message,
              "Pick a Claude design-system export (.zip), an HTML style guide, or a CSS file.");
    EXPECT_FALSE(prompter.asked.first().multiple);
    EXPECT_EQ(st->kitList().size(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    // Here the prompter's folder field carries the path of the picked file.
    prompter.folder = css;
    st->importBrandKit();
    ASSERT_EQ(st->kitList().size(), 2);
    const BrandKit acme = st->kitList().at(1);
    // The kit takes its name from the file name without the .css ending.
    EXPECT_EQ(acme.name, "Acme Guide");
    EXPECT_EQ(st->brandID(), acme.id);
    EXPECT_EQ(settings.text("korvane.studio.brand"), acme.id);
    EXPECT_EQ(acme.colors.size(), 5);
    EXPECT_EQ(acme.fonts.size(), 2);
    EXPECT_EQ(toasts.last(), "Imported brand “Acme Guide” — 5 colors, 2 fonts");

    // Always plural.
    st->importBrandKitFrom(home.root() + "/in/Aaa.css");
    EXPECT_TRUE(toasts.last().endsWith("— 1 colors, 0 fonts"));

    // Nothing usable in the file: the list and the choice stay.
    const QString blank = home.root() + "/in/blank.css";
    writeFile(blank, " \n ");
    // Copied before the failing import, so the comparison below is with the earlier choice.
    const QString chosen = *st->brandID();
    prompter.folder = blank;
    st->importBrandKit();
    EXPECT_EQ(toasts.last(), "Couldn't read a style guide from blank.css");
    EXPECT_EQ(st->kitList().size(), 3);
    EXPECT_EQ(st->brandID(), chosen);
}

// Deletes the three kits one by one, covering a chosen kit, one that is not chosen, and the last
// one left; the settings key has to follow the choice each time it changes.
TEST_F(StudioStateTest, DeletingAKitMovesItToTheTrashAndChoosesAnother)
{
    const BrandKit a = kit("Apple");
    const BrandKit b = kit("Banana");
    const BrandKit c = kit("Cherry");
    st->prepare();

    // The chosen kit: the first remaining by name is chosen.
    st->setBrand(b);
    st->deleteBrandKit(b.id);
    EXPECT_FALSE(QFileInfo::exists(b.folder));
    // The kit's whole folder is moved, so it turns up in the trash as a directory.
    EXPECT_TRUE(QFileInfo(trashed(b.id)).isDir());
    EXPECT_EQ(st->kitList().size(), 2);
    EXPECT_EQ(st->brandID(), a.id);
    EXPECT_EQ(settings.text("korvane.studio.brand"), a.id);

    // A kit that is not chosen: the choice stays.
    st->deleteBrandKit(c.id);
    EXPECT_EQ(st->brandID(), a.id);

    // The only kit: no brand, the key removed.
    st->deleteBrandKit(a.id);
    EXPECT_TRUE(st->kitList().isEmpty());
    EXPECT_FALSE(st->brandID().has_value());
    EXPECT_FALSE(st->brand().has_value());
    EXPECT_FALSE(settings.contains("korvane.studio.brand"));
}

// The choice is held by id, so a new name may move the kit in the sorted list without unchoosing
// it.
TEST_F(StudioStateTest, RenamingAKitKeepsItChosen)
{
    const BrandKit a = kit("Alpha");
    kit("Beta");
    st->prepare();
    st->setBrand(a);

    // A name of spaces alone is ignored, and the kit stays Alpha.
    st->renameBrandKit(a.id, "   ");
    EXPECT_EQ(st->kitList().first().name, "Alpha");

    st->renameBrandKit(a.id, "  Zulu ");
    // The name is trimmed to Zulu and the list sorted again, so the kit moves from first to last,
    // behind Beta.
    EXPECT_EQ(st->kitList().last().name, "Zulu");
    EXPECT_EQ(st->kitList().last().id, a.id);
    EXPECT_EQ(st->brandID(), a.id);
    EXPECT_EQ(st->brand()->name, "Zulu");
}
