// Which GGUF chat model the on-device engine loads: the file chosen in
// Settings, else the first *.gguf by name in the models folder. The panel
// shows the file in use and, when the engine cannot run, the plain reason;
// choosing a file stores it only when it is a readable .gguf file whose
// header is one llama.cpp reads, so a bad pick never replaces a working
// choice. A stored choice is not checked again here: the engine's
// availability says when it has gone bad.
#pragma once

#include "Model/Engines/LocalModel.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class LocalModelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The on-device model settings belong to AppState")

public:
    struct Services {
        // The engine's availability, asked afresh. Unset: no model.
        std::function<LocalModel::Availability()> availability;
        // Told after the chosen file changed (the engine lets go of the model
        // it has loaded, so its next reply loads the new one).
        std::function<void()> modelChanged;
        // Unset: <data folder>/models.
        QString modelsFolder;
        // Shows a folder in the file manager. Unset: the desktop's opener.
        std::function<void(const QString& folder)> openFolder;
    };

    LocalModelState(FeatureContext context, Services services, QObject* parent = nullptr);

    // The file the engine loads (or would): empty when there is none.
    KORVANE_PROPERTY(QString, modelPath, setModelPath)
    // The file's name and size ("name.gguf · 1.2 GB"); empty without a file.
    KORVANE_PROPERTY(QString, modelName, setModelName)
    KORVANE_PROPERTY(QString, sizeText, setSizeText)
    // A file was chosen in Settings (rather than found in the models folder).
    KORVANE_PROPERTY(bool, chosen, setChosen, false)
    // Why the engine cannot run; empty when it is ready.
    KORVANE_PROPERTY(QString, availabilityText, setAvailabilityText)
    // Why the last choice was refused; empty after one that worked.
    KORVANE_PROPERTY(QString, error, setError)
    Q_PROPERTY(QString modelsFolder READ modelsFolder CONSTANT)
    // The same folder as a URL, where the file dialog starts.
    Q_PROPERTY(QUrl modelsFolderUrl READ modelsFolderUrl CONSTANT)

public:
    QString modelsFolder() const { return m_folder; }
    QUrl modelsFolderUrl() const { return QUrl::fromLocalFile(m_folder); }

    // Re-reads the setting, the models folder and the engine's availability.
    Q_INVOKABLE void reload();
    // Stores `file` (a file URL or a path) as the model to load. False, with
    // `error`, when it is not an existing, readable regular .gguf file that
    // starts with a GGUF header of a version llama.cpp loads (only the header
    // is read); the stored choice then stays as it was.
    Q_INVOKABLE bool choose(const QVariant& file);
    // Forgets the chosen file: the models folder's first model is used.
    Q_INVOKABLE void useModelsFolder();
    // Creates the models folder when missing and shows it.
    Q_INVOKABLE void openModelsFolder();

    // Why `path` cannot be a model file; empty when it can.
    static QString refusal(const QString& path);

private:
    void changed();

    FeatureContext m_context;
    Services m_services;
    QString m_folder;
};
