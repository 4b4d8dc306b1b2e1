// Hand-offs (studio, browser) and the quick file actions of the per-file menu.
#include "Model/FileActions/FileActions.h"

#include "Model/Search/FindState.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Search/PaletteState.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/StudioState.h"
#include "Model/Thumbnails/ThumbnailCache.h"
#include "Platform/Desktop/DesktopClipboard.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/Media/ZipWriter.h"
#include "Platform/PlainText.h"
#include "Platform/SafeMove.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// (base, extension) of a file name; a leading dot does not start an extension.
std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both a missing dot (-1) and a leading one (0): ".bashrc" stays whole with no
    // extension, while "archive.tar.gz" splits into "archive.tar" and "gz".
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

} // namespace

// The pointers in `services` are kept as given and not owned here: a sibling that an action uses
// must be set, and must stay alive for as long as that action can run.
FileActions::FileActions(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
}

// `work` runs on the executor, so it should touch only values it captured; anything that needs
// this object belongs in the closure it returns.
void FileActions::inBackground(std::function<std::function<void()>()> work)
{
    runInBackground(*m_services.search->executor, this, std::move(work));
}

void FileActions::addStudioSource(const ScannedFile& file) { m_services.studio->addSource(file); }

void FileActions::copyToPasteboard(const FileRow& file) { DesktopClipboard::putFiles({file.path()}); }

QString FileActions::freeName(const QString& folder, const QString& base, const QString& suffix, const QString& ext)
{
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString candidate = folder + QLatin1Char('/') + base + suffix + dotExt;
    // exists() follows links and is false for one whose target is gone, so the link test keeps
    // such a name counted as taken. With "report copy.pdf" present the first candidate fails and n
    // = 2 gives "report copy 2.pdf".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + base + suffix + QLatin1Char(' ') + QString::number(n) + dotExt;
    return candidate;
}

QString FileActions::duplicate(const FileRow& file)
{
    const QFileInfo info(file.path());
    const auto [base, ext] = splitName(info.fileName());
    const QString target = freeName(info.absolutePath(), base, QStringLiteral(" copy"), ext);
    // A source that no longer exists counts as a failed copy, and the signal below goes out in
    // both cases.
    const bool ok = info.exists() && SafeMove::copy(file.path(), target);
    emit fileActionFinished(QStringLiteral("duplicate"), ok ? target : QString(), ok);
    if (!ok) {
        m_context.flashFailure(QStringLiteral("Couldn't duplicate ") + info.fileName());
        return QString();
    }
    return target;
}

void FileActions::compress(const FileRow& file)
{
    const QFileInfo info(file.path());
    const auto [base, ext] = splitName(info.fileName());
    // Beside the item, under the first free name: x.zip gives "x 2.zip", and
    // a.txt beside someone's a.zip gives "a 2.zip"; nothing is replaced.
    const QString destination = info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".zip");
    // Copied out because `file` is only a reference, which the background job may outlast.
    const QString path = file.path(), name = info.fileName();
    inBackground([this, path, name, destination]() -> std::function<void()> {
        const std::optional<QString> made = ZipWriter::write({path}, destination);
        return [this, name, made] {
            emit fileActionFinished(QStringLiteral("compress"), made.value_or(QString()), made.has_value());
            // The toast takes its name from the path the writer returned, which can differ from
            // the requested `destination`.
            if (made)
                m_context.flashToast(QStringLiteral("Compressed into ") + QFileInfo(*made).fileName());
            else
                m_context.flashFailure(QStringLiteral("Couldn't compress ") + name);
        };
    });
}

QString FileActions::moveTo(const FileRow& file, const QUrl& folder)
{
    // This refusal is silent: no signal and no toast, unlike a move that was tried and failed.
    if (!folder.isLocalFile())
        return QString();
    const QFileInfo info(file.path());
    const QString target = QDir(folder.toLocalFile()).filePath(info.fileName());
    // The link test lets a link with a missing target be moved too, although exists() is false for
    // it.
    const bool ok = (info.exists() || info.isSymLink()) && SafeMove::move(file.path(), target);
    // Bookkeeping follows only a completed move. Without a store the index step is skipped but the
    // thumbnails are still forgotten; without a `sourceFolders` callback, "/" stands in for the
    // library's folders.
    if (ok) {
        // Search and the lists find it where it is now, not where it was
        // until the next scan.
        if (std::shared_ptr<SQLiteStore> store = m_context.sharedStore())
            store->moveRows(file.path(), target,
                            m_services.sourceFolders ? m_services.sourceFolders() : QStringList{QStringLiteral("/")});
        // The kind comes from the row because the old path is no longer there to be asked.
        if (file.isDir())
            ThumbnailCache::shared().forgetFolder(file.path());
        else
            ThumbnailCache::shared().forget(file.path());
    }
    emit fileActionFinished(QStringLiteral("move"), ok ? target : QString(), ok);
    if (!ok) {
        m_context.flashFailure(QStringLiteral("Couldn't move ") + info.fileName());
        return QString();
    }
    // Emitted after the store has been updated, so lists that read again in response get the new
    // path.
    emit indexRowsMoved();
    return target;
}

void FileActions::open(const FileRow& row)
{
    const ScannedFile& file = row.file();
    if (openFile)
        openFile(file);
    else
        FileOpener::open(file.path, file.ext, file.isPackage);
}

void FileActions::revealInKorvane(const FileRow& row)
{
    m_services.palette->setPaletteOpen(false);
    // Set before the switch to Find, so the path is already in place while the screen changes.
    m_services.find->setPendingRevealPath(row.path());
    m_services.shell->setMoreMenuOpen(false);
    m_context.showScreen(QStringLiteral("find"));
    m_services.find->reveal(row.file());
}

void FileActions::showInFiles(const QString& path)
{
    if (revealInFiles)
        revealInFiles(path);
    else
        FileOpener::reveal(path);
}

bool FileActions::openURL(const QUrl& url) const
{
    return openExternalURL ? openExternalURL(url) : QDesktopServices::openUrl(url);
}

bool FileActions::openURLString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A bare "example.com/page" parses as a valid relative URL, so the scheme test is what turns
    // it away.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return openURL(url);
}

QString FileActions::clipboardContents(const std::optional<QString>& text, const QString& path)
{
    // Only missing or empty text falls back to the path; text made of blanks is still used as it
    // is.
    if (!text || text->isEmpty())
        return path;
    // Characters as a reader counts them: an emoji or an accented letter is never cut apart.
    return PlainText::leftGraphemes(*text, maxClipboardCharacters);
}
