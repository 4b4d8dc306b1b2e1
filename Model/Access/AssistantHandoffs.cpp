#include "Model/Access/AssistantHandoffs.h"

#include "Platform/DesktopApps.h"

#include <QFileInfo>

namespace AssistantHandoffs {

QString filePrompt(const ScannedFile& file)
{
    return QStringLiteral("Access Korvane and read this file and summarize it: \"") + file.name + QStringLiteral("\" (")
           + file.path + QLatin1Char(')');
}

QString groupPrompt(const QString& kind, const QString& label)
{
    if (kind == QLatin1String("dir"))
        return QStringLiteral("Access Korvane and list the files shared from the \"") + label
               + QStringLiteral("\" folder, then summarize what's in them.");
    return QStringLiteral("Access Korvane and list the files in my shared set \"") + label
           + QStringLiteral("\", then summarize what's in them.");
}

QList<LocalClient> sharableAssistants(const QList<LocalClient>& clients)
{
    QList<LocalClient> out;
    for (const LocalClient& c : clients) {
        if (c.category == LocalClient::Category::client && c.installed)
            out << c;
    }
    return out;
}

std::optional<QUrl> providerWebApp(const QString& name)
{
    if (name == QLatin1String("chatgpt") || name == QLatin1String("openai"))
        return QUrl(QStringLiteral("https://chatgpt.com/"));
    if (name == QLatin1String("claude") || name == QLatin1String("anthropic"))
        return QUrl(QStringLiteral("https://claude.ai/new"));
    if (name == QLatin1String("gemini") || name == QLatin1String("google"))
        return QUrl(QStringLiteral("https://gemini.google.com/app"));
    if (name == QLatin1String("grok") || name == QLatin1String("xai"))
        return QUrl(QStringLiteral("https://grok.com/"));
    return std::nullopt;
}

std::optional<LaunchTarget> launchTarget(const LocalClient& client, const LocalClients::Desktop& desktop)
{
    for (const QString& id : client.bundleIDs) {
        if (DesktopApps::findEntry(id, desktop.applicationFolders))
            return LaunchTarget{LaunchTarget::Kind::desktopId, id};
    }
    for (const QString& program : client.appPaths) {
        const std::optional<QString> path = program.contains(QLatin1Char('/'))
                                                ? std::optional<QString>(LocalClients::expandHome(program))
                                                : DesktopApps::findProgram(program, desktop.programFolders);
        if (path && QFileInfo::exists(*path))
            return LaunchTarget{LaunchTarget::Kind::program, *path};
    }
    return std::nullopt;
}

} // namespace AssistantHandoffs
