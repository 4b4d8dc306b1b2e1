// A studio state whose media hand-offs reach its own media step (the base
// fixture records them instead), with a clipboard and an on-device model a
// test scripts, and helpers for source files on disk.
#pragma once

#include "Model/Studio/StudioMediaOrigins.h"
#include "Model/Studio/StudioSources.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/Studio/PdfFixtures.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include <QMimeData>

class StudioSourcesTest : public StudioStateTest {
protected:
    std::shared_ptr<ScriptedLocalModel> model = std::make_shared<ScriptedLocalModel>();
    QMimeData clipboard;

    StudioSourcesTest() { st = makeWithMedia(); }

    std::unique_ptr<StudioState> makeWithMedia()
    {
        StudioState::Services s = services();
        s.addMedia = {};
        s.moveToTrash = {};
        s.engines.onDeviceModel = model;
        s.clipboard = [this] { return &clipboard; };
        return make(std::move(s));
    }

    // A file of `bytes` at `rel` under the test's own folder.
    QString put(const QString& rel, const QByteArray& bytes = "x")
    {
        const QString path = home.root() + QStringLiteral("/files/") + rel;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // A PDF whose pages show these pictures.
    QString pdf(const QString& rel, const QList<QByteArray>& pictures)
    {
        const QString path = home.root() + QStringLiteral("/files/") + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(PdfFixtures::jpegPagesPdf(path, pictures));
        return path;
    }
    QStringList mediaFiles() const
    {
        return QDir(openFolder() + QStringLiteral("/media")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList sourcePaths() const
    {
        QStringList out;
        for (const ScannedFile& f : st->sourceFiles())
            out << f.path;
        return out;
    }

    // Runs ingestion the way a turn does and waits for its end, keeping
    // every progress line it showed.
    QStringList ingest(const QString& request = QStringLiteral("a brochure"))
    {
        QStringList progress;
        const QMetaObject::Connection c = QObject::connect(st.get(), &StudioState::progressChanged, st.get(),
                                                          [&] { progress << st->progress(); });
        bool finished = false;
        st->ingestSources(request, [&] { finished = true; });
        EXPECT_TRUE(waitUntil([&] { return finished; }, 30000));
        QObject::disconnect(c);
        return progress;
    }
};
