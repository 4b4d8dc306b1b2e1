// The cameras and phones plugged into this computer, and importing their
// photos and videos into a folder. The state object owns one from start-up
// on; the Sources screen lists its devices, and the import sheet and pill show
// the import fields.
//
// Devices are found by asking the backend once at start and whenever a USB
// device arrives or leaves (libgphoto2 has no plug events, and each question
// reloads its port modules); where hot-plug events cannot be had, once a
// minute. An import runs on a worker thread, one at a time; every
// change of a published field reaches the main thread as a queued call, in
// order. File names come from the device and are untrusted: a name that is
// not a plain file name is not written anywhere and counts as failed.
#pragma once

#include "Platform/TimerSource.h"
#include "Platform/Devices/CameraBackend.h"
#include "Platform/Devices/Hotplug.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct ConnectedDevice {
    QString id;
    QString name; // "iPhone" when the device has none
    Devices::DeviceInfo device;
};

class DeviceWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device watcher belongs to AppState")
    Q_PROPERTY(bool importing READ importing NOTIFY importChanged)
    Q_PROPERTY(QString importDeviceName READ importDeviceName NOTIFY importChanged)
    Q_PROPERTY(int importDone READ importDone NOTIFY importChanged)
    Q_PROPERTY(int importTotal READ importTotal NOTIFY importChanged)
    Q_PROPERTY(QString importStatus READ importStatusText NOTIFY importChanged)
    Q_PROPERTY(bool importMinimized READ importMinimized WRITE setImportMinimized NOTIFY importChanged)
    // What the import card and the corner pill show (see ImportLook); the
    // fraction is undefined while the total is unknown.
    Q_PROPERTY(bool importCardShown READ importCardShown NOTIFY importChanged)
    Q_PROPERTY(bool importPillShown READ importPillShown NOTIFY importChanged)
    Q_PROPERTY(QVariant importFraction READ importFraction NOTIFY importChanged)
    Q_PROPERTY(QString importCounter READ importCounter NOTIFY importChanged)
    Q_PROPERTY(QString importCardStatus READ importCardStatus NOTIFY importChanged)
    Q_PROPERTY(QString importPillCount READ importPillCount NOTIFY importChanged)

public:
    // Asks `backend` for devices at start and on each event of `hotplug`, or
    // every `slowPollMs` on `timers` when `hotplug` hears nothing; the real
    // libgphoto2 backend, udev and Qt timers when none are given.
    explicit DeviceWatcher(std::shared_ptr<Devices::CameraBackend> backend = {},
                           std::shared_ptr<TimerSource> timers = {}, std::unique_ptr<Devices::Hotplug> hotplug = {},
                           QObject* parent = nullptr);
    ~DeviceWatcher() override;

    static constexpr int slowPollMs = 60000;
    static constexpr int statusClearMs = 6000;

    const QList<ConnectedDevice>& devices() const { return m_devices; }
    bool importing() const { return m_importing; }
    QString importDeviceName() const { return m_importDeviceName; }
    int importDone() const { return m_importDone; }
    int importTotal() const { return m_importTotal; }
    const std::optional<QString>& importStatus() const { return m_importStatus; }
    QString importStatusText() const { return m_importStatus.value_or(QString()); }
    bool importMinimized() const { return m_importMinimized; }
    void setImportMinimized(bool on);

    // The two forms of a running import: the card, or the pill once the user
    // sent it to the background (never both). Before the device's contents
    // are known (total below 1) there is no fraction and no counter, the card
    // says "Working…" while no status line is set and the pill "working…".
    struct ImportLook {
        bool card = false;
        bool pill = false;
        std::optional<double> fraction;
        QString counter;    // "10 of 40"; empty without a total
        QString cardStatus; // the status line, else "Working…"
        QString pillCount;  // "10 of 40", else "working…"
        bool operator==(const ImportLook&) const = default;
    };
    static ImportLook importLook(bool importing, bool minimized, int done, int total,
                                 const std::optional<QString>& status);
    ImportLook importLook() const
    {
        return importLook(m_importing, m_importMinimized, m_importDone, m_importTotal, m_importStatus);
    }
    bool importCardShown() const { return importLook().card; }
    bool importPillShown() const { return importLook().pill; }
    QVariant importFraction() const;
    QString importCounter() const { return importLook().counter; }
    QString importCardStatus() const { return importLook().cardStatus; }
    QString importPillCount() const { return importLook().pillCount; }

    // Runs after an import that imported something, with the destination.
    std::function<void(const QString& folder)> onFinished;
    // Shows the destination in the file manager when an import ends.
    std::function<void(const QString& folder)> reveal;

    // Starts importing the media of `device` into `folder`; ignored while an
    // import runs. Returns at once.
    void importMedia(const ConnectedDevice& device, const QString& folder);
    // The device with that id, if connected.
    std::optional<ConnectedDevice> device(const QString& id) const;

    // Asks the backend for the connected devices now (once more after the
    // current look, when one is under way).
    Q_INVOKABLE void pollDevices();
    // The connected devices changed to `found` (in the backend's order).
    void applyDetected(const QList<Devices::DeviceInfo>& found);

    // `name` as a file name to write into the destination, or nothing when it
    // is not a plain name ("/", ".", "..", NUL or control characters).
    static std::optional<QString> safeBaseName(const QString& name);
    // Photos, videos and sound recordings (by type, else by extension).
    static bool isMedia(const Devices::DeviceFile& file);

signals:
    void devicesChanged();
    void importChanged();
    // An import ended (also after a session error); tests wait on it.
    void importEnded();

private:
    struct ImportRun;
    void runImport(const std::shared_ptr<ImportRun>& run);
    // Queues `fn` on the main thread.
    void post(std::function<void()> fn);
    void finish(const QString& message, const QString& destination, bool imported);

    std::shared_ptr<Devices::CameraBackend> m_backend;
    std::shared_ptr<TimerSource> m_timers;
    std::unique_ptr<Devices::Hotplug> m_hotplug;
    std::unique_ptr<TimerSource::Handle> m_pollTimer;
    QFuture<void> m_poll;
    bool m_polling = false;
    bool m_pollAgain = false;
    QFuture<void> m_import;
    std::shared_ptr<ImportRun> m_run;

    QList<ConnectedDevice> m_devices;
    bool m_importing = false;
    QString m_importDeviceName;
    int m_importDone = 0;
    int m_importTotal = 0;
    std::optional<QString> m_importStatus;
    bool m_importMinimized = false;
};
