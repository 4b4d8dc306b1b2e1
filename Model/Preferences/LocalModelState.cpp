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

namespace {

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("“%1” can’t be read.").arg(name);
    return {};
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
