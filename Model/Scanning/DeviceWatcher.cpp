#include "Model/Scanning/DeviceWatcher.h"

#include "Platform/Desktop/FileOpener.h"
#include "Platform/Devices/GPhotoBackend.h"
#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <utility>

using Devices::DeviceFile;
using Devices::DeviceInfo;

struct DeviceWatcher::ImportRun {
    ConnectedDevice device;
    QString name;
    QString destination;
    std::atomic<bool> shuttingDown{false};
    std::atomic<bool> deviceLost{false};
};

namespace {

QString plural(int n) { return n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"); }

// "IMG_0001.JPG" → "IMG_0001 (2).JPG"
QString numberedName(const QString& name, int n)
{
    if (n == 0)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    return dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
}

// Copies `file` into `folder` as `name`, never replacing an existing file: a
// taken name gets a number. Empty on success, else why it failed.
QString downloadInto(Devices::CameraSession& session, const DeviceFile& file, const QString& folder,
                     const QString& name)
{
    // The record goes after the file (declared first): once it has been
    // removed or renamed into place.
    Leftovers::Claim claim;
    QTemporaryFile part(folder + QStringLiteral("/.korvane-import-XXXXXX.part"));
    if (!part.open())
        return part.errorString();
    claim = Leftovers::claimExisting(part.fileName());
    const QString error = session.download(file, part.handle());
    if (!error.isEmpty())
        return error;
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    int code = 0;
    if (SafeMove::moveToFirstFree(
            part.fileName(), [&](int n) { return folder + QLatin1Char('/') + numberedName(name, n - 1); }, &code)) {
        part.setAutoRemove(false);
        return {};
    }
    return code == EEXIST ? QStringLiteral("no free name") : SafeMove::describe(code);
}

} // namespace

DeviceWatcher::DeviceWatcher(std::shared_ptr<Devices::CameraBackend> backend, std::shared_ptr<TimerSource> timers,
                             std::unique_ptr<Devices::Hotplug> hotplug, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_timers(std::move(timers)), m_hotplug(std::move(hotplug))
{
    if (!m_backend)
        m_backend = std::make_shared<Devices::GPhotoBackend>();
    if (!m_timers)
        m_timers = std::make_shared<TimerSource>();
    if (!m_hotplug)
        m_hotplug = std::make_unique<Devices::UdevHotplug>();
    reveal = [](const QString& folder) { FileOpener::reveal(folder); };
    m_timers->singleShot(0, this, [this] { pollDevices(); });
    if (m_hotplug->watching())
        connect(m_hotplug.get(), &Devices::Hotplug::changed, this, &DeviceWatcher::pollDevices);
    else
        m_pollTimer = m_timers->repeating(slowPollMs, this, [this] { pollDevices(); });
}

DeviceWatcher::~DeviceWatcher()
{
    m_pollTimer.reset();
    if (m_run)
        m_run->shuttingDown = true;
    m_poll.waitForFinished();
    m_import.waitForFinished();
}

void DeviceWatcher::setImportMinimized(bool on)
{
    if (m_importMinimized == on)
        return;
    m_importMinimized = on;
    emit importChanged();
}

DeviceWatcher::ImportLook DeviceWatcher::importLook(bool importing, bool minimized, int done, int total,
                                                    const std::optional<QString>& status)
{
    ImportLook look;
    look.card = importing && !minimized;
    look.pill = importing && minimized;
    const QString counter = QString::number(done) + QStringLiteral(" of ") + QString::number(total);
    if (total >= 1) {
        look.fraction = double(done) / double(total);
        look.counter = counter;
    }
    look.cardStatus = status && !status->isEmpty() ? *status : QStringLiteral("Working…");
    look.pillCount = total >= 1 ? counter : QStringLiteral("working…");
    return look;
}

QVariant DeviceWatcher::importFraction() const
{
    const std::optional<double> f = importLook().fraction;
    return f ? QVariant(*f) : QVariant();
}

std::optional<ConnectedDevice> DeviceWatcher::device(const QString& id) const
{
    for (const ConnectedDevice& d : m_devices)
        if (d.id == id)
            return d;
    return std::nullopt;
}

void DeviceWatcher::pollDevices()
{
    // A device that arrives while a look is under way may be missed by it.
    if (m_polling) {
        m_pollAgain = true;
        return;
    }
    m_polling = true;
    std::shared_ptr<Devices::CameraBackend> backend = m_backend;
    m_poll = QtConcurrent::run([this, backend] {
        const QList<DeviceInfo> found = backend->detect();
        post([this, found] {
            m_polling = false;
            applyDetected(found);
            if (std::exchange(m_pollAgain, false))
                pollDevices();
        });
    });
}

void DeviceWatcher::applyDetected(const QList<DeviceInfo>& found)
{
    QStringList ids;
    QList<ConnectedDevice> arrived;
    for (const DeviceInfo& info : found) {
        ConnectedDevice d;
        d.id = !info.id.isEmpty()     ? info.id
               : !info.name.isEmpty() ? info.name
                                      : info.model + QLatin1Char('@') + info.port;
        d.name = info.name.isEmpty() ? QStringLiteral("iPhone") : info.name;
        d.device = info;
        ids << d.id;
        arrived << d;
    }
    QList<ConnectedDevice> next;
    for (const ConnectedDevice& d : m_devices)
        if (ids.contains(d.id))
            next << d;
    for (const ConnectedDevice& d : arrived) {
        const bool known = std::any_of(next.cbegin(), next.cend(), [&](const ConnectedDevice& e) { return e.id == d.id; });
        if (!known)
            next << d;
    }
    // A device unplugged during its import ends the import.
    if (m_run && m_importing && !ids.contains(m_run->device.id))
        m_run->deviceLost = true;
    const bool changed = next.size() != m_devices.size() ||
                         !std::equal(next.cbegin(), next.cend(), m_devices.cbegin(),
                                     [](const ConnectedDevice& a, const ConnectedDevice& b) { return a.id == b.id; });
    m_devices = next;
    if (changed)
        emit devicesChanged();
}

std::optional<QString> DeviceWatcher::safeBaseName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return std::nullopt;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    return name;
}

bool DeviceWatcher::isMedia(const DeviceFile& file)
{
    const QString type = file.mimeType.toLower();
    if (type.startsWith(QStringLiteral("image/")) || type.startsWith(QStringLiteral("video/")) ||
        type.startsWith(QStringLiteral("audio/")))
        return true;
    static const QSet<QString> mediaExts = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("nef"),
        QStringLiteral("arw"), QStringLiteral("orf"), QStringLiteral("rw2"), QStringLiteral("raf"),
        QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("avi"),
        QStringLiteral("mts"), QStringLiteral("3gp"), QStringLiteral("m4a"), QStringLiteral("wav"),
        QStringLiteral("aac"), QStringLiteral("mp3")};
    const int dot = file.name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && mediaExts.contains(file.name.mid(dot + 1).toLower());
}

void DeviceWatcher::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void DeviceWatcher::importMedia(const ConnectedDevice& device, const QString& folder)
{
    if (m_importing)
        return;
    auto run = std::make_shared<ImportRun>();
    run->device = device;
    run->name = device.name.isEmpty() ? QStringLiteral("device") : device.name;
    run->destination = folder;
    m_run = run;

    m_importing = true;
    m_importMinimized = false;
    m_importDeviceName = run->name;
    m_importDone = 0;
    m_importTotal = 0;
    m_importStatus = QStringLiteral("Connecting to ") + run->name + QStringLiteral("…");
    emit importChanged();

    m_import = QtConcurrent::run([this, run] { runImport(run); });
}

// The whole import, on a worker thread.
void DeviceWatcher::runImport(const std::shared_ptr<ImportRun>& run)
{
    const QString name = run->name;
    const QString dest = run->destination;
    if (!dest.isEmpty())
        QDir().mkpath(dest);

    std::unique_ptr<Devices::CameraSession> session = m_backend->session(run->device.device);
    QString error = session->open();
    QList<DeviceFile> listed;
    if (error.isEmpty()) {
        post([this, name] {
            m_importStatus = QStringLiteral("Reading ") + name + QStringLiteral("…");
            emit importChanged();
        });
        listed = session->listFiles(&error);
    }
    if (!error.isEmpty()) {
        session->close();
        post([this, name, error] {
            m_importing = false;
            m_importStatus = QStringLiteral("Couldn't open ") + name + QStringLiteral(": ") + error;
            emit importChanged();
            emit importEnded();
        });
        return;
    }

    QList<DeviceFile> files;
    for (const DeviceFile& f : listed)
        if (isMedia(f))
            files << f;
    QList<DeviceFile> toDownload;
    int skipped = 0;
    for (const DeviceFile& f : files) {
        const std::optional<QString> safe = safeBaseName(f.name);
        bool present = false;
        if (!dest.isEmpty() && safe && f.size >= 1) {
            const QFileInfo there(dest + QLatin1Char('/') + *safe);
            present = there.exists() && there.size() == f.size;
        }
        if (present)
            ++skipped;
        else
            toDownload << f;
    }
    const int total = int(files.size());
    const int fresh = int(toDownload.size());
    post([this, total, skipped, fresh] {
        m_importTotal = total;
        m_importDone = skipped;
        m_importStatus = skipped == 0 ? QStringLiteral("Importing %1").arg(fresh) + plural(fresh) + QStringLiteral("…")
                                      : QStringLiteral("Skipping %1 already imported · %2 new…").arg(skipped).arg(fresh);
        emit importChanged();
    });

    if (toDownload.isEmpty()) {
        session->close();
        const QString message = skipped == 0
                                    ? QStringLiteral("No media found on ") + name + QStringLiteral(".")
                                    : QStringLiteral("Already up to date — %1 already imported.").arg(skipped);
        post([this, message, dest] { finish(message, dest, false); });
        return;
    }

    int done = skipped;
    int failed = 0;
    int copied = 0;
    for (const DeviceFile& f : toDownload) {
        if (run->shuttingDown || run->deviceLost)
            break;
        const std::optional<QString> safe = safeBaseName(f.name);
        const QString why = !safe           ? QStringLiteral("not a plain file name")
                            : dest.isEmpty() ? QStringLiteral("no destination")
                                             : downloadInto(*session, f, dest, *safe);
        ++done;
        if (why.isEmpty())
            ++copied;
        else
            ++failed;
        post([this, done, total] {
            m_importDone = done;
            m_importStatus = QStringLiteral("Imported %1 of %2…").arg(done).arg(total);
            emit importChanged();
        });
    }
    session->close();
    if (run->shuttingDown)
        return;

    const int ok = done - failed;
    QString message;
    if (run->deviceLost && done < total)
        message = name + QStringLiteral(" was disconnected — imported %1 of %2").arg(ok).arg(total) + QStringLiteral(".");
    else
        message = QStringLiteral("Imported %1").arg(ok) + plural(ok) + QStringLiteral(" from ") + name + QStringLiteral(".");
    if (failed > 0)
        message += QStringLiteral(" %1 failed.").arg(failed);
    const bool imported = copied > 0;
    post([this, message, dest, imported] { finish(message, dest, imported); });
}

void DeviceWatcher::finish(const QString& message, const QString& destination, bool imported)
{
    m_importing = false;
    m_importStatus = message;
    emit importChanged();
    if (!destination.isEmpty()) {
        if (reveal)
            reveal(destination);
        if (imported && onFinished)
            onFinished(destination);
    }
    m_timers->singleShot(statusClearMs, this, [this, message] {
        if (m_importStatus == message) {
            m_importStatus.reset();
            emit importChanged();
        }
    });
    emit importEnded();
}
