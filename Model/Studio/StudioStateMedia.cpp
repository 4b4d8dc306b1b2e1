// The studio's media: pictures copied into the project's media folder,
// screenshots staged for the next message, and where media paths resolve.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioMediaOrigins.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace {

// Pictures enter by two routes. addMedia copies files into the media folder and lists them in
// m_media, while pasteImagesFromClipboard passes pictures to stageScreenshot, which writes each as
// a PNG and lists it in m_pendingShots. Both lists hold paths of the form "media/<name>", relative
// to the project folder, and mediaFilePath and mediaURL turn them into full ones. Origins are
// recorded for added pictures only, keyed by the bare file name, and forgotten again in
// removeMedia.
constexpr int kShotLongestSide = 1600;

// `name`, or "<stem>-k.<ext>" for the smallest free k from 2.
QString freeName(const QString& folder, const QString& name)
{
    if (!QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QFileInfo info(name);
    // completeBaseName drops only the last suffix, so "a.b.png" is tried as "a.b-2.png". With
    // "photo.png" and "photo-2.png" on disk, "photo.png" becomes "photo-3.png".
    const QString stem = info.completeBaseName();
    const QString ext = info.suffix();
    for (int k = 2;; ++k) {
        const QString candidate =
            ext.isEmpty() ? QStringLiteral("%1-%2").arg(stem).arg(k) : QStringLiteral("%1-%2.%3").arg(stem).arg(k).arg(ext);
        if (!QFileInfo::exists(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

// A path inside the media folder that names one file there.
bool isMediaPath(const QString& path)
{
    // The result decides whether removeMedia and removePendingShot delete a file. "media/a.png"
    // passes; "media/x/a.png", "media/" and "media/.." do not, so a delete stays on direct entries
    // of the media folder.
    if (!path.startsWith(QLatin1String("media/")))
        return false;
    const QString name = path.mid(6);
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..") &&
           name != QLatin1String(".");
}

} // namespace

void StudioState::addMedia(const QList<QUrl>& urls)
{
    bool anyFolder = false;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isDir()) {
            anyFolder = true;
            addFolderPath(path);
        }
    }
    QStringList images;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && imageExts.contains(QFileInfo(path).suffix().toLower()))
            images << path;
    }
    if (images.isEmpty()) {
        // A drop that held a folder has done something already, so only a drop with neither folder
        // nor image reports a failure.
        if (!anyFolder)
            m_context.flashFailure(QStringLiteral("Drop image files or folders to add them to the document"));
        return;
    }
    const QString folder = ensureMediaFolder();
    QStringList media = m_media;
    int added = 0;
    // Where each copy came from: the sidebar knows a picked picture by it,
    // whatever name the copy got.
    StudioMediaOrigins::Map origins;
    for (const QString& image : images) {
        const QString name = freeName(folder, QFileInfo(image).fileName());
        // A folder named like a picture, say "album.png", passes the suffix test above and is
        // stopped by isFile. QFile::copy does not overwrite an existing file; an image that fails
        // is skipped and the rest go on.
        if (!QFileInfo(image).isFile() || !QFile::copy(image, folder + QLatin1Char('/') + name))
            continue;
        const QString path = QStringLiteral("media/") + name;
        // freeName looks at the disk, not at this list, so a path whose file has vanished may
        // still be listed here.
        if (!media.contains(path))
            media << path;
        origins.insert(name, QFileInfo(image).absoluteFilePath());
        ++added;
    }
    if (!origins.isEmpty())
        StudioMediaOrigins::record(projectFolder(), origins);
    setMedia(media);
    if (added == 0) {
        m_context.flashFailure(QStringLiteral("Couldn't copy the dropped image") + (images.size() == 1 ? "" : "s"));
        return;
    }
    QStringList names;
    for (const QString& path : m_media.mid(std::max<qsizetype>(0, m_media.size() - added)))
        names << QFileInfo(path).fileName();
    m_context.flashToast(QStringLiteral("Added ") + names.join(QStringLiteral(", "))
                         + QStringLiteral(" — tell the model where to place ") + (added == 1 ? "it" : "them"));
}

void StudioState::removeMedia(const QString& path)
{
    QStringList media = m_media;
    media.removeAll(path);
    setMedia(media);
    // The entry leaves the list in any case; the file is touched only when there is a project
    // folder to resolve the path against.
    if (m_projectID && isMediaPath(path)) {
        QFile::remove(projectFolder() + QLatin1Char('/') + path);
        // Cutting the six characters of "media/" leaves the file name, the key addMedia recorded
        // the origin under.
        StudioMediaOrigins::forget(projectFolder(), {path.mid(6)});
    }
}

void StudioState::removePendingShot(const QString& path)
{
    QStringList shots = m_pendingShots;
    shots.removeAll(path);
    setPendingShots(shots);
    // stageScreenshot records no origin, so there is none to forget here.
    if (m_projectID && isMediaPath(path))
        QFile::remove(projectFolder() + QLatin1Char('/') + path);
}

bool StudioState::pasteImagesFromClipboard()
{
    const QMimeData* mime = nullptr;
    // A clipboard service, when set, replaces the system clipboard entirely; if it returns null,
    // the system one is not tried.
    if (m_services.clipboard)
        mime = m_services.clipboard();
    else if (QClipboard* clipboard = QGuiApplication::clipboard())
        mime = clipboard->mimeData();
    if (!mime)
        return false;
    // Only local files count as copied files. With nothing but web addresses on the clipboard the
    // list stays empty and the picture data is used.
    QList<QUrl> files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files << url;
    int staged = 0;
    if (!files.isEmpty()) {
        QStringList images;
        for (const QUrl& url : files)
            if (imageExts.contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
                images << url.toLocalFile();
        if (images.isEmpty())
            return false; // copied files, none a picture: any picture data is not looked at
        // A file that cannot be decoded gives a null QImage, which stageScreenshot refuses, so of
        // three files with one unreadable two are staged and counted.
        for (const QString& image : images)
            if (stageScreenshot(QImage(image)))
                ++staged;
    } else {
        if (!mime->hasImage())
            return false;
        if (stageScreenshot(qvariant_cast<QImage>(mime->imageData())))
            ++staged;
    }
    if (staged < 1)
        return false;
    m_context.flashToast(QStringLiteral("Attached ")
                         + (staged == 1 ? QStringLiteral("screenshot") : QStringLiteral("%1 screenshots").arg(staged))
                         + QStringLiteral(" to your next message"));
    return true;
}

bool StudioState::stageScreenshot(const QImage& image)
{
    if (image.isNull() || image.width() <= 4)
        return false;
    const QString folder = ensureMediaFolder();
    QImage shot = image;
    const int longest = std::max(image.width(), image.height());
    if (longest > kShotLongestSide) {
        // A 3200x1800 picture gives f = 0.5 and becomes 1600x900. For 4000x1, f is 0.4 and the
        // height would truncate to 0, hence the lower bound of 1 on each side.
        const double f = double(kShotLongestSide) / double(longest);
        const QImage scaled = image.scaled(std::max(1, int(f * image.width())), std::max(1, int(f * image.height())),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!scaled.isNull())
            shot = scaled;
    }
    // Encoding into memory first means a failed encoding leaves no file behind, and the number of
    // bytes written can be checked below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!shot.save(&buffer, "PNG") || png.isEmpty())
        return false;
    // Named by the time; two pictures staged in the same millisecond each
    // keep a file of their own.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString name;
    do {
        name = QStringLiteral("shot-%1.png").arg(ms++);
    } while (QFileInfo::exists(folder + QLatin1Char('/') + name));
    // QSaveFile puts the file under its final name only on commit, so a short write leaves no
    // partial picture there. The shot is listed after that, once its file is complete.
    QSaveFile f(folder + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.commit())
        return false;
    setPendingShots(m_pendingShots + QStringList{QStringLiteral("media/") + name});
    return true;
}

// A plain join: neither the form of the path nor the existence of the file is checked. The result
// is empty while there is no project.
QString StudioState::mediaFilePath(const QString& path) const
{
    if (!m_projectID)
        return {};
    return projectFolder() + QLatin1Char('/') + path;
}

QUrl StudioState::mediaURL(const QString& path) const
{
    const QString file = mediaFilePath(path);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}
