// A state object started in a temporary home with fake services: a manual
// clock for its timers, and fakes that record what the start-up asks of them.
#pragma once

#include "Model/AppState/AppState.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/LoginItem/LoginItem.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Scanning/VolumeEvents.h"
#include "Model/Search/FindState.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackConnection.h"
#include "Model/Slack/SlackWorkspaceSettings.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/IdleProbe.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/StoreTestPeer.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Test access to the state object's private operations.
// A folder's entries (hidden ones too) by name.
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

struct AppStateTestPeer {
    static void clearToastSoon(AppState& s) { s.shell()->clearToastSoon(); }
};

// Timers that fire only when the test moves the clock on.
class ManualTimers : public TimerSource {
public:
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        m_pending.push_back({m_now + ms, m_seq++, context, std::move(fn), 0, nullptr});
    }

    std::unique_ptr<Handle> repeating(int ms, QObject* context, std::function<void()> fn) override
    {
        auto alive = std::make_shared<bool>(true);
        m_pending.push_back({m_now + ms, m_seq++, context, std::move(fn), ms, alive});
        struct Stop : Handle {
            std::shared_ptr<bool> alive;
            ~Stop() override { *alive = false; }
        };
        auto h = std::make_unique<Stop>();
        h->alive = alive;
        return h;
    }

    // Moves the clock on by `ms`, firing what falls due in order of due time.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_pending.end() || next->due > target)
                break;
            Timer t = std::move(*next);
            m_pending.erase(next);
            m_now = t.due;
            if (!t.context || (t.alive && !*t.alive))
                continue;
            if (t.interval > 0)
                m_pending.push_back({t.due + t.interval, m_seq++, t.context, t.fn, t.interval, t.alive});
            t.fn();
        }
        m_now = target;
    }

    qint64 now() const { return m_now; }

private:
    struct Timer {
        qint64 due;
        qint64 seq;
        QPointer<QObject> context;
        std::function<void()> fn;
        qint64 interval;
        std::shared_ptr<bool> alive;
    };
    std::vector<Timer> m_pending;
    qint64 m_now = 0;
    qint64 m_seq = 0;
};

struct FakeSlack : SlackAccounts {
    int connectionReads = 0;
    // Answer with real connection and workspace records (team "T1", its
    // workspace named "workspace"); otherwise with plain texts, which the
    // Slack state leaves out.
    bool records = false;
    QVariantMap loadConnections() override
    {
        ++connectionReads;
        if (!records)
            return {{QStringLiteral("T1"), QStringLiteral("connection")}};
        SlackConnection c;
        c.teamID = QStringLiteral("T1");
        c.teamName = QStringLiteral("workspace");
        return {{QStringLiteral("T1"), QVariant::fromValue(c)}};
    }
    QVariantMap loadWorkspaces(const QVariantMap& connections, const Settings&) override
    {
        QVariantMap out;
        for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
            if (!records) {
                out.insert(it.key(), QStringLiteral("workspace"));
                continue;
            }
            SlackWorkspaceSettings w;
            w.teamID = it.key();
            w.teamName = QStringLiteral("workspace");
            out.insert(it.key(), QVariant::fromValue(w));
        }
        return out;
    }
};

struct FakeLoginItem : LoginItem {
    QList<bool> calls;
    bool enabled = false;
    bool set(bool on) override
    {
        calls << on;
        enabled = on;
        return true;
    }
    bool isEnabled() const override { return enabled; }
};

struct FakeLLM : OnDeviceLLM {
    bool isAvailable = false;
    bool available() const override { return isAvailable; }
};

struct FakeCaption : VisionCaption {
    bool downloaded = false;
    qint64 bytes = 0;
    qint64 sizeBytes() const override { return bytes; }
    bool isDownloaded() const override { return downloaded; }
};

// The user at the keyboard (0 s idle) unless a test says otherwise, so no
// background enrichment starts by itself.
struct FakeIdleProbe : IdleProbe {
    std::optional<double> idle = 0.0;
    std::optional<qint64> memory = 64 << 20;
    std::optional<double> idleSeconds() const override { return idle; }
    mutable int memoryReads = 0;
    std::optional<qint64> processMemoryBytes() const override
    {
        ++memoryReads;
        return memory;
    }
};

struct FakeVolumes : VolumeEvents {
    int starts = 0;
    void start() override { ++starts; }
};

inline constexpr quint64 GiB = 1ull << 30;

// One file (or folder) row as the scanner would write it.
inline ScannedFile fileEntry(const QString& path, qint64 size = 10, bool isDir = false)
{
    ScannedFile f;
    f.path = path;
    f.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = f.name.lastIndexOf(QLatin1Char('.'));
    f.ext = (dot > 0 && !isDir) ? f.name.mid(dot + 1) : QString();
    f.size = size;
    f.modified = 1000;
    f.isDir = isDir;
    return f;
}

// The same row with the index's row id.
inline ScannedFile withId(ScannedFile f, qint64 id)
{
    f.id = id;
    return f;
}

class AppStateTest : public ::testing::Test {
protected:
    // Services with every fake in place; `store` is left to the state object
    // unless a test opened one.
    AppServices services()
    {
        AppServices s;
        s.slack = slack;
        s.loginItem = login;
        s.onDeviceLLM = llm;
        s.captionModel = caption;
        s.sharedDownloader = [this] { return downloader; };
        s.volumeEvents = volumes;
        s.timers = timers;
        s.physicalMemory = [this] { return memory; };
        s.idleProbe = idleProbe;
        s.clock = [this] { return now; };
        s.store = store;
        s.trace = [this](const QString& step) { steps << step; };
        if (adjustServices)
            adjustServices(s);
        return s;
    }

    // Lets a test swap in services of its own (a downloader, a device watcher).
    std::function<void(AppServices&)> adjustServices;

    AppState& start()
    {
        steps.clear();
        state = std::make_unique<AppState>(services());
        return *state;
    }

    // Indexes the items, starts, and shows them as Find's results, every one
    // ticked (the selection panel's actions work on these).
    AppState& startWithTicked(const QStringList& paths)
    {
        QList<ScannedFile> rows;
        for (const QString& p : paths)
            rows << fileEntry(p, QFileInfo(p).size(), QFileInfo(p).isDir());
        addFiles(rows);
        AppState& st = start();
        st.fileActions()->revealInFiles = [](const QString&) {};
        QList<ScannedFile> shown;
        QSet<qint64> ticked;
        for (const QString& p : paths) {
            const std::optional<ScannedFile> row = st.store().fileRow(p);
            EXPECT_TRUE(row.has_value()) << p.toStdString();
            if (row) {
                shown << *row;
                ticked.insert(row->id);
            }
        }
        st.find()->setDisplayResults(shown);
        st.find()->setSelectedResultIDs(ticked);
        return st;
    }

    // Ends the state object after its name index is settled, so no background
    // work outlives the temporary home. A task that published its answer may
    // still hold the last reference to the index; it closes the database (and
    // checkpoints its log) as it ends, so the pool is let finish first.
    void stop()
    {
        if (state)
            waitUntil([this] { return state->facts()->ftsReady(); });
        state.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
    }

    void TearDown() override { stop(); }

    // Opens the index the state object will use, to fill it first.
    SQLiteStore& openStore()
    {
        if (!store)
            store = std::make_shared<SQLiteStore>();
        return *store;
    }

    void addFiles(const QList<ScannedFile>& files)
    {
        SQLiteStore& s = openStore();
        s.beginScan({}, ++scanId);
        for (const ScannedFile& f : files)
            s.write(f);
        s.finishScan(false);
    }

    void execOnStore(const QString& sql)
    {
        ASSERT_TRUE(StoreTestPeer::execOnWriteQueue(openStore(), sql)) << sql.toStdString();
    }

    QString dbText(const QString& sql)
    {
        return SqliteFile::queryText(Paths::dataFolder() + QStringLiteral("/korvane.sqlite"), sql);
    }

    Settings settings() { return Settings(); }

    // Lets the walks end and their reports reach the state object.
    void settleWalks()
    {
        state->scanner().waitForIdle();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Refresh, as the top bar's button does, to its end.
    void refreshToItsEnd()
    {
        ASSERT_TRUE(state->sources()->refreshIndexNow(false));
        settleWalks();
        timers->advance(500);
        settleWalks();
    }

    TempHome home;
    std::shared_ptr<FakeSlack> slack = std::make_shared<FakeSlack>();
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeLLM> llm = std::make_shared<FakeLLM>();
    std::shared_ptr<FakeCaption> caption = std::make_shared<FakeCaption>();
    // A caption model download that never leaves the machine: its hub is a
    // closed port on 127.0.0.1, so a start fails at once.
    std::shared_ptr<VLMDownloader> downloader = [this] {
        VLMDownloader::Options o;
        o.hub = [] { return QUrl(QStringLiteral("http://127.0.0.1:9")); };
        o.modelDir = [this] { return home.root() + QStringLiteral("/no-caption-model"); };
        o.allowPlainHttp = true;
        return std::make_shared<VLMDownloader>(o);
    }();
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeIdleProbe> idleProbe = std::make_shared<FakeIdleProbe>();
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    std::shared_ptr<SQLiteStore> store;
    quint64 memory = 16 * GiB;
    QStringList steps;
    std::unique_ptr<AppState> state;
    qint64 scanId = 0;
};
