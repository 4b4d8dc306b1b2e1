// Packaging files as one zip: the package sheet's prompt and the background
// write. Passwords stay in the process (libarchive, AES-256); a package's
// password is kept in the protected-items list.
#include "Model/AppState/AppState.h"

#include "Model/Models/FileRowModel.h"
#include "Model/Vault/VaultState.h"
#include "Platform/LocalFileUrl.h"
#include "Platform/Log.h"
#include "Platform/Media/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace {

// Counted after trimming; a blank password is allowed and means none.
constexpr qsizetype kMinPasswordLength = 4;

} // namespace

// One item lends its name, any other number gives a dated name. Only a file loses its last
// extension: "report.final.pdf" becomes "report.final.zip", while a folder "v1.2" becomes
// "v1.2.zip".
QString AppState::defaultZipName(const Files& files, const QDate& today)
{
    if (files.size() == 1) {
        const ScannedFile& f = files.first();
        QString name = QFileInfo(f.path).fileName();
        if (!f.isDir) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // A leading dot is not an extension: ".env" has its dot at 0 and becomes ".env.zip"
            // instead of a bare ".zip".
            if (dot > 0)
                name = name.left(dot);
        }
        return name + QStringLiteral(".zip");
    }
    return QStringLiteral("Korvane Package ") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".zip");
}

QString AppState::proposedZipName(const OptText& suggestedName, const Files& files, const QDate& today)
{
    // Slashes are replaced so that a suggestion stays one file name and can't turn into a path: "
    // Q1/Q2 " gives "Q1-Q2.zip". A blank suggestion falls back to the default name.
    const QString name = suggestedName ? suggestedName->trimmed().replace(QLatin1Char('/'), QLatin1Char('-')) : QString();
    return name.isEmpty() ? defaultZipName(files, today) : name + QStringLiteral(".zip");
}

// Only opens the prompt and writes nothing. The files and the clear callback wait in members until
// confirmPackage() takes them or cancelPackage() drops them.
void AppState::packageFilesAsZip(const Files& files, const OptText& suggestedName, std::function<void()> clear)
{
    if (files.isEmpty()) {
        m_shell->flashToast(QStringLiteral("Select files to package first."));
        return;
    }
    packageFiles = files;
    packageClear = std::move(clear);
    setPackageItemCount(int(files.size()));
    setPackageProposedName(proposedZipName(suggestedName, files, clock().date()));
    setPackageFolder(QUrl::fromLocalFile(QFileInfo(files.first().path).absolutePath()));
    setPackagePromptOpen(true);
}

// The form QML calls: rows arrive as maps, an empty name means no suggestion, and a value that
// can't be called leaves the callback empty.
void AppState::packageFilesAsZip(const QVariantList& files, const QString& suggestedName, const QJSValue& clear)
{
    Files list;
    for (const QVariant& row : files)
        list << FileRowModel::fromMap(row.toMap());
    std::function<void()> then;
    if (clear.isCallable())
        then = [clear]() mutable { clear.call(); };
    packageFilesAsZip(list, suggestedName.isEmpty() ? OptText() : OptText(suggestedName), std::move(then));
}

QString AppState::packagePasswordProblem(const QString& password) const
{
    // Trimmed just as confirmPackage() trims the secret, so the length checked is the length used:
    // "ab  " counts as 2 and is refused, while spaces alone count as no password.
    const qsizetype length = password.trimmed().size();
    if (length > 0 && length < kMinPasswordLength)
        return QStringLiteral("Password must be at least 4 characters (or blank for none).");
    return {};
}

void AppState::cancelPackage()
{
    setPackagePromptOpen(false);
    packageFiles.clear();
    packageClear = nullptr;
}

// Gives the path of the zip, or nothing on failure; the reason goes only to the log, as the
// caller's toast is a general one.
std::optional<QString> AppState::writePackage(const Files& files, const QString& destination, const QString& password)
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

// The returned text is a problem found before any writing, and the prompt then stays open. An
// empty text means only that the write was started; its outcome comes later as a toast.
QString AppState::confirmPackage(const QString& password, const QUrl& destination)
{
    const QString problem = packagePasswordProblem(password);
    if (!problem.isEmpty())
        return problem;
    QString target = localFileOf(destination);
    if (target.isEmpty())
        return QStringLiteral("Choose a folder on this computer.");
    // The test ignores case, so "a.ZIP" is kept, while "a.v2" becomes "a.v2.zip".
    if (QFileInfo(target).suffix().toLower() != QLatin1String("zip"))
        target += QStringLiteral(".zip");
    const QString secret = password.trimmed();
    // Files and callback are taken out first, because cancelPackage() empties both members as it
    // closes the prompt.
    const Files files = packageFiles;
    std::function<void()> clear = std::move(packageClear);
    cancelPackage();
    // The outer function does nothing but the write, working on its own copies, so a new prompt
    // can open meanwhile. The function it returns handles the toasts, the file manager and the
    // callback.
    inBackground([this, files, target, secret, clear]() -> std::function<void()> {
        const std::optional<QString> made = writePackage(files, target, secret);
        return [this, made, secret, clear] {
            // A failed write leaves without calling clear, so the caller is not told to let go of
            // its selection.
            if (!made) {
                m_shell->flashToast(QStringLiteral("Couldn't create the .zip package."));
                return;
            }
            showInFiles(*made);
            if (secret.isEmpty()) {
                m_shell->flashToast(QStringLiteral("Packaged .zip created."));
                if (clear)
                    clear();
                return;
            }
            // The password goes to the protected-items list (after the owner
            // check); the toast says it is there only when it was saved.
            const ProtectedItem item{QFileInfo(*made).fileName(), *made, *made, false, clock(), secret};
            // The answer may come after this object is gone, so the callback holds a guarded
            // pointer. It calls clear whether or not the password was saved, since the zip exists
            // either way.
            QPointer<AppState> self(this);
            vault()->recordProtected({item}, [self, clear](bool saved) {
                if (!self)
                    return;
                self->shell()->flashToast(saved ? QStringLiteral("Packaged .zip created — password saved in Encrypt.")
                                       : QStringLiteral("Packaged .zip created (couldn't save the password)."));
                if (clear)
                    clear();
            });
        };
    });
    return {};
}
