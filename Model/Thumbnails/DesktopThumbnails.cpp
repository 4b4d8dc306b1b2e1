#include "Model/Thumbnails/DesktopThumbnails.h"

#include "Platform/Media/HeifPicture.h"
#include "Platform/Paths.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

// A thumbnail of a huge video must not hold the queue for long.
constexpr int kVideoTimeoutMs = 15000;

QString configHome()
{
    return QFileInfo(Paths::configFolder()).path();
}

QString findDesktopFile(const QString& id)
{
    for (const QString& d : Paths::applicationFolders()) {
        const QString p = d + QLatin1Char('/') + id;
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

QString firstEntry(const QString& listFile, const QString& group, const QString& mime)
{
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || !line.startsWith(mime + QLatin1Char('=')))
            continue;
        for (const QString& id : line.mid(mime.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = findDesktopFile(id.trimmed());
            if (!p.isEmpty())
                return p;
        }
    }
    return {};
}

QImage fitInto(const QImage& img, int pixels)
{
    if (img.isNull())
        return img;
    if (img.width() <= pixels && img.height() <= pixels)
        return img;
    return img.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

namespace DesktopThumbnails {

QImage renderImage(const QString& path, int pixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > pixels || full.height() > pixels))
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        image = HeifPicture::read(path);
    return fitInto(image, pixels);
}

QImage renderPdf(const QString& path, int pixels)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None || doc.pageCount() < 1)
        return {};
    const QSizeF page = doc.pagePointSize(0);
    if (page.isEmpty())
        return {};
    const QSize size = page.scaled(pixels, pixels, Qt::KeepAspectRatio).toSize();
    QImage rendered = doc.render(0, size);
    if (rendered.isNull())
        return {};
    // Pages are drawn on white, as paper.
    QImage out(rendered.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, rendered);
    return out;
}

QImage renderVideo(const QString& path, int pixels, const QString& tool)
{
    if (tool.isEmpty())
        return {};
    Leftovers::ScratchFolder tmp(QDir::tempPath() + QStringLiteral("/korvane-thumb-XXXXXX"));
    if (!tmp.isValid())
        return {};
    const QString out = tmp.filePath(QStringLiteral("frame.png"));
    QProcess p;
    p.setProgram(tool);
    p.setArguments({QStringLiteral("-i"), path, QStringLiteral("-o"), out, QStringLiteral("-s"),
                    QString::number(pixels), QStringLiteral("-t"), QStringLiteral("10%"), QStringLiteral("-c"),
                    QStringLiteral("png")});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000))
        return {};
    if (!p.waitForFinished(kVideoTimeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return fitInto(QImage(out), pixels);
}

QImage desktopEntryIcon(const QString& desktopFile, int pixels)
{
    QSettings entry(desktopFile, QSettings::IniFormat);
    const QString icon = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return fitInto(QImage(icon), pixels);
    const QIcon themed = QIcon::fromTheme(icon);
    if (themed.isNull())
        return {};
    return themed.pixmap(pixels, pixels).toImage();
}

QString defaultApplicationFor(const QString& mimeType)
{
    QStringList lists{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString& d : Paths::xdgSearchPath("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : Paths::applicationFolders())
        lists << d + QStringLiteral("/mimeapps.list") << d + QStringLiteral("/defaults.list");
    for (const QString& l : lists) {
        const QString p = firstEntry(l, QStringLiteral("Default Applications"), mimeType);
        if (!p.isEmpty())
            return p;
    }
    for (const QString& d : Paths::applicationFolders()) {
        const QString p = firstEntry(d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeType);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

} // namespace DesktopThumbnails

QString DesktopThumbnailSource::videoThumbnailer()
{
    QStringList dirs;
    for (const QString& d : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            dirs << d;
    dirs << QStringLiteral("/usr/bin") << QStringLiteral("/usr/local/bin");
    return QStandardPaths::findExecutable(QStringLiteral("ffmpegthumbnailer"), dirs);
}

QImage DesktopThumbnailSource::render(const QString& path, int pixels)
{
    QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(path);
    if (mime.inherits(QStringLiteral("application/pdf")))
        return DesktopThumbnails::renderPdf(path, pixels);
    if (mime.name().startsWith(QLatin1String("image/")))
        return DesktopThumbnails::renderImage(path, pixels);
    if (mime.name().startsWith(QLatin1String("video/"))) {
        static const QString tool = videoThumbnailer();
        return DesktopThumbnails::renderVideo(path, pixels, tool);
    }
    return {};
}

QImage DesktopThumbnailSource::openingApplicationIcon(const QString& path, int pixels)
{
    QMimeDatabase db;
    const QString app = DesktopThumbnails::defaultApplicationFor(db.mimeTypeForFile(path).name());
    return app.isEmpty() ? QImage() : DesktopThumbnails::desktopEntryIcon(app, pixels);
}

QImage DesktopThumbnailSource::applicationIcon(const QString& path, int pixels)
{
    return DesktopThumbnails::desktopEntryIcon(path, pixels);
}
