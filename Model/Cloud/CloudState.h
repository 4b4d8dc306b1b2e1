// Cloud drives (`AppState.cloud`): whether rclone and FUSE are here, the
// configured connections and which are mounted, the add-connection form,
// mounting (one `rclone mount` child per mounted connection, owned here),
// ejecting, removing, and mounting the remembered connections at start.
//
// Main thread only. Every child process other than the mount children runs
// on the thread pool with a time-out and publishes back here; the mount
// children are started and stopped from the main thread without waiting on
// it. One user-started mount or eject at a time (`busy`), one creation at a
// time (`adding`).
#pragma once

#include "Model/Cloud/CloudListModels.h"
#include "Model/Cloud/CloudMount.h"
#include "Model/Collections/Prompter.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/SourceRoots.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CloudState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cloud drives state belongs to AppState")

public:
    struct Services {
        // Confirmations (removing a mounted connection, forcing an eject).
        Prompter* prompter = nullptr;
        // Shows a folder in the file manager.
        std::function<void(const QString& path)> reveal;
        // The index sources; the default of the test seams `roots` and
        // `setRoots`.
        SourceRoots* sources = nullptr;
        std::function<QList<SuggestedRoot>()> roots;
        std::function<void(const QList<SuggestedRoot>&)> setRoots;
        // How long a new mount may take to appear, and how long an eject
        // waits for rclone to finish pending uploads.
        int mountTimeoutMs = 20'000;
        int unmountTimeoutMs = 30'000;
    };

    // The remembered mounts (settings file).
    static constexpr char cloudMountsKey[] = "korvane.cloudMounts";

    CloudState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~CloudState() override;

    KORVANE_PROPERTY(bool, rcloneReady, setRcloneReady, false)
    KORVANE_PROPERTY(bool, fuseReady, setFuseReady, false)
    KORVANE_PUBLISHED_(QList<CloudMount::Remote>, cloudRemotes, setCloudRemotes)
    // Names of the connections taken as mounted.
    KORVANE_PROPERTY(QStringList, cloudMounted, setCloudMounted)
public:
    // The folders in which the mounted drives live ("~/Korvane Drives/<name>").
    QStringList cloudMountPaths() const;
    // The connection being mounted or ejected at the user's request; empty when idle.
    KORVANE_PROPERTY(QString, cloudBusy, setCloudBusy)
    // The add-connection form: open while a provider type is set.
    KORVANE_PROPERTY(QString, cloudAddProviderType, setCloudAddProviderType)
    KORVANE_PROPERTY(QString, cloudAddName, setCloudAddName)
    KORVANE_PROPERTY(QVariantMap, cloudAddFields, setCloudAddFields)
    KORVANE_PROPERTY(bool, cloudAdding, setCloudAdding, false)
    KORVANE_PROPERTY(QString, cloudAddError, setCloudAddError) // empty: none
    // rclone set-up: running, and its lines oldest first.
    KORVANE_PROPERTY(bool, depInstalling, setDepInstalling, false)
    KORVANE_PROPERTY(QStringList, depLog, setDepLog)
    // Rows: name, type, providerName, symbol, mounted, busy.
    Q_PROPERTY(CloudRemoteRows* remotes READ remoteRows CONSTANT)
    // Rows: type, name, symbol, oauth, subtitle.
    Q_PROPERTY(CloudProviderRows* providers READ providerRows CONSTANT)
    // The open form's provider: type, name, symbol, oauth, fields (list of
    // maps: key, label, secret, placeholder); empty while closed.
    Q_PROPERTY(QVariantMap cloudAddProvider READ cloudAddProvider NOTIFY cloudAddProviderTypeChanged)

public:
    CloudRemoteRows* remoteRows() const { return m_remoteRows; }
    CloudProviderRows* providerRows() const { return m_providerRows; }
    QVariantMap cloudAddProvider() const;

    Q_INVOKABLE void refreshCloud();
    Q_INVOKABLE void prepareRclone();
    Q_INVOKABLE void startAddConnection(const QString& providerType);
    Q_INVOKABLE void cancelAddConnection();
    Q_INVOKABLE void setCloudAddField(const QString& key, const QString& value);
    Q_INVOKABLE void submitAddConnection();
    Q_INVOKABLE void mountRemote(const QString& name);
    Q_INVOKABLE void revealMount(const QString& name);
    Q_INVOKABLE void unmountRemote(const QString& name);
    Q_INVOKABLE void removeCloudRemote(const QString& name);
    // Once per launch: mounts the remembered connections quietly.
    Q_INVOKABLE void automountSaved();
    // Unmounts every connection this run mounted and stops their children
    // (the restart); `done` on the main thread.
    void unmountAll(std::function<void()> done);
    // Takes a running mount child as this run's own (as if mounted here).
    void adoptMount(const QString& name, QProcess* proc);

    // The remembered mounts, as stored; a name joins them when its drive
    // mounts and leaves them when it is ejected. Stored as a set.
    QStringList rememberedMounts() const;
    void rememberMount(const QString& name);
    void forgetMount(const QString& name);
    // The connections with a running mount child of this run.
    QStringList mountChildren() const { return m_mountProcs.keys(); }

Q_SIGNALS:
    // A refresh has published its results.
    void refreshed();
    // The quiet mounts at start have all ended (mounted or not).
    void automountFinished();

private:
    void rowsChanged();
    static QString trimmedName(const QString& name);
    void deleteConnection(const QString& name);
    // The mount procedure; `finished` (optional) gets whether it mounted.
    void beginMount(const QString& name, bool announce, std::function<void(bool mounted)> finished);
    void startMountChild(const QString& name, const QString& rclone, const QStringList& args, bool announce,
                         std::function<void(bool)> finished);
    void watchChild(const QString& name, QProcess* proc);
    void mounted(const QString& name, bool announce);
    void mountFailed(const QString& name, QPointer<QProcess> child, bool announce, std::function<void(bool)> finished);
    // Lets a child end by itself for `graceMs`, then terminates it (and kills
    // it if it still runs); `done` once it has ended.
    void stopChild(QPointer<QProcess> proc, int graceMs, std::function<void()> done);
    void surfaceMountedDrive(const QString& name);
    void dropSourceEntry(const QString& name);
    // Ejects gracefully (waiting for uploads); when the drive is in use, asks
    // whether to force it. `done` gets whether it was ejected.
    void eject(const QString& name, bool force, std::function<void(bool ejected)> done);
    void ejectDone(const QString& name, std::optional<CloudMount::UnmountResult> result,
                   std::function<void(bool)> done);

    FeatureContext m_context;
    Services m_services;
    CloudRemoteRows* m_remoteRows = nullptr;
    CloudProviderRows* m_providerRows = nullptr;
    // The `rclone mount` children this run started, by connection name.
    QMap<QString, QPointer<QProcess>> m_mountProcs;
    // False once this object is going: background waits give up.
    std::shared_ptr<std::atomic_bool> m_alive = std::make_shared<std::atomic_bool>(true);
    // Ends a browser sign-in that is waiting.
    std::shared_ptr<std::atomic_bool> m_signIn;
    // Counts form openings and closings, so a creation that ends after its
    // form was closed leaves the new form alone.
    int m_addGeneration = 0;
};
