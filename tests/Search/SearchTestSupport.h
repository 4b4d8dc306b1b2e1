// Helpers shared by the search tests: files on disk, result names, and an
// executor that holds background work until the test runs it.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Search/SearchExecutor.h"
#include "tests/support/Names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

inline void writeTestFile(const QString& path, int bytes = 1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Runs each job at once, on the calling thread.
struct InlineExecutor : SearchExecutor {
    void run(std::function<void()> work) override { work(); }
};

class ManualExecutor : public SearchExecutor {
public:
    void run(std::function<void()> work) override { jobs.push_back(std::move(work)); }
    // Runs job `i` (in queue order) and delivers its result to the main thread.
    void finish(size_t i)
    {
        jobs.at(i)();
        QCoreApplication::processEvents();
    }
    // Runs every job not yet run, and those they queue, in order.
    void drain()
    {
        while (next < jobs.size())
            finish(next++);
    }
    std::vector<std::function<void()>> jobs;
    size_t next = 0;
};
