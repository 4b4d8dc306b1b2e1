// The settings screen's own logic: its panels with state of their own
// (on-device model, cloud AI, data engine) and the "Stay local" line, which says truthfully
// whether anything that sends data out is set up.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Preferences/CloudAIState.h"
#include "Model/Preferences/DataEngineState.h"
#include "Model/Preferences/LocalModelState.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class SettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings state belongs to AppState")

public:
    struct Services {
        CloudAIState::Services cloudAI;
        DataEngineState::Services dataEngine;
        LocalModelState::Services localModel;
        // What else sends data out (Slack sync, cloud drives, agent tools),
        // each named as the user knows it.
        std::function<QStringList()> otherOutsideServices;
        // This machine's memory in bytes.
        std::function<quint64()> physicalMemory;
    };

    SettingsState(FeatureContext context, Services services, QObject* parent = nullptr);

    Q_PROPERTY(CloudAIState* cloudAI READ cloudAI CONSTANT)
    Q_PROPERTY(DataEngineState* dataEngine READ dataEngine CONSTANT)
    Q_PROPERTY(LocalModelState* localModel READ localModel CONSTANT)
    CloudAIState* cloudAI() const { return m_cloudAI; }
    DataEngineState* dataEngine() const { return m_dataEngine; }
    LocalModelState* localModel() const { return m_localModel; }

    // What is set up that sends data out of this computer; empty when nothing.
    KORVANE_PROPERTY(QStringList, sendsDataOut, setSendsDataOut)
    Q_PROPERTY(bool stayLocal READ stayLocal NOTIFY sendsDataOutChanged)
    Q_PROPERTY(QString stayLocalCaption READ stayLocalCaption NOTIFY sendsDataOutChanged)

public:
    bool stayLocal() const { return sendsDataOut().isEmpty(); }
    QString stayLocalCaption() const;

    // Reads every panel's stored state again (the screen calls it when shown).
    Q_INVOKABLE void reload();
    // Recomputes `sendsDataOut`.
    Q_INVOKABLE void refreshStayLocal();
    // The "Stay local" switch changes nothing itself; it says what it means.
    Q_INVOKABLE void explainStayLocal();
    // This machine's memory in whole GiB (automatic photo descriptions need 16).
    Q_INVOKABLE int physicalMemoryGiB() const;

private:
    FeatureContext m_context;
    Services m_services;
    CloudAIState* m_cloudAI;
    DataEngineState* m_dataEngine;
    LocalModelState* m_localModel;
};
