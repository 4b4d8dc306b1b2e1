// A studio tool set over a real index in a temporary home: the chosen source
// folder is ~/Documents, the project's media folder lies under the home's
// root, and saved projects and brand kits have folders of their own.
#pragma once

#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/MapRenderer.h"
#include "Model/Studio/StudioTools.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const ToolAnswer& a, std::ostream* os)
{
    *os << "{result: \"" << a.result.toStdString() << "\", activity: \"" << a.activity.toStdString() << "\"}";
}

class StudioToolsFixture : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    QStringList roots;
    StudioTools::Services services;
    std::unique_ptr<StudioTools> tools;
    // Maps are drawn offline (no basemap host) with short waits.
    std::unique_ptr<MapRenderer> maps;

    void SetUp() override
    {
        MapRenderer::Options offline;
        offline.allowedHosts = {};
        offline.readyInterval = std::chrono::milliseconds(100);
        offline.readyChecks = 150;
        offline.settle = std::chrono::milliseconds(100);
        maps = std::make_unique<MapRenderer>(offline);
        services.mapRenderer = maps.get();
        roots = {docs()};
        services.reader.roots = [this] { return roots; };
        // No sentence vectors: retrieval goes by words, the same every run.
        services.reader.embed = [](const QString&) -> std::optional<Retrieval::Vector> { return std::nullopt; };
        services.reader.extractText = [](const QString& path, const QString&) -> std::optional<QString> {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return std::nullopt;
            return QString::fromUtf8(f.readAll());
        };
        services.projectsFolder = home.root() + "/projects";
        services.brandKitsFolder = home.root() + "/kits";
        QDir().mkpath(services.projectsFolder);
        QDir().mkpath(services.brandKitsFolder);
        makeTools();
    }
    void TearDown() override { StudioTools::setOfferForTests(std::nullopt); }

    void makeTools() { tools = std::make_unique<StudioTools>(store, services); }

    QString docs() const { return home.home() + "/Documents"; }
    QString media() const { return home.root() + "/project/media"; }

    // A file on disk (not indexed) as a source of the document.
    ScannedFile file(const QString& path, const QByteArray& bytes = {})
    {
        EXPECT_TRUE(writeFile(path, bytes)) << path.toStdString();
        ScannedFile f;
        f.id = -1;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        f.size = bytes.size();
        return f;
    }
    // The same, indexed; its index row.
    ScannedFile indexed(const QString& path, const QByteArray& bytes)
    {
        ScannedFile f = file(path, bytes);
        f.id = 0;
        store.indexSingle(f);
        const std::optional<ScannedFile> row = store.fileRow(path);
        EXPECT_TRUE(row.has_value()) << path.toStdString();
        return row.value_or(f);
    }

    void setContext(std::vector<ScannedFile> sources, bool withMedia = true, QStringList brand = {},
                    QString foreground = {})
    {
        StudioTools::Context c;
        c.sources = std::move(sources);
        if (withMedia) {
            QDir().mkpath(media());
            c.mediaDir = media();
        }
        c.brandColors = std::move(brand);
        c.foreground = std::move(foreground);
        tools->setContext(c);
    }

    ToolAnswer run(const QString& name, const QJsonObject& args = {}) { return tools->run(name, args); }
};
