// The studio's sources: a folder of documents (and pictures) at once, and
// the removal of a source with exactly the media mined from it.
#include "Model/Studio/StudioState.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Studio/StudioMediaOrigins.h"
#include "Model/Studio/StudioSources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

void StudioState::addFolder()
{
    if (!m_services.prompter)
        return;
    Prompt panel = Prompt::open(
        QStringLiteral("Add a folder of source files"),
        QStringLiteral("Every supported document and image inside (up to 60 files) becomes source material."),
        Prompt::Pick::folders, false);
    QPointer<StudioState> self(this);
    m_services.prompter->ask(panel, [self](const PromptAnswer& answer) {
        if (self && answer.confirmed() && !answer.paths.isEmpty())
            self->addFolderPath(answer.paths.first());
    });
}

void StudioState::addFolderPath(const QString& folder)
{
    const QFileInfo root(folder);
    if (!root.isDir() || !root.isReadable())
        return;
    // Hidden entries, links and the contents of hidden folders are passed by.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    int documents = 0;
    int images = 0;
    QList<QUrl> imageURLs;
    while (it.hasNext()) {
        if (documents >= StudioSources::kMaxFolderDocuments)
            break;
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile() || info.isSymLink())
            continue;
        const QString ext = info.suffix().toLower();
        const qint64 size = info.size();
        if (imageExts.contains(ext)) {
            if (size <= StudioSources::kMaxImageBytes) {
                imageURLs << QUrl::fromLocalFile(info.absoluteFilePath());
                ++images;
            }
            continue;
        }
        if (!StudioSources::docExts.contains(ext) || size > StudioSources::kMaxDocumentBytes)
            continue;
        const QString path = info.absoluteFilePath();
        std::optional<ScannedFile> row;
        if (m_services.fileRow)
            row = m_services.fileRow(path);
        else if (SQLiteStore* store = m_context.store())
            row = store->fileRow(path);
        const ScannedFile record = row.value_or(StudioSources::recordFor(path));
        const bool present = std::any_of(m_sourceFiles.begin(), m_sourceFiles.end(),
                                         [&](const ScannedFile& f) { return f.path == record.path; });
        if (present)
            continue;
        addSource(record);
        ++documents;
    }
    if (!imageURLs.isEmpty()) {
        if (m_services.addMedia)
            m_services.addMedia(imageURLs);
        else
            addMedia(imageURLs);
    }
    // A folder with nothing Studio can read added nothing.
    m_context.flashToast(StudioSources::folderToast(documents, images, root.fileName()),
                         documents <= 0 && images <= 0 ? ToastKind::failure : ToastKind::note);
}

void StudioState::removeSource(const QString& path)
{
    for (const ScannedFile& f : m_sourceFiles)
        if (f.path == path) {
            removeSource(f);
            return;
        }
}

void StudioState::removeSource(const ScannedFile& source)
{
    // A copy: `source` may be a row of the list replaced below.
    const ScannedFile file = source;
    QList<ScannedFile> kept;
    for (const ScannedFile& f : m_sourceFiles)
        if (f.path != file.path)
            kept << f;
    if (kept.size() != m_sourceFiles.size())
        setSourceFiles(kept);
    if (!m_projectID)
        return;

    // Exactly what was mined from this source: its pictures, its page
    // renders and its marker, as recorded when they were written. A user's
    // own picture is never recorded, whatever its name.
    const QString folder = projectFolder();
    const QStringList names = StudioMediaOrigins::filesOf(StudioMediaOrigins::read(folder), file.path);
    for (const QString& name : names) {
        const QString path = QStringLiteral("media/") + name;
        if (m_media.contains(path))
            removeMedia(path);
        else
            QFile::remove(folder + QLatin1Char('/') + path);
    }
    StudioMediaOrigins::forget(folder, names);

    // A marker nobody is recorded for (left by an earlier run) goes too, so
    // the file is mined again when it is added back.
    const QString base = StudioSources::mediaBase(file);
    if (!base.isEmpty() && names.isEmpty()) {
        const QString marker = base + QStringLiteral(".mined");
        if (!StudioMediaOrigins::read(folder).contains(marker))
            QFile::remove(folder + QStringLiteral("/media/") + marker);
    }
}
