// A studio state whose turn stages reach test doubles: a scripted on-device
// model, a cloud endpoint on 127.0.0.1, a tool set over the temporary home's
// index, a Python readiness a test sets, and (for the governor and the map
// restyle) whatever a test puts into `extra` before `remake()`.
#pragma once

#include "tests/Engines/FakeChatServer.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/StudioTools.h"

class StudioStagesTest : public StudioStateTest {
protected:
    FakeChatServer server;
    std::shared_ptr<ScriptedLocalModel> model = std::make_shared<ScriptedLocalModel>();
    bool cloudConfigured = true;
    bool pythonReady = true;
    SQLiteStore store;
    std::unique_ptr<StudioTools> tools;
    // Further services a test sets before remake().
    std::function<void(StudioState::Services&)> extra;

    void SetUp() override
    {
        StudioTools::Services ts;
        ts.reader.roots = [] { return QStringList(); };
        ts.reader.embed = [](const QString&) -> std::optional<Retrieval::Vector> { return std::nullopt; };
        ts.projectsFolder = home.root() + "/no-projects";
        ts.brandKitsFolder = home.root() + "/no-kits";
        tools = std::make_unique<StudioTools>(store, ts);
        remake();
    }

    // The state again, with the stage services.
    void remake()
    {
        st.reset();
        FakeChatServer* srv = &server;
        st = makeWith([this, srv](StudioState::Services& s) {
            s.engines.onDeviceModel = model;
            s.engines.cloudConfig = [this, srv]() -> std::optional<CloudLLM::Config> {
                if (!cloudConfigured)
                    return std::nullopt;
                return CloudLLM::Config{srv->base(), "test-model", "sk-test"};
            };
            s.anyEngineCanWrite = [] { return true; };
            s.tools = [this] { return tools.get(); };
            s.pythonReady = [this] { return pythonReady; };
            if (extra)
                extra(s);
        });
    }

    std::unique_ptr<StudioState> makeWith(const std::function<void(StudioState::Services&)>& more)
    {
        StudioState::Services s = services();
        s.engineAvailable = [](ChatEngine) { return true; };
        s.usableEngines = [] { return QList<ChatEngine>{ChatEngine::cloud, ChatEngine::onDevice}; };
        s.fileRow = {};
        s.moveToTrash = {};
        s.engines = {};
        more(s);
        return make(std::move(s));
    }

    // A source file on disk (not indexed).
    ScannedFile source(const QString& name, const QByteArray& bytes = "a,b\n1,2\n")
    {
        const QString path = home.root() + "/data/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        ScannedFile f = file(path, -1);
        f.size = bytes.size();
        return f;
    }

    // The stage's result, waiting on the event loop for it.
    template <class Start>
    QString awaitText(Start start)
    {
        std::optional<QString> out;
        start([&](const QString& text) { out = text; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 60000));
        return out.value_or(QStringLiteral("<none>"));
    }
    // Lets the queued activity lines land.
    static void settle() { waitUntil([] { return false; }, 50); }
};
