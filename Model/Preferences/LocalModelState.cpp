#include "Model/Preferences/LocalModelState.h"

#include "Model/Engines/LlamaModel.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixed start of every GGUF file, in little-endian order: the magic
// "GGUF", the format version, the number of tensors and the number of
// metadata pairs. llama.cpp refuses a file whose header does not read so.
constexpr int ggufHeaderSize = 4 + 4 + 8 + 8;
// The versions llama.cpp loads: 1 is no longer read, 3 is its newest.
constexpr quint32 oldestGgufVersion = 2;
constexpr quint32 newestGgufVersion = 3;

// Why the open file `fd` is no GGUF model llama.cpp could read, from its
// header alone; empty when the header is sound. `name` is what the message
// calls the file.
QString headerRefusal(int fd, const QString& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("“%1” can’t be read.").arg(name);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("“%1” isn’t a regular file. Choose a GGUF model file.").arg(name);
    char header[ggufHeaderSize];
    qsizetype got = 0;
    while (got < ggufHeaderSize) {
        const ssize_t n = ::read(fd, header + got, size_t(ggufHeaderSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("“%1” can’t be read.").arg(name);
        if (n == 0)
            break;
        got += n;
    }
    if (got == 0)
        return QStringLiteral("“%1” is empty. Choose a GGUF model file.").arg(name);
    if (std::memcmp(header, "GGUF", size_t(qMin<qsizetype>(got, 4))) != 0)
        return QStringLiteral("“%1” isn’t a GGUF model, only named like one. Choose a GGUF model file.").arg(name);
    if (got < ggufHeaderSize)
        return QStringLiteral("“%1” is damaged: it ends inside its GGUF header.").arg(name);
    const quint32 version = qFromLittleEndian<quint32>(header + 4);
    if (version < oldestGgufVersion || version > newestGgufVersion) {
        const quint32 swapped = qbswap(version);
        if (swapped >= oldestGgufVersion && swapped <= newestGgufVersion)
            return QStringLiteral("“%1” is a GGUF model for big-endian computers; this one needs a little-endian "
                                  "model.")
                .arg(name);
        return QStringLiteral("“%1” is GGUF version %2, which can’t be loaded here (versions %3 and %4 can).")
            .arg(name)
            .arg(version)
            .arg(oldestGgufVersion)
            .arg(newestGgufVersion);
    }
    if (qFromLittleEndian<qint64>(header + 8) < 0 || qFromLittleEndian<qint64>(header + 16) < 0)
        return QStringLiteral("“%1” is damaged: its GGUF header doesn’t add up.").arg(name);
    return {};
}

// A QML FileDialog hands over a file URL; tests and callers may pass a path.
QString pathOf(const QVariant& file)
{
    if (file.metaType().id() == QMetaType::QUrl) {
        const QUrl url = file.toUrl();
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    const QString text = file.toString().trimmed();
    if (text.startsWith(QLatin1String("file:")))
        return QUrl(text).toLocalFile();
    return text;
}

} // namespace

LocalModelState::LocalModelState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_services(std::move(services))
    , m_folder(m_services.modelsFolder.isEmpty() ? LlamaModel::defaultModelsFolder() : m_services.modelsFolder)
{
    reload();
}

void LocalModelState::reload()
{
    const QString stored =
        m_context.settings ? m_context.settings->text(SettingsKeys::localModelPath).value_or(QString()) : QString();
    setChosen(!stored.trimmed().isEmpty());
    const QString path = LlamaModel::modelPathFor(stored, m_folder);
    setModelPath(path);
    const QFileInfo info(path);
    setModelName(path.isEmpty() ? QString() : info.fileName());
    setSizeText(info.isFile() ? byteSizeText(info.size()) : QString());
    const LocalModel::Availability a =
        m_services.availability ? m_services.availability() : LocalModel::Availability::noModel;
    setAvailabilityText(a == LocalModel::Availability::available ? QString() : LocalModel::settingsMessage(a));
}

QString LocalModelState::refusal(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("Choose a GGUF model file.");
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        return QStringLiteral("“%1” doesn’t exist.").arg(name);
    if (info.isDir())
        return QStringLiteral("“%1” is a folder. Choose a GGUF model file.").arg(name);
    if (!info.isFile())
        return QStringLiteral("“%1” isn’t a regular file. Choose a GGUF model file.").arg(name);
    if (info.suffix().compare(QLatin1String("gguf"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("“%1” isn’t a GGUF model (its name must end in .gguf).").arg(name);
    // The header is read on the file as opened, so what is checked is what
    // was named even if the path changes meanwhile; a special file opened
    // here does not hold the panel up waiting for data.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("“%1” can’t be read.").arg(name);
    const QString why = headerRefusal(fd, name);
    ::close(fd);
    return why;
}

bool LocalModelState::choose(const QVariant& file)
{
    const QString path = pathOf(file);
    const QString why = refusal(path);
    if (!why.isEmpty()) {
        setError(why);
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!m_context.settings || !m_context.settings->setText(SettingsKeys::localModelPath, absolute)) {
        setError(QStringLiteral("The choice couldn’t be saved in the settings file."));
        return false;
    }
    setError({});
    changed();
    return true;
}

void LocalModelState::useModelsFolder()
{
    setError({});
    if (m_context.settings && m_context.settings->contains(SettingsKeys::localModelPath))
        m_context.settings->remove(SettingsKeys::localModelPath);
    changed();
}

void LocalModelState::openModelsFolder()
{
    if (!QDir().mkpath(m_folder)) {
        setError(QStringLiteral("The models folder couldn’t be created: ") + m_folder);
        return;
    }
    if (m_services.openFolder)
        m_services.openFolder(m_folder);
    else
        FileOpener::showFolder(m_folder);
}

void LocalModelState::changed()
{
    if (m_services.modelChanged)
        m_services.modelChanged();
    reload();
}
