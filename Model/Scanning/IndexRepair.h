// An index database that can't be read: Home says so and offers a rebuild,
// which restarts with a new, empty index, keeps the damaged file aside and
// walks the sources again. Damage met while the application runs (SQLite
// reports it) is checked for in the open index and said the same way.
//
// AppState owns one and shows it to QML as `AppState.indexRepair`; its start-up
// sets the damaged file aside before the store opens. Main thread only.
#pragma once

#include "Model/Models/FeatureContext.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QElapsedTimer>

#include <functional>
#include <memory>

class LibraryFacts;
class SQLiteStore;

class IndexRepair : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The index repair belongs to AppState")

public:
    struct Services {
        // Quits and starts the application again.
        std::function<void()> restartApp;
    };

    // `facts` says whether the open index is damaged.
    IndexRepair(FeatureContext context, const LibraryFacts* facts, Services services, QObject* parent = nullptr);
    ~IndexRepair() override;

    // The setting that asks the next start to set the damaged index aside.
    inline static const QString rebuildIndexKey = QStringLiteral("korvane.rebuildIndexAtStart");

    // Restarts with a new, empty index; the damaged file is kept aside
    // ("korvane.sqlite.damaged-<date>") and the sources are walked again.
    // Nothing happens while the index is healthy.
    Q_INVOKABLE void rebuildIndex();

    // At start, before the store opens: sets a damaged index aside when the
    // last run asked for it; the words of what was done, or empty.
    QString setDamagedIndexAside();

    // From now on, whenever SQLite reports damage in a file, the open index
    // is checked (off the main thread; once at a time, and not again within
    // kQuietAfterSoundCheck of a check that found it sound, as a damaged file
    // of something else may report often); `damaged` is called when it is
    // found damaged.
    void watch(std::shared_ptr<SQLiteStore> store, std::function<void()> damaged);
    static constexpr qint64 kQuietAfterSoundCheckMs = 10 * 60 * 1000;

private:
    void damageReported();
    void checked(bool sound);

    FeatureContext m_context;
    const LibraryFacts* m_facts;
    Services m_services;
    std::weak_ptr<SQLiteStore> m_store;
    std::function<void()> m_damaged;
    int m_listener = 0;
    bool m_checking = false;
    bool m_reportedWhileChecking = false;
    QElapsedTimer m_lastSoundCheck;
};
