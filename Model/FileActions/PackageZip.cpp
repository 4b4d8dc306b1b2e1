// Packaging files as one zip: the package sheet's prompt and the background
// write. Passwords stay in the process (libarchive, the traditional zip
// encryption that any unzip tool opens); a package's password is kept in the
// protected-items list.
#include "Model/FileActions/FileActions.h"

#include "Model/Vault/VaultState.h"
#include "Platform/LocalFileUrl.h"
#include "Platform/Log.h"
#include "Platform/Media/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace {

constexpr qsizetype kMinPasswordLength = 4;

} // namespace

QString FileActions::defaultZipName(const Files& files, const QDate& today)
{
    if (files.size() == 1) {
        const ScannedFile& f = files.first();
        QString name = QFileInfo(f.path).fileName();
        if (!f.isDir) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot > 0)
                name = name.left(dot);
        }
        return name + QStringLiteral(".zip");
    }
    return QStringLiteral("Korvane Package ") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".zip");
}

QString FileActions::proposedZipName(const OptText& suggestedName, const Files& files, const QDate& today)
{
    const QString name = suggestedName ? suggestedName->trimmed().replace(QLatin1Char('/'), QLatin1Char('-')) : QString();
    return name.isEmpty() ? defaultZipName(files, today) : name + QStringLiteral(".zip");
}

void FileActions::packageFilesAsZip(const Files& files, const OptText& suggestedName, std::function<void()> clear)
{
    if (files.isEmpty()) {
        m_context.flashFailure(QStringLiteral("Select files to package first."));
        return;
    }
    packageFiles = files;
    packageClear = std::move(clear);
    setPackageItemCount(int(files.size()));
    setPackageProposedName(proposedZipName(suggestedName, files, m_context.now().date()));
    setPackageFolder(QUrl::fromLocalFile(QFileInfo(files.first().path).absolutePath()));
    setPackagePromptOpen(true);
}

QString FileActions::packagePasswordProblem(const QString& password) const
{
    const qsizetype length = password.trimmed().size();
    if (length > 0 && length < kMinPasswordLength)
        return QStringLiteral("Password must be at least 4 characters (or blank for none).");
    return {};
}

void FileActions::cancelPackage()
{
    setPackagePromptOpen(false);
    packageFiles.clear();
    packageClear = nullptr;
}

std::optional<QString> FileActions::writePackage(const Files& files, const QString& destination, const QString& password)
{
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    QString error;
    const auto made = ZipWriter::write(paths, destination, password, &error);
    if (!made)
        Log::write(QStringLiteral("Package: the zip was not written: ") + error);
    return made;
}

QString FileActions::confirmPackage(const QString& password, const QUrl& destination)
{
    const QString problem = packagePasswordProblem(password);
    if (!problem.isEmpty())
        return problem;
    QString target = localFileOf(destination);
    if (target.isEmpty())
        return QStringLiteral("Choose a folder on this computer.");
    if (QFileInfo(target).suffix().toLower() != QLatin1String("zip"))
        target += QStringLiteral(".zip");
    const QString secret = password.trimmed();
    const Files files = packageFiles;
    std::function<void()> clear = std::move(packageClear);
    cancelPackage();
    inBackground([this, files, target, secret, clear]() -> std::function<void()> {
        const std::optional<QString> made = writePackage(files, target, secret);
        return [this, made, secret, clear] {
            if (!made) {
                m_context.flashFailure(QStringLiteral("Couldn't create the .zip package."));
                return;
            }
            showInFiles(*made);
            if (secret.isEmpty()) {
                m_context.flashToast(QStringLiteral("Packaged .zip created."));
                if (clear)
                    clear();
                return;
            }
            // The password goes to the protected-items list (after the owner
            // check); the toast says it is there only when it was saved.
            const ProtectedItem item{QFileInfo(*made).fileName(), *made, *made, false, m_context.now(), secret};
            QPointer<FileActions> self(this);
            m_services.vault->recordProtected({item}, [self, clear](bool saved) {
                if (!self)
                    return;
                if (saved)
                    self->m_context.flashToast(QStringLiteral("Packaged .zip created — password saved in Encrypt."));
                else
                    self->m_context.flashFailure(QStringLiteral("Packaged .zip created (couldn't save the password)."));
                if (clear)
                    clear();
            });
        };
    });
    return {};
}
