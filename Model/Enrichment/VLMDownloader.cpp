#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Models/PostBack.h"

#include "Platform/Log.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>

namespace {

bool isSha256Hex(const QByteArray& s)
{
    if (s.size() != 64)
        return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The hub's base address with `path` after it.
QUrl underHub(const QUrl& hub, const QString& path)
{
    QUrl url = hub;
    url.setPath(hub.path(QUrl::FullyDecoded).chopped(hub.path().endsWith(QLatin1Char('/')) ? 1 : 0) + path,
                QUrl::DecodedMode);
    return url;
}

int httpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString partPath(const QString& target) { return target + QStringLiteral(".part"); }

} // namespace

VLMDownloader::VLMDownloader() : VLMDownloader(Options{}) {}

VLMDownloader::VLMDownloader(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

VLMDownloader::~VLMDownloader()
{
    ++m_run;
    abortTransfer();
}

std::shared_ptr<VLMDownloader> VLMDownloader::shared()
{
    // Never destroyed: it lives as long as the process, past the application object.
    static auto* instance = new std::shared_ptr<VLMDownloader>(std::make_shared<VLMDownloader>());
    return *instance;
}

QString VLMDownloader::phaseName() const
{
    switch (m_phase) {
    case Phase::idle: return QStringLiteral("idle");
    case Phase::preparing: return QStringLiteral("preparing");
    case Phase::downloading: return QStringLiteral("downloading");
    case Phase::paused: return QStringLiteral("paused");
    case Phase::done: return QStringLiteral("done");
    case Phase::failed: return QStringLiteral("failed");
    }
    return {};
}

bool VLMDownloader::isActive() const
{
    return m_phase == Phase::preparing || m_phase == Phase::downloading || m_phase == Phase::paused;
}

double VLMDownloader::fraction() const
{
    if (m_total < 1)
        return 0;
    return qMin(1.0, double(m_received) / double(m_total));
}

QString VLMDownloader::statusText() const
{
    const QString percent = QString::number(qint64(fraction() * 100)) + QLatin1Char('%');
    switch (m_phase) {
    case Phase::idle: return {};
    case Phase::preparing: return QStringLiteral("Preparing\u2026");
    case Phase::downloading: return QStringLiteral("Downloading ") + percent;
    case Phase::paused: return QStringLiteral("Paused \u00B7 ") + percent;
    case Phase::done: return QStringLiteral("Downloaded");
    case Phase::failed: return m_failure;
    }
    return {};
}

VLMDownloader::PillLook VLMDownloader::pillLook(Phase phase)
{
    switch (phase) {
    case Phase::preparing:
    case Phase::downloading: return {true, true, false};
    case Phase::paused: return {true, false, true};
    case Phase::idle:
    case Phase::done:
    case Phase::failed: return {};
    }
    return {};
}

std::optional<QString> VLMDownloader::unsafePathReason(const QString& path)
{
    const QString reason = QStringLiteral("The model's file list names an unsafe path: %1").arg(path);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return reason;
    for (const QString& segment : path.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return reason;
    return std::nullopt;
}

// ---- Commands ----

void VLMDownloader::start(std::function<void()> onFinish, std::function<void(const QString&)> onFail)
{
    if (isActive())
        return;
    m_onFinish = std::move(onFinish);
    m_onFail = std::move(onFail);
    const quint64 run = ++m_run;
    m_total = 0;
    m_completedBytes = 0;
    m_current.reset();
    m_queue.clear();
    m_haveBytes = false;
    m_lastUITick.invalidate();
    setPhase(Phase::preparing);
    publishReceived(0);
    m_dir = modelDir();

    const QUrl hub = hubUrl();
    if (hub.scheme() == QLatin1String("http") && !m_options.allowPlainHttp)
        return fail(plainHttpText);
    if (!hub.isValid() || (hub.scheme() != QLatin1String("https") && hub.scheme() != QLatin1String("http")))
        return fail(badURLText);
    // The disk is looked at once the caller is back in the event loop, so
    // "preparing" is seen and a cancel right after the start still counts.
    QMetaObject::invokeMethod(this, [this, run] { prepare(run); }, Qt::QueuedConnection);
}

void VLMDownloader::pause()
{
    if (m_phase != Phase::downloading)
        return;
    ++m_run; // drops a partial-file check still running
    abortTransfer();
    setPhase(Phase::paused);
}

void VLMDownloader::resume()
{
    if (m_phase != Phase::paused)
        return;
    setPhase(Phase::downloading);
    startNext();
}

void VLMDownloader::cancel()
{
    ++m_run;
    abortTransfer();
    m_current.reset();
    m_queue.clear();
    m_haveBytes = false;
    m_completedBytes = 0;
    m_total = 0;
    m_onFinish = nullptr;
    m_onFail = nullptr;
    setPhase(Phase::idle);
    publishReceived(0);
    const QString dir = m_dir.isEmpty() ? modelDir() : m_dir;
    if (!dir.isEmpty())
        QDir(dir).removeRecursively();
}

// ---- Preparing ----

void VLMDownloader::prepare(quint64 run)
{
    if (run != m_run)
        return; // cancelled, or a newer start owns the state
    const QList<RemoteFile> files = m_options.files ? m_options.files() : CaptionModelFiles::files();
    if (files.isEmpty())
        return fail(QStringLiteral("The model has no files to fetch."));
    for (const RemoteFile& f : files) {
        if (const auto reason = unsafePathReason(f.path))
            return fail(*reason);
        if (f.size < 0 || !isSha256Hex(f.sha256))
            return fail(QStringLiteral("The model file %1 has no usable size and SHA-256 to check.").arg(f.path));
    }
    if (m_dir.isEmpty() || !QDir().mkpath(m_dir))
        return fail(cannotCreateFolderText);

    qint64 total = 0, complete = 0;
    QList<RemoteFile> queue;
    for (const RemoteFile& f : files) {
        total += f.size;
        const QString target = targetPath(f);
        if (target.isEmpty())
            return fail(*unsafePathReason(QStringLiteral("..")));
        const QFileInfo onDisk(target);
        if (onDisk.exists() && onDisk.isFile() && onDisk.size() == f.size)
            complete += f.size;
        else
            queue << f;
    }
    m_total = total;
    m_completedBytes = complete;
    m_queue = queue;
    publishReceived(complete);
    if (m_queue.isEmpty())
        return finishAll();
    if (m_phase == Phase::preparing) {
        setPhase(Phase::downloading);
        startNext();
    }
}

// ---- Transfers ----

void VLMDownloader::startNext()
{
    if (m_phase != Phase::downloading)
        return;
    if (!m_current) {
        if (m_queue.isEmpty())
            return finishAll();
        m_current = m_queue.first();
        m_haveBytes = false;
    }
    if (m_haveBytes)
        return beginTransfer(m_written); // resumed after a pause

    // A ".part" file left by an earlier run continues from its last byte; its
    // bytes are hashed first, off the main thread.
    const QString part = partPath(targetPath(*m_current));
    const qint64 have = QFileInfo(part).isFile() ? QFileInfo(part).size() : 0;
    if (have <= 0 || have >= m_current->size)
        return beginTransfer(0);
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    const quint64 run = m_run;
    QPointer<VLMDownloader> self(this);
    QThreadPool::globalInstance()->start([self, run, part, have, hash] {
        QFile f(part);
        qint64 left = have;
        bool ok = f.open(QIODevice::ReadOnly);
        while (ok && left > 0) {
            const QByteArray chunk = f.read(qMin<qint64>(left, 1 << 20));
            ok = !chunk.isEmpty();
            hash->addData(chunk);
            left -= chunk.size();
        }
        postWhileAlive(self, [self, run, have, hash, ok] {
            if (self->m_run != run || self->m_phase != Phase::downloading || !self->m_current)
                return;
            if (!ok)
                return self->beginTransfer(0);
            self->m_hash = hash;
            self->m_written = have;
            self->m_haveBytes = true;
            self->beginTransfer(have);
        });
    });
}

void VLMDownloader::beginTransfer(qint64 offset)
{
    const RemoteFile file = *m_current;
    const QString target = targetPath(file);
    const QString part = partPath(target);
    if (offset > 0 && QFileInfo(part).size() != offset)
        offset = 0; // the partial file changed under us: fetch it whole
    QDir().mkpath(QFileInfo(target).absolutePath());
    m_part.close();
    m_part.setFileName(part);
    if (!m_part.open(offset > 0 ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Could not write %1: %2").arg(part, m_part.errorString()));
    if (offset == 0) {
        m_hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
        m_written = 0;
    }
    m_haveBytes = true;

    const QUrl url = underHub(hubUrl(), QLatin1Char('/') + m_options.repo + QStringLiteral("/resolve/")
                                           + m_options.revision + QLatin1Char('/') + file.path);
    if (!url.isValid() || url.host().isEmpty()) {
        m_part.close();
        return fail(badURLText);
    }
    QNetworkRequest request(url);
    m_rangeRequested = offset > 0;
    if (m_rangeRequested)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    m_statusChecked = false;
    QNetworkReply* reply = network().get(request);
    m_task = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_task)
            onTransferData();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onTransferFinished(reply); });
}

void VLMDownloader::onTransferData()
{
    QNetworkReply* reply = m_task;
    if (!m_statusChecked) {
        const int status = httpStatus(reply);
        if (status == 200 && m_rangeRequested) {
            // The hub sent the whole file instead of the rest: start it over.
            m_part.resize(0);
            m_part.seek(0);
            m_hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
            m_written = 0;
        } else if (!(status == 200 || (status == 206 && m_rangeRequested))) {
            reply->readAll(); // an error page or a redirect: not file bytes
            return;
        }
        m_statusChecked = true;
    }
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return;
    // More than the file can hold: it is not the pinned file, and the rest
    // is not waited for.
    if (m_written + data.size() > m_current->size) {
        const qint64 arrived = m_written + data.size();
        abortTransfer();
        return discardPart(*m_current, sizeMismatchText(*m_current, arrived));
    }
    if (m_part.write(data) != data.size()) {
        const QString why = QStringLiteral("Could not write %1: %2").arg(m_part.fileName(), m_part.errorString());
        abortTransfer();
        return fail(why);
    }
    m_hash->addData(data);
    m_written += data.size();

    const qint64 running = m_completedBytes + m_written;
    if (!m_lastUITick.isValid() || m_lastUITick.elapsed() > m_options.progressIntervalMs || running >= m_total) {
        m_lastUITick.start();
        publishReceived(running);
    }
}

void VLMDownloader::onTransferFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_task)
        return; // paused or cancelled: the abort was ours
    onTransferData();
    if (reply != m_task)
        return; // its last bytes were refused, and the download has failed
    m_task = nullptr;
    m_part.close();
    const RemoteFile file = *m_current;
    const int status = httpStatus(reply);
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply->errorString());
    if (!m_statusChecked || !(status == 200 || status == 206)) {
        m_haveBytes = false;
        return fail(badServerResponseText);
    }

    // Only a complete, intact file is put in place: its size first, then its
    // SHA-256.
    const QString target = targetPath(file);
    const QString part = partPath(target);
    if (m_written != file.size)
        return discardPart(file, sizeMismatchText(file, m_written));
    if (m_hash->result().toHex() != file.sha256)
        return discardPart(file, QStringLiteral("The model file %1 failed its SHA-256 check, so it was deleted.")
                                     .arg(file.path));
    if (QFileInfo::exists(target) && !QFileInfo(target).isDir())
        QFile::remove(target);
    QFile moved(part);
    if (!moved.rename(target)) {
        m_haveBytes = false;
        return fail(QStringLiteral("The model file %1 could not be put in place: %2").arg(file.path, moved.errorString()));
    }
    m_haveBytes = false;
    advance(file);
}

QString VLMDownloader::sizeMismatchText(const RemoteFile& file, qint64 arrived)
{
    return QStringLiteral("The model file %1 arrived with %2 bytes instead of %3, so it was deleted.")
        .arg(file.path)
        .arg(arrived)
        .arg(file.size);
}

void VLMDownloader::discardPart(const RemoteFile& file, const QString& why)
{
    m_part.close();
    QFile::remove(partPath(targetPath(file)));
    m_haveBytes = false;
    fail(why);
}

void VLMDownloader::advance(const RemoteFile& finished)
{
    m_completedBytes += finished.size;
    publishReceived(m_completedBytes);
    m_queue.removeIf([&](const RemoteFile& f) { return f.path == finished.path; });
    m_current.reset();
    m_task = nullptr;
    if (!m_queue.isEmpty())
        startNext();
    else
        finishAll();
}

void VLMDownloader::finishAll()
{
    m_task = nullptr;
    m_current.reset();
    m_queue.clear();
    publishReceived(m_total);
    setPhase(Phase::done);
    std::function<void()> action = std::move(m_onFinish);
    m_onFinish = nullptr;
    m_onFail = nullptr;
    if (action)
        action();
}

void VLMDownloader::abortTransfer()
{
    if (m_task) {
        QNetworkReply* task = m_task;
        m_task = nullptr;
        task->abort();
    }
    m_part.close();
}

// ---- State ----

void VLMDownloader::setPhase(Phase p, const QString& failure)
{
    if (m_phase == p && m_failure == failure)
        return;
    m_phase = p;
    m_failure = failure;
    Q_EMIT phaseChanged();
    Q_EMIT statusChanged();
}

void VLMDownloader::fail(const QString& message)
{
    Log::write(QStringLiteral("Korvane: caption model download failed: ") + message);
    setPhase(Phase::failed, message);
    std::function<void(const QString&)> action = std::move(m_onFail);
    m_onFail = nullptr;
    m_onFinish = nullptr;
    if (action)
        action(message);
}

void VLMDownloader::publishReceived(qint64 value)
{
    if (m_received == value)
        return;
    m_received = value;
    Q_EMIT progressChanged();
    Q_EMIT statusChanged();
}

QUrl VLMDownloader::hubUrl() const
{
    if (m_options.hub)
        return m_options.hub();
    return QUrl(Settings().text(hubKey).value_or(defaultHub));
}

QString VLMDownloader::modelDir() const
{
    return m_options.modelDir ? m_options.modelDir() : VisionCaption::defaultModelDir();
}

QNetworkAccessManager& VLMDownloader::network()
{
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    return *m_net;
}

QString VLMDownloader::targetPath(const RemoteFile& f) const
{
    const QString root = QDir::cleanPath(m_dir);
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + f.path);
    return target.startsWith(root + QLatin1Char('/')) ? target : QString();
}
