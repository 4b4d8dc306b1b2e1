// Plain text and prompts on the clipboard, for the AI access screens.
#include "Model/AppState/AppState.h"

#include "Platform/Desktop/DesktopClipboard.h"

void AppState::copyText(const QString& text) { DesktopClipboard::putText(text); }

void AppState::copyPrompt(const QString& text)
{
    DesktopClipboard::putText(text);
    m_shell->flashToast(QStringLiteral("Prompt copied"));
}

void AppState::copyAgentConfig(const QString& name)
{
    copyMCPConfig();
    m_shell->flashToast(QStringLiteral("MCP config copied for ") + name);
}
