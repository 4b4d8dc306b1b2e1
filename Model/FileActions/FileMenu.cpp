// The per-file menu's actions, called by the views with a row's file.
#include "Model/FileActions/FileActions.h"

#include "Model/Engines/AskEngine.h"
#include "Model/Enrichment/Content.h"
#include "Model/Window/ShellState.h"
#include "Platform/Desktop/DesktopClipboard.h"

#include <QUrl>

// The label carries the display name of the engine set in the shell state at the moment of the
// call.
QString FileActions::chatWithFileLabel() const
{
    return QStringLiteral("Chat with file (") + AskEngine::displayName(m_services.shell->askEngine()) + QLatin1Char(')');
}

void FileActions::sendFile(const FileRow& file)
{
    const QString name = file.name();
    const auto failed = [this, name](ShareService::MailFailure why) {
        m_context.flashFailure(QStringLiteral("Couldn't start a mail message for ") + name + QStringLiteral(" — ")
                               + ShareService::reason(why));
    };
    if (!shareService.sendByMail(file.path(), this, failed))
        m_context.flashFailure(QStringLiteral("Couldn't start a mail message for ") + name
                               + QStringLiteral(" (is xdg-email installed?)"));
}

void FileActions::copyPath(const QString& path) { DesktopClipboard::putText(path); }

void FileActions::copyContentsAndOpen(const FileRow& file, const QString& address)
{
    // Path and extension are taken as values because the worker may run after the caller's row is
    // gone.
    const QString path = file.path();
    const QString ext = file.ext();
    inBackground([this, path, ext, address]() -> std::function<void()> {
        const auto extracted = Content::extractText(path, ext);
        const std::optional<QString> text = extracted ? std::optional(extracted->text) : std::nullopt;
        return [this, text, path, address] {
            // The clipboard is filled before the address is checked, so the contents are copied
            // even when nothing can be opened.
            DesktopClipboard::putText(clipboardContents(text, path));
            const QUrl url(address, QUrl::StrictMode);
            // The scheme is tested on its own because "example.com" parses as a valid relative URL
            // with an empty scheme.
            if (!url.isValid() || url.scheme().isEmpty())
                return;
            (void)openURL(url);
        };
    });
}
