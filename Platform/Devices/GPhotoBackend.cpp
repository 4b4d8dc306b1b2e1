#include "Platform/Devices/GPhotoBackend.h"
#include "Platform/Devices/CameraDetectionTable.h"
#include "Platform/SystemMemory.h"

#include <gphoto2/gphoto2-abilities-list.h>
#include <gphoto2/gphoto2-camera.h>
#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-file.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-result.h>

#include <QMutex>

#include <memory>
#include <optional>

#include <unistd.h>

namespace Devices {

namespace {

// A device that lists more than this is cut off: the listing must end.
constexpr int maxFiles = 200000;
constexpr int maxDepth = 32;

// libgphoto2 loads its drivers through libltdl, which is not safe to enter
// from two threads at once: detection and opening a session take turns.
QMutex& loaderMutex()
{
    static QMutex m;
    return m;
}

struct ListFree {
    void operator()(CameraAbilitiesList* list) const { gp_abilities_list_free(list); }
};
using DriverList = std::unique_ptr<CameraAbilitiesList, ListFree>;

// What every camera driver can do, which libgphoto2 builds by opening each
// of its drivers in turn (tens of milliseconds); nothing when it could not
// be built. Under loaderMutex.
DriverList driverAbilities(GPContext* context)
{
    CameraAbilitiesList* loaded = nullptr;
    if (gp_abilities_list_new(&loaded) < GP_OK)
        return nullptr;
    DriverList list(loaded);
    if (gp_abilities_list_load(loaded, context) < GP_OK)
        return nullptr;
    return list;
}

// What detection needs of the drivers' list, built from it once and kept
// for every detection (the camera watch detects every minute); the list
// itself is let go. Nothing when it could not be built, and the next call
// tries again. Under loaderMutex.
const CameraDetectionTable* detectionTable(GPContext* context)
{
    static std::optional<CameraDetectionTable> kept;
    if (!kept) {
        DriverList drivers = driverAbilities(context);
        if (!drivers)
            return nullptr;
        kept.emplace(drivers.get());
        // The list grew at the top of this thread's heap, which would keep
        // its 6.6 MB once freed (SystemMemory::keepFreedHeap): they go back
        // to the system with it, once a process.
        SystemMemory::HeapGivenBack givenBack;
        drivers.reset();
    }
    return &*kept;
}

QString resultText(int result) { return QString::fromUtf8(gp_result_as_string(result)); }

struct ListHandle {
    CameraList* list = nullptr;
    ListHandle() { gp_list_new(&list); }
    ~ListHandle() { gp_list_free(list); }
    ListHandle(const ListHandle&) = delete;
    ListHandle& operator=(const ListHandle&) = delete;
    QStringList names() const
    {
        QStringList out;
        const int n = gp_list_count(list);
        for (int i = 0; i < n; ++i) {
            const char* name = nullptr;
            if (gp_list_get_name(list, i, &name) >= GP_OK && name)
                out << QString::fromUtf8(name);
        }
        return out;
    }
};

class GPhotoSession : public CameraSession {
public:
    explicit GPhotoSession(DeviceInfo device) : m_device(std::move(device)) { m_context = gp_context_new(); }
    ~GPhotoSession() override
    {
        close();
        gp_context_unref(m_context);
    }

    QString open() override
    {
        close();
        QMutexLocker lock(&loaderMutex());
        // The whole list, for the driver's own fields; built for the opening
        // alone, which is rare (an import).
        const DriverList abilities = driverAbilities(m_context);
        const int model =
            abilities ? gp_abilities_list_lookup_model(abilities.get(), m_device.model.toUtf8().constData()) : GP_ERROR;
        if (model < GP_OK)
            return QStringLiteral("no driver for “%1”").arg(m_device.model);
        CameraAbilities a;
        gp_abilities_list_get_abilities(abilities.get(), model, &a);

        gp_port_info_list_new(&m_ports);
        gp_port_info_list_load(m_ports);
        const int port = gp_port_info_list_lookup_path(m_ports, m_device.port.toUtf8().constData());
        if (port < GP_OK)
            return QStringLiteral("no port “%1”").arg(m_device.port);
        GPPortInfo info;
        gp_port_info_list_get_info(m_ports, port, &info);

        gp_camera_new(&m_camera);
        gp_camera_set_abilities(m_camera, a);
        gp_camera_set_port_info(m_camera, info);
        const int r = gp_camera_init(m_camera, m_context);
        if (r < GP_OK) {
            gp_camera_unref(m_camera);
            m_camera = nullptr;
            return resultText(r);
        }
        return {};
    }

    QList<DeviceFile> listFiles(QString* error) override
    {
        QList<DeviceFile> out;
        if (!m_camera) {
            if (error)
                *error = QStringLiteral("not connected");
            return out;
        }
        const int r = listFolder(QStringLiteral("/"), 0, out);
        if (r < GP_OK && error)
            *error = resultText(r);
        return out;
    }

    QString download(const DeviceFile& file, int fd) override
    {
        if (!m_camera)
            return QStringLiteral("not connected");
        // libgphoto2 closes the descriptor it is given; it gets its own copy.
        const int own = ::dup(fd);
        if (own < 0)
            return QStringLiteral("no file descriptor");
        CameraFile* target = nullptr;
        int r = gp_file_new_from_fd(&target, own);
        if (r < GP_OK) {
            ::close(own);
            return resultText(r);
        }
        r = gp_camera_file_get(m_camera, file.folder.toUtf8().constData(), file.name.toUtf8().constData(),
                               GP_FILE_TYPE_NORMAL, target, m_context);
        gp_file_unref(target);
        return r < GP_OK ? resultText(r) : QString();
    }

    void close() override
    {
        QMutexLocker lock(&loaderMutex()); // freeing the camera unloads its driver
        if (m_camera) {
            gp_camera_exit(m_camera, m_context);
            gp_camera_unref(m_camera);
            m_camera = nullptr;
        }
        if (m_ports) {
            gp_port_info_list_free(m_ports);
            m_ports = nullptr;
        }
    }

private:
    int listFolder(const QString& folder, int depth, QList<DeviceFile>& out)
    {
        const QByteArray path = folder.toUtf8();
        ListHandle files;
        int r = gp_camera_folder_list_files(m_camera, path.constData(), files.list, m_context);
        if (r < GP_OK)
            return r;
        for (const QString& name : files.names()) {
            if (out.size() >= maxFiles)
                return GP_OK;
            DeviceFile f;
            f.folder = folder;
            f.name = name;
            CameraFileInfo info;
            if (gp_camera_file_get_info(m_camera, path.constData(), name.toUtf8().constData(), &info, m_context) >= GP_OK) {
                if (info.file.fields & GP_FILE_INFO_SIZE)
                    f.size = qint64(info.file.size);
                if (info.file.fields & GP_FILE_INFO_TYPE)
                    f.mimeType = QString::fromUtf8(info.file.type);
            }
            out << f;
        }
        if (depth >= maxDepth)
            return GP_OK;
        ListHandle folders;
        r = gp_camera_folder_list_folders(m_camera, path.constData(), folders.list, m_context);
        if (r < GP_OK)
            return r;
        for (const QString& sub : folders.names()) {
            if (sub.isEmpty() || sub.contains(QLatin1Char('/')) || sub == QStringLiteral("..") || sub == QStringLiteral("."))
                continue;
            const QString child = folder.endsWith(QLatin1Char('/')) ? folder + sub : folder + QLatin1Char('/') + sub;
            r = listFolder(child, depth + 1, out);
            if (r < GP_OK)
                return r;
        }
        return GP_OK;
    }

    DeviceInfo m_device;
    GPContext* m_context = nullptr;
    Camera* m_camera = nullptr;
    GPPortInfoList* m_ports = nullptr;
};

} // namespace

GPhotoBackend::GPhotoBackend(QList<DeviceInfo> fixed, bool autodetect)
    : m_fixed(std::move(fixed)), m_autodetect(autodetect)
{
}

QList<DeviceInfo> GPhotoBackend::detect()
{
    QList<DeviceInfo> out = m_fixed;
    if (!m_autodetect)
        return out;
    QMutexLocker lock(&loaderMutex());
    GPContext* context = gp_context_new();
    // gp_camera_autodetect, with what it reads of the drivers kept rather
    // than built again: the ports are listed afresh (a camera plugged in
    // since brings its own), then matched with the kept models.
    ListHandle found;
    GPPortInfoList* ports = nullptr;
    const CameraDetectionTable* table = detectionTable(context);
    if (table && gp_port_info_list_new(&ports) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK
        && table->detect(ports, found.list) >= GP_OK) {
        const int n = gp_list_count(found.list);
        for (int i = 0; i < n; ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            gp_list_get_name(found.list, i, &model);
            gp_list_get_value(found.list, i, &port);
            // The bare "usb:" entry is the port kind, not a camera.
            if (!model || !port || qstrcmp(port, "usb:") == 0)
                continue;
            DeviceInfo d;
            d.model = QString::fromUtf8(model);
            d.port = QString::fromUtf8(port);
            d.name = d.model;
            d.id = d.model + QLatin1Char('@') + d.port;
            out << d;
        }
    }
    if (ports)
        gp_port_info_list_free(ports);
    gp_context_unref(context);
    return out;
}

std::unique_ptr<CameraSession> GPhotoBackend::session(const DeviceInfo& device)
{
    return std::make_unique<GPhotoSession>(device);
}

DeviceInfo GPhotoBackend::directoryCamera(const QString& folder, const QString& name)
{
    DeviceInfo d;
    d.model = QStringLiteral("Directory Browse");
    d.port = QStringLiteral("disk:") + folder;
    d.name = name;
    d.id = d.port;
    return d;
}

} // namespace Devices
