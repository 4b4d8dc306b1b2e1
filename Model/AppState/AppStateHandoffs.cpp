// Cross-screen hand-offs (studio), derived selections and the
// quick file actions of the per-file menu.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/Media/ZipWriter.h"
#include "Platform/SafeMove.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

// (base, extension) of a file name; a leading dot does not start an extension.
std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}


} // namespace

void AppState::addStudioSource(const ScannedFile& file) { m_studio->addSource(file); }

void AppState::copyToPasteboard(const ScannedFile& file) { DesktopClipboard::putFiles({file.path}); }

QString AppState::freeName(const QString& folder, const QString& base, const QString& suffix, const QString& ext)
{
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString candidate = folder + QLatin1Char('/') + base + suffix + dotExt;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + base + suffix + QLatin1Char(' ') + QString::number(n) + dotExt;
    return candidate;
}

std::optional<QString> AppState::duplicate(const ScannedFile& file)
{
    const QFileInfo info(file.path);
    const auto [base, ext] = splitName(info.fileName());
    const QString target = freeName(info.absolutePath(), base, QStringLiteral(" copy"), ext);
    const bool ok = info.exists() && SafeMove::copy(file.path, target);
    emit fileActionFinished(QStringLiteral("duplicate"), ok ? target : QString(), ok);
    if (!ok) {
        flashToast(QStringLiteral("Couldn't duplicate ") + info.fileName());
        return std::nullopt;
    }
    return target;
}

void AppState::compress(const ScannedFile& file)
{
    const QFileInfo info(file.path);
    const auto [base, ext] = splitName(info.fileName());
    // Beside the item, under the first free name: x.zip gives "x 2.zip", and
    // a.txt beside someone's a.zip gives "a 2.zip"; nothing is replaced.
    const QString destination = info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".zip");
    const QString path = file.path, name = info.fileName();
    inBackground([this, path, name, destination]() -> std::function<void()> {
        const std::optional<QString> made = ZipWriter::write({path}, destination);
        return [this, name, made] {
            emit fileActionFinished(QStringLiteral("compress"), made.value_or(QString()), made.has_value());
            if (made)
                flashToast(QStringLiteral("Compressed into ") + QFileInfo(*made).fileName());
            else
                flashToast(QStringLiteral("Couldn't compress ") + name);
        };
    });
}

std::optional<QString> AppState::moveTo(const ScannedFile& file, const QString& folder)
{
    const QFileInfo info(file.path);
    const QString target = QDir(folder).filePath(info.fileName());
    const bool ok = (info.exists() || info.isSymLink()) && SafeMove::move(file.path, target);
    emit fileActionFinished(QStringLiteral("move"), ok ? target : QString(), ok);
    if (!ok) {
        flashToast(QStringLiteral("Couldn't move ") + info.fileName());
        return std::nullopt;
    }
    return target;
}

bool AppState::isDriveSource(const SuggestedRoot& root)
{
    if (root.icon.toLower().contains(QStringLiteral("drive")) || root.meta.toLower().contains(QStringLiteral("volume")))
        return true;
    const QString path = rootLocation(root);
    // Where this desktop mounts drives.
    for (const char* mounts : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(mounts)))
            return true;
    return false;
}

void AppState::sourceReveal(const SuggestedRoot& root) { sourceReveal(rootLocation(root)); }

bool AppState::openURLString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return openExternalURL ? openExternalURL(url) : QDesktopServices::openUrl(url);
}

