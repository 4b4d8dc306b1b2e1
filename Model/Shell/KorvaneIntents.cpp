#include "Model/Shell/KorvaneIntents.h"

#include "Model/LoginItem/AutostartLoginItem.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace KorvaneIntents {

QString encodeQueryValue(const QString& text)
{
    // Only the unreserved characters stay; "&", "=", "+", "?" and the rest
    // would otherwise end or change the query item on the receiving side.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString route(const QString& host, const QString& text)
{
    return QStringLiteral("korvane://") + host + QStringLiteral("?q=") + encodeQueryValue(text);
}

QStringList linksFromOptions(const QStringList& arguments)
{
    QStringList links;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        for (const char* host : {"ask", "search"}) {
            const QString option = QStringLiteral("--") + QLatin1String(host);
            if (a == option) {
                const bool hasText = i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"));
                links << route(QLatin1String(host), hasText ? arguments.at(++i) : QString());
            } else if (a.startsWith(option + QLatin1Char('='))) {
                links << route(QLatin1String(host), a.mid(option.size() + 1));
            }
        }
    }
    return links;
}

QString applicationsFolder()
{
    // The folder that holds Korvane's data folder is the data home.
    return QFileInfo(Paths::dataFolder()).path() + QStringLiteral("/applications");
}

bool installDesktopEntry(const QString& templateText, const QString& folder, const QString& executable)
{
    if (templateText.isEmpty())
        return false;
    QStringList lines = templateText.split(QLatin1Char('\n'));
    const QString program = AutostartLoginItem::execLine(executable);
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        line = QStringLiteral("Exec=") + program + (space < 0 ? QString() : line.mid(space));
    }
    const QByteArray entry = lines.join(QLatin1Char('\n')).toUtf8();
    const QString path = folder + QStringLiteral("/korvane.desktop");
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
            return true;
    }
    QDir().mkpath(folder);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
        Log::write(QStringLiteral("Korvane: the desktop entry could not be written: ") + out.errorString());
        return false;
    }
    return true;
}

} // namespace KorvaneIntents
