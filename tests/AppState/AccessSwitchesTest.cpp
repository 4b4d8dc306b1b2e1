// The assistant-access switches and their marker files (shared with
// korvane-mcp), and the bridge status the screens show.
#include "AppStateFixture.h"

#include "Model/Access/MCPHTTPServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Records start requests without opening a port and never reports a status by itself. A test plays
// the server's part by setting `listening` and then calling onStatus, and the token follows
// `listening`.
struct FakeBridge : MCPHTTPServer {
    QList<std::pair<QString, quint16>> starts;
    bool listening = false;
    void start(const QString& binary, quint16 port) override { starts << std::pair(binary, port); }
    quint16 port() const override { return 11456; }
    QString token() const override { return listening ? QStringLiteral("secret-token") : QString(); }
};

} // namespace

TEST_F(AppStateTest, MarkerFilesAppearAndDisappearWithTheSwitches)
{
    AppState& st = start();
    const QString disabled = home.korvaneData() + "/mcp.disabled";
    const QString library = home.korvaneData() + "/mcp.librarymeta";
    EXPECT_TRUE(st.bridge()->mcpEnabled());
    EXPECT_FALSE(st.bridge()->libraryMetaEnabled());

    // The two markers have opposite senses: mcp.disabled exists while access is off,
    // mcp.librarymeta exists while discovery is on. With neither file present, access is on and
    // discovery is off, as checked above.
    st.bridge()->setMCPEnabled(false);
    EXPECT_TRUE(QFileInfo::exists(disabled));
    EXPECT_EQ(QFileInfo(disabled).size(), 0);
    EXPECT_FALSE(st.bridge()->mcpEnabled());
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("AI access off — assistants can't read your files until you turn it back on"));
    st.bridge()->setMCPEnabled(true);
    EXPECT_FALSE(QFileInfo::exists(disabled));
    EXPECT_TRUE(st.bridge()->mcpEnabled());
    st.bridge()->setMCPEnabled(true); // already gone: still the on message
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("AI access on — assistants can read what you share"));

    st.bridge()->setLibraryMeta(true);
    EXPECT_TRUE(QFileInfo::exists(library));
    EXPECT_TRUE(st.bridge()->libraryMetaEnabled());
    st.bridge()->setLibraryMeta(false);
    EXPECT_FALSE(QFileInfo::exists(library));
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Whole-library discovery off — assistants see only nominated files"));

    // The files are read again when the screen shows; content does not matter.
    ASSERT_TRUE(writeFile(library, "anything"));
    // Presence alone decides: the empty mcp.disabled turns access off just as the filled
    // mcp.librarymeta turns discovery on.
    ASSERT_TRUE(writeFile(disabled, ""));
    st.bridge()->loadLibraryMeta();
    st.bridge()->loadMCPEnabled();
    EXPECT_TRUE(st.bridge()->libraryMetaEnabled());
    EXPECT_FALSE(st.bridge()->mcpEnabled());
}

TEST_F(AppStateTest, AMarkerThatCannotBeWrittenLeavesTheSwitchAtTheRealState)
{
    // Started before the obstacle exists, so the switch begins on. The false expected below
    // therefore reflects what is on disk afterwards, not the value passed in.
    AppState& st = start();
    // A folder where the marker file would go: the file cannot be created.
    ASSERT_TRUE(QDir().mkpath(home.korvaneData() + "/mcp.disabled/inside"));
    st.bridge()->setMCPEnabled(true); // the marker cannot be removed either
    EXPECT_FALSE(st.bridge()->mcpEnabled());
    EXPECT_TRUE(st.shell()->toastMsg()->startsWith("Couldn't turn AI access on"));

    ASSERT_TRUE(QFile::link(home.root() + "/missing/dir/target", home.korvaneData() + "/mcp.librarymeta"));
    st.bridge()->setLibraryMeta(true); // a dangling link: nothing can be created through it
    // QFileInfo::exists follows links, so a link whose target is missing counts as no marker.
    EXPECT_FALSE(st.bridge()->libraryMetaEnabled());
    EXPECT_TRUE(st.shell()->toastMsg()->startsWith("Couldn't turn whole-library discovery on"));
}

TEST_F(AppStateTest, BridgeStatusAndTheStartRule)
{
    struct Case {
        const char* setting; // "true", or nullptr for missing
        const char* env;     // PELLITH_HTTP, or nullptr for unset
        bool starts;
    };
    // The variable starts the server with "1" but not with "true"; the stored setting is enough
    // without the variable.
    const Case cases[] = {{nullptr, nullptr, false}, {nullptr, "true", false}, {nullptr, "1", true}, {"true", nullptr, true}};
    for (const Case& c : cases) {
        // The previous state object must be gone before the setting and variable change, since the
        // next one decides on starting while it is constructed. On the first pass there is nothing
        // to end.
        stop();
        Settings s;
        if (c.setting)
            s.setBool(SettingsKeys::httpEnabled, true);
        else
            s.remove(SettingsKeys::httpEnabled);
        if (c.env)
            qputenv("PELLITH_HTTP", c.env);
        else
            qunsetenv("PELLITH_HTTP");
        // A borrowed pointer: the factory hands ownership to its caller, so this is usable only
        // while the state object keeps the bridge.
        FakeBridge* bridge = nullptr;
        AppServices sv = services();
        sv.makeHTTPServer = [&bridge] {
            auto b = std::make_unique<FakeBridge>();
            bridge = b.get();
            return b;
        };
        // Built directly because start() would call services() again and lose the factory set on
        // `sv`.
        state = std::make_unique<AppState>(sv);
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(bridge->starts.size(), c.starts ? 1 : 0) << (c.env ? c.env : "-");
        if (c.starts)
            EXPECT_EQ(bridge->starts.first().second, 11456);
        AppState& st = *state;
        EXPECT_EQ(st.bridge()->chatGPTURL(), "http://127.0.0.1:11456/mcp");
        // Set before the status is reported, so a token read during the callback already has its
        // value.
        bridge->listening = true;
        bridge->onStatus(true);
        EXPECT_TRUE(st.bridge()->httpRunning());
        EXPECT_EQ(st.bridge()->httpURL(), "http://127.0.0.1:11456/mcp");
        EXPECT_EQ(st.bridge()->httpToken(), "secret-token");
        bridge->listening = false;
        bridge->onStatus(false);
        EXPECT_TRUE(st.bridge()->httpURL().isEmpty());
        EXPECT_TRUE(st.bridge()->httpToken().isEmpty());
        // Unlike httpURL, which empties when the server stops, this address stays the same whether
        // or not it runs.
        EXPECT_EQ(st.bridge()->chatGPTURL(), "http://127.0.0.1:11456/mcp");
    }
    // The environment is shared by the whole process. The last case already leaves the variable
    // unset; this keeps it so if the cases are reordered.
    qunsetenv("PELLITH_HTTP");
}
