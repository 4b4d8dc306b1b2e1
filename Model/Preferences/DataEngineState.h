// The studio's data engine: the private Python environment (set up, checked,
// removed, with a live log) and the optional Mapbox token, which lives in the
// keyring like the cloud key.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Preferences/PythonRuntime.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class SecretStore;

class DataEngineState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The data engine settings belong to AppState")

public:
    struct Services {
        std::shared_ptr<SecretStore> secrets;
        PythonRuntime::Options python;
        // Runs a set-up off the main thread; empty means the thread pool.
        std::function<void(std::function<void()>)> runInBackground;
    };

    DataEngineState(FeatureContext context, Services services, QObject* parent = nullptr);

    static inline const QString tokenService = QStringLiteral("app.vesperinkorvane.Korvane.mapbox");
    static inline const QString tokenAccount = QStringLiteral("mapboxToken");
    // The log box shows this many of the newest lines.
    static constexpr int shownLines = 40;

    // The environment's ready marker existed when last read.
    KORVANE_PROPERTY(bool, ready, setReady, false)
    KORVANE_PROPERTY(bool, installing, setInstalling, false)
    // Every line of the current or last set-up, oldest first.
    KORVANE_PROPERTY(QStringList, log, setLog)
    // The last failed set-up's message; empty when none.
    KORVANE_PROPERTY(QString, setupError, setSetupError)
    // A python3 was found when last looked for.
    KORVANE_PROPERTY(bool, hasPython, setHasPython, false)
    // A Mapbox token is in the keyring.
    KORVANE_PROPERTY(bool, tokenSaved, setTokenSaved, false)
    Q_PROPERTY(QStringList logTail READ logTail NOTIFY logChanged)

public:
    PythonRuntime& runtime() { return m_runtime; }
    QStringList logTail() const { return log().mid(std::max<qsizetype>(0, log().size() - shownLines)); }

    // Reads the marker, looks for python3 and for a stored token again.
    Q_INVOKABLE void reload();
    // Starts a set-up (at most one at a time).
    Q_INVOKABLE void setUp();
    // Deletes the environment; the log goes, an earlier error stays.
    Q_INVOKABLE void remove();
    // Stores the trimmed token in the keyring; an empty one removes it.
    Q_INVOKABLE bool saveToken(const QString& draft);

private:
    FeatureContext m_context;
    Services m_services;
    PythonRuntime m_runtime;
};
