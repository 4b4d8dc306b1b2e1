// A compression state over a temporary home: a real index store, the real
// Trash of that home, real zstd/zip/unzip from /usr/bin, a manual clock for
// the output poll and the finished card, and a recorded toast.
#pragma once

#include "Model/Drive/CompressState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Drive/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class CompressTest : public ::testing::Test {
protected:
    QString folder() const { return home.home() + QStringLiteral("/Docs"); }
    QString glacierRoot() const { return home.korvaneData() + QStringLiteral("/Glacier"); }
    QString trashed(const QString& name) const { return home.dataHome() + QStringLiteral("/Trash/files/") + name; }

    // A file that compresses well (repeated text), indexed with its size.
    ScannedFile textFile(const QString& name, int repeats = 4000)
    {
        QByteArray bytes;
        for (int i = 0; i < repeats; ++i)
            bytes += "row " + QByteArray::number(i % 17) + ",alpha,beta,gamma\n";
        return indexed(folder() + QLatin1Char('/') + name, bytes);
    }

    ScannedFile indexed(const QString& path, const QByteArray& bytes)
    {
        EXPECT_TRUE(writeFile(path, bytes));
        ScannedFile f = fileEntry(path, bytes.size());
        openStore().beginScan({}, ++scanId);
        openStore().write(f);
        openStore().finishScan(false);
        if (auto row = openStore().fileRow(path))
            f.id = row->id;
        return f;
    }

    SQLiteStore& openStore()
    {
        if (!store)
            store = std::make_shared<SQLiteStore>();
        return *store;
    }

    CompressState& make()
    {
        FeatureContext context;
        context.openStore = [this] { return store.get(); };
        context.shareStore = [this] { openStore(); return store; };
        context.settings = &settings;
        context.timers = timers.get();
        context.clock = [this] { return now; };
        context.toast = [this](const QString& m) { toasts << m; };
        context.failureToast = [this](const QString& m) {
            toasts << m;
            failures << m;
        };
        CompressState::Services s;
        s.drivePaths = [this] { return drives; };
        s.refreshLibrary = [this] { ++libraryRefreshes; };
        s.refreshResults = [this] { ++resultRefreshes; };
        s.glacierRoot = [this] { return glacierRoot(); };
        s.tools = tools;
        s.prompter = &prompter;
        s.reveal = [this](const QString& p) { revealed << p; };
        s.refreshDriveArchives = [this] { ++archiveRefreshes; };
        s.folderTrashed = [this](const QString& p) { forgotten << p; };
        s.executor = executor;
        state = std::make_unique<CompressState>(context, s);
        // The clean-up list's part: its selection empties with a run's end,
        // and it lets the rows of the files compressed away go.
        QObject::connect(state.get(), &CompressState::runEnded, [this] { cleanupSelected.clear(); });
        QObject::connect(state.get(), &CompressState::compressedAway,
                         [this](const QSet<qint64>& ids) { compressedAway += ids; });
        QObject::connect(state.get(), &CompressState::glacierRefreshed, [this] { ++glacierRefreshes; });
        return *state;
    }

    // Opens the sheet as the owners of the two selections do: they hand over
    // their files, and Find empties its selection once the sheet took it.
    void openFor(CompressState::CompressSource source)
    {
        if (source == CompressState::CompressSource::find)
            state->openCompressSheet(source, findSelected, [this] {
                findSelected.clear();
                ++selectionClears;
            });
        else
            state->openCompressSheet(source, cleanupSelected);
    }

    // Runs until the run has published its summary.
    void finish() { ASSERT_TRUE(waitUntil([&] { return state->compressFinished(); }, 60000)); }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // What zstd gives back from a copy.
    static QByteArray unzstd(const QString& path)
    {
        QProcess p;
        p.start("/usr/bin/zstd", {"-d", "-c", "-q", "--long=27", path});
        p.waitForFinished();
        return p.readAllStandardOutput();
    }

    QStringList workFolders() const
    {
        return QDir(folder()).entryList({".korvane-compress-*"}, QDir::Dirs | QDir::Hidden);
    }

    TempHome home;
    Settings settings;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    std::shared_ptr<SQLiteStore> store;
    Compressor::Toolbox tools{{"/usr/bin", "/bin"}};
    QList<ScannedFile> findSelected;
    QList<ScannedFile> cleanupSelected;
    QSet<qint64> compressedAway;
    QStringList drives;
    QStringList toasts;
    // The toasts of those that report a failure.
    QStringList failures;
    int selectionClears = 0;
    int libraryRefreshes = 0;
    int resultRefreshes = 0;
    int glacierRefreshes = 0;
    // Where the register is read; the thread pool unless a test sets it.
    std::shared_ptr<SearchExecutor> executor;
    int archiveRefreshes = 0;
    ScriptedPrompter prompter;
    QStringList revealed;
    QStringList forgotten;
    qint64 scanId = 0;
    std::unique_ptr<CompressState> state;
};
