// A studio state over a temporary home: the real project and brand-kit
// folders, the real settings file and Trash, a scripted open panel, a small
// table of indexed files, recorded toasts and media hand-offs, and engines
// whose availability a test sets.
#pragma once

#include "Model/Studio/StudioProjectStore.h"
#include "Model/Studio/StudioState.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Settings.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <memory>

class StudioStateTest : public ::testing::Test {
protected:
    using ChatEngine = StudioState::ChatEngine;

    TempHome home;
    Settings settings{home.configHome() + QStringLiteral("/Korvane/settings.json")};
    ScriptedPrompter prompter;
    QStringList toasts;
    QList<QUrl> media;
    QMap<QString, ScannedFile> index; // the index's rows by path
    QList<ChatEngine> usable{ChatEngine::cloud};
    std::function<bool(const QString&)> trash; // unset: the real Trash
    // The engines a turn writes with; unset: none set up.
    StudioEngineRunner::Engines engines;
    std::unique_ptr<StudioState> st = make();

    std::unique_ptr<StudioState> make() { return make(services()); }

    // The studio over these services, with the fixture's settings and toasts.
    std::unique_ptr<StudioState> make(StudioState::Services s)
    {
        FeatureContext context;
        context.settings = &settings;
        context.toast = [this](const QString& message) { toasts << message; };
        return std::make_unique<StudioState>(std::move(context), std::move(s));
    }

    // What every studio of these tests reaches; fixtures change what they need.
    StudioState::Services services()
    {
        StudioState::Services s;
        s.prompter = &prompter;
        s.engineAvailable = [this](ChatEngine engine) { return usable.contains(engine); };
        s.usableEngines = [this] { return usable; };
        s.fileRow = [this](const QString& path) -> std::optional<ScannedFile> {
            if (!index.contains(path))
                return std::nullopt;
            return index.value(path);
        };
        s.addMedia = [this](const QList<QUrl>& urls) { media << urls; };
        s.moveToTrash = [this](const QString& folder) {
            return trash ? trash(folder) : Trash::moveItem(folder);
        };
        s.engines.onDeviceModel = engines.onDeviceModel;
        s.engines.agentLimits = engines.agentLimits;
        s.engines.cloudConfig = [this] {
            return engines.cloudConfig ? engines.cloudConfig() : std::optional<CloudLLM::Config>();
        };
        return s;
    }

    static ScannedFile file(const QString& path, qint64 id = 1)
    {
        ScannedFile f;
        f.id = id;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        return f;
    }

    // Pushes versions "<p>1</p>" … "<p>n</p>" with the notes "note 1" … .
    void pushVersions(int n)
    {
        for (int i = 1; i <= n; ++i)
            st->pushVersion(QStringLiteral("<p>%1</p>").arg(i), QStringLiteral("note %1").arg(i));
    }

    QString projectsRoot() const { return StudioProjectStore::root(); }
    QString openFolder() const { return projectsRoot() + QLatin1Char('/') + st->projectID().value_or(QString()); }
    QJsonObject manifest() const
    {
        QFile f(openFolder() + QStringLiteral("/manifest.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QStringList versionFileNames() const
    {
        QStringList names;
        for (const QString& path : StudioProjectStore::versionFiles(openFolder()))
            names << QFileInfo(path).fileName();
        return names;
    }
    static QString read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A brand kit imported from a one-line stylesheet named `name`.css.
    BrandKit kit(const QString& name, const QByteArray& css = "a { color: #123456 }")
    {
        const QString path = home.root() + QStringLiteral("/in/") + name + QStringLiteral(".css");
        EXPECT_TRUE(writeFile(path, css));
        const std::optional<BrandKit> made = BrandKitStore::importKit(path, BrandKitStore::defaultRoot());
        EXPECT_TRUE(made.has_value());
        return made.value_or(BrandKit());
    }

    QString trashed(const QString& name) const { return home.dataHome() + QStringLiteral("/Trash/files/") + name; }
};

