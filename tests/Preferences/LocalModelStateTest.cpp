// Choosing the on-device model file: what is stored, which file the engine
// then loads (without a restart), the files refused with the setting left as
// it was, falling back to the models folder, and the plain reason shown when
// no model can run. The engine is the real llama.cpp backend on tiny
// random-weight models the suite writes itself.
#include "Model/Engines/LlamaModel.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Preferences/LocalModelState.h"
#include "Platform/Settings.h"
#include "Platform/Desktop/FileOpener.h"
#include "tests/support/NoFileManager.h"
#include "tests/support/TempHome.h"
#include "tests/support/TinyGguf.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct LocalModelChoice : ::testing::Test {
    TempHome home;
    Settings settings;
    QString folder = home.root() + "/models";
    QStringList opened;
    int changes = 0;
    std::unique_ptr<LlamaModel> engine;
    std::unique_ptr<LocalModelState> state;

    void SetUp() override
    {
        LlamaModel::Config config;
        config.chosenPath = [this] { return settings.text(SettingsKeys::localModelPath).value_or(QString()); };
        config.modelsFolder = folder;
        engine = std::make_unique<LlamaModel>(config);

        FeatureContext context;
        context.settings = &settings;
        LocalModelState::Services services;
        services.availability = [this] { return engine->availability(); };
        services.modelChanged = [this] {
            ++changes;
            engine->release();
        };
        services.modelsFolder = folder;
        services.openFolder = [this](const QString& f) { opened << f; };
        state = std::make_unique<LocalModelState>(context, services);
    }

    QString model(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(TinyGguf::write(path));
        return path;
    }
    std::optional<QString> stored() const { return settings.text(SettingsKeys::localModelPath); }
};

} // namespace

TEST_F(LocalModelChoice, AChosenFileIsStoredAndTheEngineLoadsItAtItsNextLoad)
{
    const QString first = model(folder + "/a-first.gguf");
    model(folder + "/b-second.gguf");
    const QString picked = model(home.root() + "/elsewhere/Picked Model.gguf");
    state->reload();
    EXPECT_EQ(state->modelPath(), first);
    EXPECT_FALSE(state->chosen());

    if (LlamaModel::runtimeBuiltIn()) {
        ASSERT_TRUE(engine->load());
        ASSERT_TRUE(engine->isLoaded());
    }

    // The dialog hands over a file URL (spaces encoded).
    QSignalSpy pathChanged(state.get(), &LocalModelState::modelPathChanged);
    EXPECT_TRUE(state->choose(QUrl::fromLocalFile(picked)));
    EXPECT_EQ(stored(), picked);
    EXPECT_TRUE(state->chosen());
    EXPECT_EQ(state->modelPath(), picked);
    EXPECT_EQ(state->modelName(), QString("Picked Model.gguf"));
    EXPECT_EQ(state->sizeText(), byteSizeText(QFileInfo(picked).size()));
    EXPECT_FALSE(state->sizeText().isEmpty());
    EXPECT_TRUE(state->error().isEmpty());
    EXPECT_EQ(pathChanged.count(), 1);
    EXPECT_EQ(changes, 1);

    // The old model is let go; the next load is the new file.
    EXPECT_FALSE(engine->isLoaded());
    EXPECT_EQ(engine->modelPath(), picked);
    if (LlamaModel::runtimeBuiltIn()) {
        EXPECT_TRUE(state->availabilityText().isEmpty());
        ASSERT_TRUE(engine->load());
        EXPECT_TRUE(engine->isLoaded());
    }

    // Back to the models folder: its first model by name.
    state->useModelsFolder();
    EXPECT_FALSE(settings.contains(SettingsKeys::localModelPath));
    EXPECT_FALSE(state->chosen());
    EXPECT_EQ(state->modelPath(), first);
    EXPECT_EQ(engine->modelPath(), first);
    EXPECT_EQ(changes, 2);
}

TEST_F(LocalModelChoice, FilesThatAreNoModelAreRefusedAndTheChoiceStays)
{
    const QString kept = model(home.root() + "/kept.gguf");
    ASSERT_TRUE(state->choose(kept));
    ASSERT_EQ(changes, 1);

    QDir().mkpath(home.root() + "/folder.gguf");
    ASSERT_TRUE(writeFile(home.root() + "/notes.txt", "GGUF but not by name"));
    const QString locked = model(home.root() + "/locked.gguf");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    const bool unreadable = !QFile(locked).open(QIODevice::ReadOnly); // root reads anything

    // Files named like a model whose first bytes are not one llama.cpp reads.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } contents[] = {
        {"notes.gguf", "these are notes, not weights",
         "“notes.gguf” isn’t a GGUF model, only named like one. Choose a GGUF model file."},
        {"empty.gguf", "", "“empty.gguf” is empty. Choose a GGUF model file."},
        {"cut.gguf", TinyGguf::header().left(12), "“cut.gguf” is damaged: it ends inside its GGUF header."},
        {"gg.gguf", "GG", "“gg.gguf” is damaged: it ends inside its GGUF header."},
        {"v1.gguf", TinyGguf::header(1) + QByteArray(64, '\0'),
         "“v1.gguf” is GGUF version 1, which can’t be loaded here (versions 2 and 3 can)."},
        {"v4.gguf", TinyGguf::header(4) + QByteArray(64, '\0'),
         "“v4.gguf” is GGUF version 4, which can’t be loaded here (versions 2 and 3 can)."},
        {"v0.gguf", TinyGguf::header(0) + QByteArray(64, '\0'),
         "“v0.gguf” is GGUF version 0, which can’t be loaded here (versions 2 and 3 can)."},
        {"swapped.gguf", TinyGguf::header(0x03000000) + QByteArray(64, '\0'),
         "“swapped.gguf” is a GGUF model for big-endian computers; this one needs a little-endian model."},
        {"counts.gguf", TinyGguf::header(3, -1, 2) + QByteArray(64, '\0'),
         "“counts.gguf” is damaged: its GGUF header doesn’t add up."},
    };

    struct Case {
        QVariant file;
        QString message;
    };
    QList<Case> cases{
        {home.root() + "/gone.gguf", QString::fromUtf8("“gone.gguf” doesn’t exist.")},
        {home.root() + "/folder.gguf", QString::fromUtf8("“folder.gguf” is a folder. Choose a GGUF model file.")},
        {home.root() + "/notes.txt",
         QString::fromUtf8("“notes.txt” isn’t a GGUF model (its name must end in .gguf).")},
        {QString(), QString::fromUtf8("Choose a GGUF model file.")},
        {QUrl("https://example.org/model.gguf"), QString::fromUtf8("Choose a GGUF model file.")},
    };
    for (const auto& c : contents) {
        const QString path = home.root() + "/picked/" + c.name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeFile(path, c.bytes));
        cases.append({QUrl::fromLocalFile(path), QString::fromUtf8(c.message)});
    }
    if (unreadable)
        cases.append({locked, QString::fromUtf8("“locked.gguf” can’t be read.")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toString().toStdString());
        EXPECT_FALSE(state->choose(c.file));
        EXPECT_EQ(state->error(), c.message);
        EXPECT_EQ(stored(), kept);
        EXPECT_EQ(state->modelPath(), kept);
        EXPECT_EQ(state->modelName(), QString("kept.gguf"));
        EXPECT_TRUE(state->chosen());
        EXPECT_EQ(engine->modelPath(), kept);
    }
    EXPECT_EQ(changes, 1);

    // A good choice afterwards clears the message.
    EXPECT_TRUE(state->choose(kept));
    EXPECT_TRUE(state->error().isEmpty());
}

// Only the header is judged: any file that starts as a GGUF model of a
// version llama.cpp reads is taken, whatever follows.
TEST_F(LocalModelChoice, FilesThatStartAsAReadableGgufModelAreTaken)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"version-2.gguf", TinyGguf::header(2, 3, 5) + QByteArray(4096, '\x11')},
        {"version-3.gguf", TinyGguf::header(3, 0, 0)},
        {"Upper Case.GGUF", TinyGguf::header(3, 201, 24) + QByteArray(100, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.root() + "/picked/" + c.name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeFile(path, c.bytes));
        EXPECT_TRUE(state->choose(QUrl::fromLocalFile(path)));
        EXPECT_TRUE(state->error().isEmpty());
        EXPECT_EQ(stored(), path);
        EXPECT_EQ(state->modelName(), QString(c.name));
    }
}

TEST_F(LocalModelChoice, WithoutAModelThePanelSaysWhy)
{
    // Nothing installed, nothing chosen.
    EXPECT_TRUE(state->modelPath().isEmpty());
    EXPECT_TRUE(state->modelName().isEmpty());
    EXPECT_TRUE(state->sizeText().isEmpty());
    // The panel is Settings itself: it points at its own button, not at Settings.
    EXPECT_EQ(state->availabilityText(),
              QString::fromUtf8("No on-device model is installed. Put a GGUF chat model in the models folder, or "
                                "choose its file below."));

    if (!LlamaModel::runtimeBuiltIn())
        return;
    // A choice stored earlier whose file has since stopped being a model:
    // it stays the choice, and the panel says it can't be loaded.
    ASSERT_TRUE(writeFile(home.root() + "/junk.gguf", "not a model at all"));
    ASSERT_TRUE(settings.setText(SettingsKeys::localModelPath, home.root() + "/junk.gguf"));
    state->reload();
    EXPECT_EQ(state->modelPath(), home.root() + "/junk.gguf");
    EXPECT_TRUE(state->chosen());
    EXPECT_EQ(state->availabilityText(),
              QString::fromUtf8("The on-device model file can’t be loaded. Choose another GGUF chat model file below."));
    // A model put into the folder counts once the choice is let go.
    model(folder + "/m.gguf");
    state->useModelsFolder();
    EXPECT_TRUE(state->availabilityText().isEmpty());
}

TEST_F(LocalModelChoice, OpeningTheModelsFolderCreatesItFirst)
{
    ASSERT_FALSE(QFileInfo::exists(folder));
    state->openModelsFolder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_EQ(state->modelsFolderUrl(), QUrl::fromLocalFile(folder));
}

// "Open models folder" on a computer where no program opens a folder says
// where the folder is, instead of doing nothing that can be seen.
TEST_F(LocalModelChoice, AModelsFolderNoProgramCanShowIsReported)
{
    FeatureContext context;
    context.settings = &settings;
    LocalModelState::Services services;
    services.availability = [this] { return engine->availability(); };
    services.modelsFolder = folder;
    LocalModelState desktop(context, services);
    QStringList reports;
    FileOpener::setFailureReporter([&reports](const QString& message) { reports << message; });
    {
        NoFileManager none(home.root() + "/bin");
        desktop.openModelsFolder();
        for (int waited = 0; waited < 10000 && reports.isEmpty(); waited += 20)
            QTest::qWait(20);
    }
    FileOpener::setFailureReporter({});
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(reports, QStringList{QString::fromUtf8("“models” is in ") + home.root()
                                   + QString::fromUtf8(" — no file manager opened to show it.")});
}
