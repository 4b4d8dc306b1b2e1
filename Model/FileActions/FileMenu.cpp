// The per-file menu's actions, called by the views with a row's file.
#include "Model/FileActions/FileActions.h"

#include "Model/Engines/AskEngine.h"
#include "Model/Enrichment/Content.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Window/ShellState.h"
#include "Platform/Desktop/DesktopClipboard.h"

#include <QUrl>

QString FileActions::chatWithFileLabel() const
{
    return QStringLiteral("Chat with file (") + AskEngine::displayName(m_services.shell->askEngine()) + QLatin1Char(')');
}

void FileActions::sendFile(const QVariantMap& file)
{
    const QString path = file.value(QStringLiteral("path")).toString();
    if (!shareService.sendByMail(path))
        m_context.flashToast(QStringLiteral("Couldn't start a mail message for ")
                             + file.value(QStringLiteral("name")).toString()
                             + QStringLiteral(" (is xdg-email installed?)"));
}

void FileActions::openRow(const QVariantMap& file) { open(FileRowModel::fromMap(file)); }

void FileActions::revealRowInKorvane(const QVariantMap& file) { revealInKorvane(FileRowModel::fromMap(file)); }

void FileActions::copyRow(const QVariantMap& file) { copyToPasteboard(FileRowModel::fromMap(file)); }

void FileActions::copyPath(const QVariantMap& file)
{
    DesktopClipboard::putText(file.value(QStringLiteral("path")).toString());
}

void FileActions::duplicateRow(const QVariantMap& file) { (void)duplicate(FileRowModel::fromMap(file)); }

void FileActions::compressRow(const QVariantMap& file) { compress(FileRowModel::fromMap(file)); }

void FileActions::moveRowTo(const QVariantMap& file, const QUrl& folder)
{
    if (folder.isLocalFile())
        (void)moveTo(FileRowModel::fromMap(file), folder.toLocalFile());
}

void FileActions::showRowInFiles(const QVariantMap& file)
{
    showInFiles(file.value(QStringLiteral("path")).toString());
}

void FileActions::copyContentsAndOpen(const QVariantMap& file, const QString& address)
{
    const QString path = file.value(QStringLiteral("path")).toString();
    const QString ext = file.value(QStringLiteral("ext")).toString();
    inBackground([this, path, ext, address]() -> std::function<void()> {
        const auto extracted = Content::extractText(path, ext);
        const std::optional<QString> text = extracted ? std::optional(extracted->text) : std::nullopt;
        return [this, text, path, address] {
            DesktopClipboard::putText(clipboardContents(text, path));
            const QUrl url(address, QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty())
                return;
            (void)openURL(url);
        };
    });
}
