// A clean-up state over a temporary home (its own Trash under
// $XDG_DATA_HOME) and a real temporary index, with a scripted prompter and
// the toasts kept. Background work runs on the thread pool unless a test
// hands in the manual executor.
#pragma once

#include "Model/Cleanup/CleanupState.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Collections/ScriptedPrompter.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>

// Queues work until the test runs it.
class ManualExecutor : public SearchExecutor {
public:
    void run(std::function<void()> work) override { jobs.push_back(std::move(work)); }
    void runAll()
    {
        while (next < jobs.size())
            jobs[next++]();
        QCoreApplication::processEvents();
    }
    std::vector<std::function<void()>> jobs;
    size_t next = 0;
};

class CleanupFixture : public ::testing::Test {
protected:
    PinnedLocale locale;
    TempHome home;
    SQLiteStore store;
    ScriptedPrompter prompter;
    QStringList toasts;
    QStringList screens;
    LibraryFacts facts; // the sources' figures the folder tree reads
    CleanupState::Services services;
    std::unique_ptr<CleanupState> state;

    // Work the state left running on the thread pool reads the index and the
    // home: it ends before they go.
    ~CleanupFixture() override
    {
        state.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    CleanupState& make()
    {
        FeatureContext context;
        context.openStore = [this] { return &store; };
        context.toast = [this](const QString& m) { toasts << m; };
        context.goScreen = [this](const QString& s) { screens << s; };
        services.prompter = &prompter;
        services.facts = &facts;
        if (!services.mounts)
            services.mounts = [] { return QList<MountTable::Mount>(); };
        state = std::make_unique<CleanupState>(context, services);
        return *state;
    }

    QString files() const { return home.home() + QStringLiteral("/files"); }
    QString trash() const { return home.dataHome() + QStringLiteral("/Trash"); }

    // Sets the file's modification time (seconds since 1970).
    static void setModified(const QString& path, qint64 seconds)
    {
        struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
        ::utimes(QFile::encodeName(path).constData(), times);
    }

    // An index row for `path` (no file needed).
    ScannedFile row(const QString& path, qint64 size, double modified = 1700000000, const QString& group = "documents",
                    double accessed = 0)
    {
        ScannedFile f;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        f.group = group;
        f.size = size;
        f.modified = modified;
        f.accessed = accessed;
        store.indexSingle(f);
        return store.fileRow(path).value_or(f);
    }

    // A real file under files() with its index row.
    ScannedFile file(const QString& name, const QByteArray& bytes, qint64 modified = 1700000000)
    {
        const QString path = files() + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, bytes)) << path.toStdString();
        setModified(path, modified);
        return row(path, bytes.size(), double(modified));
    }

    bool indexed(const QString& path) { return store.fileRow(path).has_value(); }

    // Waits for the state's background work to publish.
    template <class Pred>
    static bool settle(Pred pred)
    {
        return waitUntil(pred, 10000);
    }
};
