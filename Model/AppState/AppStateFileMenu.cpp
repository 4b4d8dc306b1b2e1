// The per-file menu's actions, called by the views with a row's file.
#include "Model/AppState/AppState.h"

#include "Model/Engines/AskEngine.h"
#include "Model/Enrichment/Content.h"
#include "Model/Models/FileRowModel.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/PlainText.h"

#include <QDesktopServices>
#include <QUrl>


// Views pass a row as a QVariantMap; an action either reads the path, name or extension straight
// from it or converts it with FileRowModel::fromMap and calls the ScannedFile overload. The hooks
// revealInFiles and openExternalURL, when set, take the place of the desktop's own file manager
// and URL handling. Copying contents extracts the text in the background, then fills the clipboard
// and opens the address in the closure it returns.
QString AppState::chatWithFileLabel() const
{
    return QStringLiteral("Chat with file (") + AskEngine::displayName(m_shell->askEngine()) + QLatin1Char(')');
}

void AppState::sendFile(const QVariantMap& file)
{
    const QString path = file.value(QStringLiteral("path")).toString();
    // A false result means the mail could not be started, and the toast names the file.
    if (!shareService.sendByMail(path))
        m_shell->flashToast(QStringLiteral("Couldn't start a mail message for ") + file.value(QStringLiteral("name")).toString()
                   + QStringLiteral(" (is xdg-email installed?)"));
}

void AppState::revealInKorvane(const QVariantMap& file) { revealInKorvane(FileRowModel::fromMap(file)); }

void AppState::copyToPasteboard(const QVariantMap& file) { copyToPasteboard(FileRowModel::fromMap(file)); }

void AppState::copyPath(const QVariantMap& file)
{
    DesktopClipboard::putText(file.value(QStringLiteral("path")).toString());
}

// The result is discarded on purpose, so this overload tells the view nothing about the outcome.
void AppState::duplicate(const QVariantMap& file) { (void)duplicate(FileRowModel::fromMap(file)); }

void AppState::compress(const QVariantMap& file) { compress(FileRowModel::fromMap(file)); }

void AppState::moveTo(const QVariantMap& file, const QUrl& folder)
{
    // A folder URL that is not a local file is ignored, since toLocalFile() would give an empty
    // path.
    if (folder.isLocalFile())
        (void)moveTo(FileRowModel::fromMap(file), folder.toLocalFile());
}

void AppState::showInFiles(const QVariantMap& file) { showInFiles(file.value(QStringLiteral("path")).toString()); }

void AppState::showInFiles(const QString& path)
{
    if (revealInFiles)
        revealInFiles(path);
    else
        FileOpener::reveal(path);
}

QString AppState::clipboardContents(const std::optional<QString>& text, const QString& path)
{
    // A file with no extractable text puts its path on the clipboard, so there is still something
    // to paste.
    if (!text || text->isEmpty())
        return path;
    // Characters as a reader counts them: an emoji or an accented letter is never cut apart.
    return PlainText::leftGraphemes(*text, maxClipboardCharacters);
}

void AppState::copyContentsAndOpen(const QVariantMap& file, const QString& address)
{
    const QString path = file.value(QStringLiteral("path")).toString();
    const QString ext = file.value(QStringLiteral("ext")).toString();
    // The strings are taken out of the map beforehand, so the job works on its own copies.
    inBackground([this, path, ext, address]() -> std::function<void()> {
        const auto extracted = Content::extractText(path, ext);
        const std::optional<QString> text = extracted ? std::optional(extracted->text) : std::nullopt;
        return [this, text, path, address] {
            // The clipboard is filled before the address opens, so the text is ready to paste
            // there. It stays filled even if the address is refused below.
            DesktopClipboard::putText(clipboardContents(text, path));
            const QUrl url(address, QUrl::StrictMode);
            // Strict parsing accepts a relative address such as "chat/new" as valid, so the scheme
            // is checked as well.
            if (!url.isValid() || url.scheme().isEmpty())
                return;
            if (openExternalURL)
                openExternalURL(url);
            else
                QDesktopServices::openUrl(url);
        };
    });
}
