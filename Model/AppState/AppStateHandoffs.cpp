// Which sources live on drives, and the MCP client configuration.
#include "Model/AppState/AppState.h"

#include "Platform/Desktop/DesktopClipboard.h"

#include <QJsonArray>
#include <QJsonDocument>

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

QString AppState::mcpConfigText(const QString& serverPath)
{
    // The path goes through the JSON writer, so quotes and backslashes in it
    // stay valid JSON.
    QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{serverPath}).toJson(QJsonDocument::Compact));
    quoted = quoted.mid(1, quoted.size() - 2);
    return QStringList{QStringLiteral("{"), QStringLiteral("  \"mcpServers\": {"),
                       QStringLiteral("    \"korvane\": { \"command\": ") + quoted + QStringLiteral(" }"),
                       QStringLiteral("  }"), QStringLiteral("}")}
        .join(QLatin1Char('\n'));
}

void AppState::copyMCPConfig() { DesktopClipboard::putText(mcpConfigText(mcpServerPath())); }
