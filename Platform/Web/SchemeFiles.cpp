/*
 * Turns a request path into a real file inside one folder and picks a media type from the file's
 * extension; a refused path and a missing file both come back as an empty string.
 */
#include "Platform/Web/SchemeFiles.h"

#include "Platform/FolderScope.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace SchemeFiles {

QString fileUnder(const QString& root, const QString& rel)
{
    if (rel.isEmpty())
        return {};
    // For "a//b.js" the split gives "a", "" and "b.js", and the empty part refuses the path. A
    // leading or trailing slash fails the same way.
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('\\')) || part.contains(QChar(0)))
            return {};
    }
    // The root is made canonical too: if it were itself a link, the resolved file would not
    // compare as lying under it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return {};
    const QString file = QFileInfo(canonicalRoot + QLatin1Char('/') + rel).canonicalFilePath();
    if (file.isEmpty() || !FolderScope::contains(canonicalRoot, file) || !QFileInfo(file).isFile())
        return {};
    return file;
}

QByteArray mimeFor(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("js") || suffix == QLatin1String("mjs"))
        return "text/javascript";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    if (suffix == QLatin1String("json") || suffix == QLatin1String("geojson"))
        return "application/json";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("wasm"))
        return "application/wasm";
    // Static, so the database object is set up once. MatchExtension goes by the name alone and
    // does not read the file.
    static const QMimeDatabase db;
    return db.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
}

} // namespace SchemeFiles
