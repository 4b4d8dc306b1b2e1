// A temporary home with real files under "~/work", their rows in a real
// index store, and the assistant's file tools over that store with the
// journal in the data folder.
#pragma once

#include "Model/Assistant/StoreActionIndex.h"
#include "Model/AssistantTools/FileAssistantTools.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

class ToolsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkpath creates the parents too, so this one call makes both "work" and "work/out".
        ASSERT_TRUE(QDir().mkpath(work() + QStringLiteral("/out")));
        tools = makeTools();
    }

    // Each call gives separate tools over the same store and the same journal path, so a test can
    // call it again to play a restart. The cast is needed because this method is const; the
    // fixture object itself is not.
    std::unique_ptr<FileAssistantTools> makeTools() const
    {
        return std::make_unique<FileAssistantTools>(storeActionIndex(const_cast<SQLiteStore&>(store)));
    }

    QString work() const { return home.home() + QStringLiteral("/work"); }
    QString at(const QString& relative) const { return work() + QLatin1Char('/') + relative; }

    // Writes the file under ~/work and gives it an index row.
    ScannedFile file(const QString& relative, const QByteArray& bytes = "data",
                     std::optional<QString> group = std::nullopt)
    {
        const QString path = at(relative);
        EXPECT_TRUE(writeFile(path, bytes));
        return indexed(path, group);
    }

    // A folder (with its row) under ~/work.
    ScannedFile folder(const QString& relative)
    {
        const QString path = at(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(IndexRows::add(store, {{.path = path, .size = 0, .isDir = true}}));
        return *store.fileRow(path);
    }

    // The size is taken from the disk, so the file has to be written before this is called. If no
    // row comes back, the failure is recorded and an empty ScannedFile returned.
    ScannedFile indexed(const QString& path, std::optional<QString> group = std::nullopt)
    {
        EXPECT_TRUE(IndexRows::add(store, {{.path = path, .size = QFileInfo(path).size(), .group = group}}));
        const auto row = store.fileRow(path);
        EXPECT_TRUE(row.has_value()) << path.toStdString();
        return row.value_or(ScannedFile{});
    }

    static QByteArray read(const QString& path)
    {
        // A file that cannot be opened reads as empty, the same as one with no bytes.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // QFileInfo::exists() follows links and is false for one whose target is gone; the second test
    // makes such a link count as present.
    static bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

    // The names in the home Trash.
    QStringList trashed() const
    {
        return QDir(home.dataHome() + QStringLiteral("/Trash/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QJsonArray journal() const
    {
        // With no journal, or one that is not a JSON array, this is an empty array.
        return QJsonDocument::fromJson(read(FileAssistantTools::defaultJournalPath())).array();
    }

    // Executes the plan and hands back its receipt. ASSERT macros need a void function, so a
    // refused plan or a failed execution is recorded with EXPECT and an empty receipt returned;
    // the calling test carries on.
    AssistantOperationReceipt run(const ToolResult<AssistantActionPlan>& plan,
                                  const std::optional<QString>& password = std::nullopt)
    {
        EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().description().toStdString());
        if (!plan.ok())
            return {};
        const auto receipt = tools->execute(plan->id, password);
        EXPECT_TRUE(receipt.ok()) << (receipt.ok() ? "" : receipt.error().description().toStdString());
        return receipt.ok() ? receipt.value() : AssistantOperationReceipt{};
    }

    // The order of these members matters: they are destroyed from the bottom up, so the tools go
    // before the store they work over, and the store before the home that holds its files.
    TempHome home;
    SQLiteStore store;
    std::unique_ptr<FileAssistantTools> tools;
};
