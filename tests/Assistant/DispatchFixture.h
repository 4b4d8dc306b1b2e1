// A small index and a conversation for dispatching turn plans: documents in
// two sub-folders, a probable duplicate elsewhere, photos with places, files
// of different ages, the user's sources (one of them not selected), and
// neighbours that only record what they were asked.
#pragma once

#include "Model/Assistant/PlanDispatcher.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Assistant/FileNames.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/TempHome.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

class DispatchFixture : public ::testing::Test {
protected:
    // 15 March 2025 10:00 in the pinned zone; a year before is 15 March 2024 10:00.
    static qint64 at(int y, int m, int d, int h = 10)
    {
        return QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch();
    }

    void SetUp() override
    {
        const qint64 recent = at(2025, 3, 3);
        std::vector<IndexRows::Row> rows = {
            {.path = "/h/docs", .size = 0, .isDir = true},
            {.path = "/h/docs/old", .size = 0, .isDir = true},
            {.path = "/h/docs/work", .size = 0, .isDir = true},
            {.path = "/h/docs/report.pdf", .size = 1'500'000, .modified = recent, .group = "PDF"},
            {.path = "/h/docs/tax.pdf", .size = 200'000, .modified = recent - 100, .group = "PDF"},
            {.path = "/h/docs/notes.md", .size = 2'500, .modified = recent - 200, .group = "Documents"},
            {.path = "/h/docs/old/letter.txt", .size = 120, .modified = at(2023, 1, 1), .group = "Documents"},
            {.path = "/h/docs/work/plan.docx", .size = 50'000, .modified = recent - 300, .group = "Documents"},
            {.path = "/h/docs/work/plan2.docx", .size = 47'380, .modified = recent - 400, .group = "Documents"},
            // Same size and name (ignoring case) as /h/docs/tax.pdf.
            {.path = "/h/other/TAX.pdf", .size = 200'000, .modified = recent - 500, .group = "PDF"},
            {.path = "/h/photos/paris1.jpg", .size = 3'000, .modified = recent - 600, .group = "Images"},
            {.path = "/h/photos/beach.jpg", .size = 4'000, .modified = recent - 700, .group = "Images"},
            {.path = "/h/empty", .size = 0, .isDir = true},
        };
        ASSERT_TRUE(IndexRows::add(store, rows));
        ASSERT_TRUE(IndexRows::exec(store, "INSERT INTO image_meta(path,place) VALUES"
                                           "('/h/photos/paris1.jpg','Paris, France'),"
                                           "('/h/photos/beach.jpg','Buenos Aires')"));

        world.store = &store;
        world.now = QDateTime(QDate(2025, 3, 15), QTime(10, 0));
        world.roots = {root("Docs", "/h/docs", true),     root("Music", "/h/music", false),
                       root("Photos", "/h/photos", true), root("Work", "/h/docs/work", true),
                       root("Other", "/h/other", true),   root("Empty", "/h/empty", true)};
        world.setToolScope = [this](const QList<ScannedFile>& files) { toolScope = files; };

        // A source name of a selected root, or a path as it is.
        owners.resolveSource = [this](const std::optional<QString>& name,
                                      const QString& request) -> std::optional<QString> {
            resolveCalls << QStringLiteral("%1|%2").arg(name.value_or(QStringLiteral("<none>")), request);
            if (!name)
                return std::nullopt;
            for (const SuggestedRoot& r : world.roots)
                if (r.selected && r.name == *name)
                    return r.path;
            if (name->startsWith(QLatin1Char('/')))
                return name;
            return std::nullopt;
        };
        owners.refine = [this](const QString& request) {
            calls << QStringLiteral("refine|") + request;
            if (!refines)
                return false;
            chat.reply(QStringLiteral("Refined."), {}, {QStringLiteral("refinement's own line")});
            return true;
        };
        owners.summarizeSelection = [this] { calls << QStringLiteral("summarize|thinking=%1").arg(chat.thinking); };
        owners.compareSelection = [this] { calls << QStringLiteral("compare|thinking=%1").arg(chat.thinking); };
        owners.prepareAction = [this](AssistantActionKind kind, const QString&) {
            calls << QStringLiteral("prepare|%1|thinking=%2").arg(rawValue(kind)).arg(chat.thinking);
        };
        chat.thinking = true;
    }

    static SuggestedRoot root(const char* name, const char* path, bool selected)
    {
        SuggestedRoot r;
        r.name = QString::fromUtf8(name);
        r.path = QString::fromUtf8(path);
        r.selected = selected;
        return r;
    }

    static AssistantTurnPlan plan(AssistantIntent intent, std::optional<QString> source = std::nullopt)
    {
        AssistantTurnPlan p;
        p.intent = intent;
        p.confidence = 1.0;
        p.rationale = QStringLiteral("Because.");
        p.source = std::move(source);
        return p;
    }

    bool dispatch(const AssistantTurnPlan& p, const QString& request)
    {
        chat.thinking = true;
        return dispatchAssistantPlan(chat, world, p, request, owners);
    }

    static QStringList interpretationOf(const AssistantTurnPlan& p)
    {
        return {QStringLiteral("Interpreted as: ") + p.rationale, QStringLiteral("Planned tool: ") + p.toolSummary()};
    }

    QList<ScannedFile> filesNamed(const QStringList& names)
    {
        QList<ScannedFile> out;
        for (const ScannedFile& f : store.assistantSearch({}, 100))
            if (names.contains(f.name))
                out << f;
        return out;
    }

    QString lastReply() const { return chat.messages.isEmpty() ? QString() : chat.messages.last().text; }

    PinnedLocale locale;
    PinnedTimeZone zone{"UTC"};
    TempHome home;
    SQLiteStore store;
    AssistantWorld world;
    AssistantChat chat;
    DispatchOwners owners;
    QList<ScannedFile> toolScope;
    QStringList resolveCalls;
    QStringList calls;
    bool refines = true;
};
