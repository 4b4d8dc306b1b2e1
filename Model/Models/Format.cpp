#include "Model/Models/Format.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

QString providerName(const QString& key)
{
    static const QHash<QString, QString> names = {
        {"chatgpt", "ChatGPT"}, {"openai", "ChatGPT"}, {"claude", "Claude"}, {"anthropic", "Claude"},
        {"gemini", "Gemini"},   {"google", "Gemini"},  {"grok", "Grok"},     {"xai", "Grok"}};
    if (const auto it = names.constFind(key); it != names.cend())
        return *it;
    // Each word capitalised, the rest lower case.
    QString out = key.toLower();
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = c.isSpace() || c.isPunct();
        }
    }
    return out;
}

QString abbreviatedPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString folderLine(const QString& path) { return abbreviatedPath(QFileInfo(path).path()); }
