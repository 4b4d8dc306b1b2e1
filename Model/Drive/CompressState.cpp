#include "Model/Drive/CompressState.h"

#include "Model/Drive/CompressText.h"
#include "Model/Drive/GlacierFolders.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>


// What a run takes with it off the main thread.
struct CompressState::RunSetup {
    Files files;
    Codec codec = Codec::zstd;
    bool toGlacier = false;
    QString glacierRoot;
    QStringList drivePaths;
    bool keepOnDrive = true;
    Compressor::Toolbox tools;
    std::shared_ptr<SQLiteStore> store;
    std::function<bool(const QString&)> trash;
    std::function<QDateTime()> clock;
};

CompressState::CompressState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    if (!m_services.trash)
        m_services.trash = [](const QString& path) { return Trash::moveToTrash({path}).failed.isEmpty(); };
    if (!m_services.glacierRoot)
        m_services.glacierRoot = [] { return GlacierFolders::glacierDir(); };
    if (m_context.settings) {
        m_compressToGlacier = m_context.settings->boolValue(SettingsKeys::compressToGlacier);
        m_keepGlacierOnSourceDrive = m_context.settings->flag(SettingsKeys::keepGlacierOnSourceDrive).value_or(true);
    }
}

CompressState::~CompressState()
{
    // The run posts back through a guarded pointer, so waiting cannot deadlock.
    m_run.waitForFinished();
}

// ---- The sheet ----

void CompressState::openCompressSheet(CompressSource source)
{
    m_source = source;
    m_explicitFiles = false;
    Files files;
    if (source == CompressSource::find && m_services.findSelection)
        for (const ScannedFile& f : m_services.findSelection())
            if (!f.isDir)
                files << f;
    m_sheetFiles = files;
    setCompressSheetCount(m_sheetFiles.size());
    setCompressSheetOpen(true);
}

void CompressState::openCompressSheet(const QString& source)
{
    openCompressSheet(source == QLatin1String("cleanup") ? CompressSource::cleanup : CompressSource::find);
}

void CompressState::openCompressSheetFor(const Files& files)
{
    m_source = CompressSource::find;
    m_explicitFiles = true;
    m_sheetFiles.clear();
    for (const ScannedFile& f : files)
        if (!f.isDir && !f.path.isEmpty())
            m_sheetFiles << f;
    setCompressSheetCount(m_sheetFiles.size());
    setCompressSheetOpen(true);
}

void CompressState::openCompressSheetFor(const QVariantList& files)
{
    Files out;
    for (const QVariant& v : files) {
        if (v.metaType().id() == QMetaType::QString) {
            const QFileInfo info(v.toString());
            ScannedFile f;
            f.path = info.absoluteFilePath();
            f.name = info.fileName();
            f.ext = info.suffix().toLower();
            f.size = info.size();
            f.isDir = info.isDir();
            out << f;
        } else {
            out << FileRowModel::fromMap(v.toMap());
        }
    }
    openCompressSheetFor(out);
}

void CompressState::confirmCompress(bool toGlacier)
{
    if (compressing()) {
        setCompressSheetOpen(false);
        m_context.flashToast(QStringLiteral("A compression is already running"));
        return;
    }
    const Files files = m_sheetFiles;
    if (files.isEmpty()) {
        setCompressSheetOpen(false);
        m_context.flashToast(QStringLiteral("Nothing to compress"));
        return;
    }
    publishCompressToGlacier(toGlacier);
    if (m_context.settings)
        m_context.settings->setBool(SettingsKeys::compressToGlacier, toGlacier);
    setCompressSheetOpen(false);
    const Codec codec = Compressor::bestLossless(m_services.tools);
    if (m_source == CompressSource::find && !m_explicitFiles && m_services.clearFindSelection)
        m_services.clearFindSelection();
    m_sheetFiles.clear();
    runCompress(files, codec);
    m_context.flashToast(toGlacier ? QStringLiteral("Compressing → Glacier Archive")
                                   : QStringLiteral("Compressing in place"));
}

void CompressState::bulkCompress(Codec codec)
{
    Files files;
    if (m_services.findSelection)
        for (const ScannedFile& f : m_services.findSelection())
            if (!f.isDir)
                files << f;
    if (m_services.clearFindSelection)
        m_services.clearFindSelection();
    runCompress(files, codec);
}

// ---- Glacier folders ----

QString CompressState::root() const { return m_services.glacierRoot(); }

QString CompressState::glacierDir() const { return root(); }

QString CompressState::glacierDir(const QString& sourcePath) const
{
    return GlacierFolders::glacierDirFor(sourcePath, m_services.drivePaths ? m_services.drivePaths() : QStringList(),
                                         keepGlacierOnSourceDrive(), root());
}

// ---- The run ----

void CompressState::runCompress(const Files& files, Codec codec)
{
    if (files.isEmpty() || compressing())
        return;
    setCompressing(true);
    setCompressFinished(false);
    setCompressTotal(files.size());
    setCompressDone(0);
    setCompressSaved(0);
    setCompressStatus(QString());
    setCompressCurrent(QString());
    setCompressCurrentSize(0);
    setCompressOutBytes(0);
    setCompressFileStart(std::nullopt);

    RunSetup setup;
    setup.files = files;
    // The originals go to the Trash, so only a lossless copy may stand in for
    // them; Parquet is a conversion that keeps its original.
    setup.codec = codec == Codec::parquet ? Compressor::bestLossless(m_services.tools) : codec;
    setup.toGlacier = compressToGlacier();
    setup.glacierRoot = root();
    setup.drivePaths = m_services.drivePaths ? m_services.drivePaths() : QStringList();
    setup.keepOnDrive = keepGlacierOnSourceDrive();
    setup.tools = m_services.tools;
    setup.store = m_services.sharedStore ? m_services.sharedStore() : nullptr;
    setup.trash = m_services.trash;
    setup.clock = m_context.clock ? m_context.clock : [] { return QDateTime::currentDateTime(); };
    m_run = QtConcurrent::run([setup, self = QPointer<CompressState>(this)] { work(setup, self); });
}

void CompressState::post(QPointer<CompressState> self, std::function<void(CompressState&)> fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, fn = std::move(fn)] {
            if (self)
                fn(*self);
        },
        Qt::QueuedConnection);
}

void CompressState::startFile(const QString& name, qint64 size)
{
    setCompressCurrent(name);
    setCompressCurrentSize(size);
    setCompressOutBytes(0);
    setCompressFileStart(m_context.now());
    m_writingPath.clear();
    if (m_context.timers)
        m_outputPoll = m_context.timers->repeating(outputPollMs, this, [this] {
            const QFileInfo out(m_writingPath);
            setCompressOutBytes(!m_writingPath.isEmpty() && out.isFile() ? out.size() : 0);
        });
}

void CompressState::finishRun(const QString& status)
{
    m_outputPoll.reset();
    setCompressStatus(status);
    setCompressFinished(true);
    if (m_services.refreshLibrary)
        m_services.refreshLibrary();
    if (m_services.refreshGlacier)
        m_services.refreshGlacier();
    const auto close = [this] {
        setCompressing(false);
        setCompressFinished(false);
    };
    if (m_context.timers)
        m_context.timers->singleShot(finishedHoldMs, this, close);
    else
        close();
}

void CompressState::work(const RunSetup& s, QPointer<CompressState> self)
{
    qint64 compressed = 0;
    qint64 sent = 0;
    qint64 skipped = 0;
    qint64 saved = 0;
    QStringList leftIndex;
    const QString zstd = Compressor::binary({QStringLiteral("zstd")}, s.tools);

    for (qsizetype i = 0; i < s.files.size(); ++i) {
        const ScannedFile& file = s.files[i];
        const qint64 done = i + 1;
        const auto handled = [&] {
            post(self, [done, saved](CompressState& c) {
                c.m_outputPoll.reset();
                c.setCompressDone(done);
                c.setCompressSaved(saved);
            });
        };
        if (!Compressor::applies(s.codec, QFileInfo(file.path).suffix())) {
            ++skipped;
            handled();
            continue;
        }
        const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
        post(self, [name, size = file.size](CompressState& c) { c.startFile(name, size); });
        const auto writing = [self](const QString& path) {
            post(self, [path](CompressState& c) { c.m_writingPath = path; });
        };

        Codec used = s.codec;
        std::optional<QString> copy = Compressor::compress(file.path, used, s.tools, writing);
        if (!copy && used != Codec::zstd && !zstd.isEmpty()) {
            used = Codec::zstd;
            copy = Compressor::compress(file.path, used, s.tools, writing);
        }
        // A copy that is not smaller, does not pass its test, or whose original
        // cannot go to the Trash is removed again, and the file stays as it was.
        const qint64 compSize = copy ? QFileInfo(*copy).size() : 0;
        const bool keep = copy && compSize > 0 && compSize < file.size && Compressor::verify(*copy, used, s.tools)
            && s.trash(file.path);
        if (!keep) {
            if (copy)
                QFile::remove(*copy);
            ++skipped;
            handled();
            continue;
        }

        if (s.toGlacier) {
            const QString folder = GlacierFolders::glacierDirFor(file.path, s.drivePaths, s.keepOnDrive, s.glacierRoot);
            QDir().mkpath(folder);
            // A copy that cannot move stays where it was written, unregistered.
            if (const auto stored = GlacierFolders::moveToFreeName(*copy, folder, QFileInfo(*copy).fileName())) {
                if (s.store)
                    s.store->addGlacier(file.path, *stored, Compressor::rawValue(used), file.name, file.ext, file.size,
                                        compSize);
                ++sent;
            }
        }
        ++compressed;
        leftIndex << file.path;
        saved += file.size - compSize;
        handled();
    }

    if (s.store && !leftIndex.isEmpty())
        s.store->deleteByPaths(leftIndex);
    const QString status = CompressText::runStatus(compressed, saved, sent, skipped);
    post(self, [status](CompressState& c) { c.finishRun(status); });
}

// ---- Texts ----

QString CompressState::sheetTitle(qint64 count) { return CompressText::sheetTitle(count); }

QString CompressState::counterText(qint64 done, qint64 total) { return CompressText::counter(done, total); }

double CompressState::barFraction(qint64 done, qint64 total, qint64 outBytes, qint64 currentSize)
{
    return CompressText::barFraction(done, total, CompressText::fileEstimate(outBytes, currentSize));
}

QString CompressState::resultLine(const QString& status, qint64 done) { return CompressText::resultLine(status, done); }

QString CompressState::headline(qint64 savedBytes) { return CompressText::headline(savedBytes); }

QString CompressState::statsLine() const
{
    const qint64 seconds = compressFileStart() ? compressFileStart()->secsTo(m_context.now()) : 0;
    return CompressText::statsLine(compressOutBytes(), compressSaved(), seconds);
}
