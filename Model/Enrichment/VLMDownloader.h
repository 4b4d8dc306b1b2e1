// The download manager of the image-caption model: fetches the model's files
// (CaptionModelFiles: a fixed revision of its repository on the model hub,
// with each file's size and SHA-256) into the model folder, one file at a
// time in that order, skips files already complete on disk, publishes its
// phase and byte counts, and offers pause, resume and cancel. It is the only
// way the model reaches the machine.
//
// Safety: nothing the hub says decides what is fetched or accepted. Every
// target stays inside the model folder (paths that are absolute, contain ".."
// (or ".", or empty segments) or backslashes fail the download). Each file
// arrives as "<target>.part" and is put in place only after its size and then
// its SHA-256 match the pinned ones; a transfer that runs past the size is
// stopped there. A file that does not match is deleted and the download fails
// saying so; a file that cannot be put in place fails it too. TLS
// certificates are always verified; a plain http hub is refused unless
// `allowPlainHttp` is set (tests only). A download interrupted by a restart
// continues: complete files are skipped and a partial file continues from its
// last byte.
//
// Everything runs on the main thread; one instance per process (shared()).
#pragma once

#include "Model/Enrichment/CaptionModelFiles.h"
#include "Model/Enrichment/VisionCaption.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class VLMDownloader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The caption model's downloader belongs to the enrichment state")
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY phaseChanged)
    Q_PROPERTY(qint64 received READ received NOTIFY progressChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // What the corner pill of the download shows (see PillLook).
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY phaseChanged)
    Q_PROPERTY(bool pillPauses READ pillPauses NOTIFY phaseChanged)
    Q_PROPERTY(bool pillStatusMuted READ pillStatusMuted NOTIFY phaseChanged)

public:
    enum class Phase { idle, preparing, downloading, paused, done, failed };

    // One file of the model, with the size and SHA-256 it must have.
    using RemoteFile = CaptionModelFiles::File;

    // The corner pill that follows a download: shown while one is under way
    // (preparing, downloading or paused); its one button pauses while the
    // download runs (preparing or downloading) and resumes otherwise; the
    // status line is muted while paused and in the accent colour otherwise.
    struct PillLook {
        bool shown = false;
        bool pauses = false;
        bool statusMuted = false;
        bool operator==(const PillLook&) const = default;
    };
    static PillLook pillLook(Phase phase);

    struct Options {
        // The hub's base address; by default "korvane.modelHub" from the
        // settings, else defaultHub. Read at every start.
        std::function<QUrl()> hub;
        QString repo = VisionCaption::repoId;
        // The repository's commit and its files; by default the pinned ones
        // (CaptionModelFiles). Read at every start.
        QString revision = CaptionModelFiles::revision;
        std::function<QList<RemoteFile>()> files;
        // The model folder; by default VisionCaption::defaultModelDir().
        std::function<QString()> modelDir;
        // Lets an http:// hub through (tests on 127.0.0.1 only).
        bool allowPlainHttp = false;
        // Minimum time between two published progress reports.
        int progressIntervalMs = 80;
    };

    inline static const QString hubKey = QStringLiteral("korvane.modelHub");
    inline static const QString defaultHub = QStringLiteral("https://huggingface.co");
    inline static const QString badServerResponseText = QStringLiteral("The model hub sent a response that could not be used.");
    inline static const QString cannotCreateFolderText = QStringLiteral("The model folder could not be created.");
    inline static const QString badURLText = QStringLiteral("Bad model URL.");
    inline static const QString plainHttpText = QStringLiteral("The model hub must be reached over HTTPS.");

    VLMDownloader();
    explicit VLMDownloader(Options options, QObject* parent = nullptr);
    ~VLMDownloader() override;

    // The process-wide instance, created on first use (on the main thread).
    static std::shared_ptr<VLMDownloader> shared();

    Phase phase() const { return m_phase; }
    // "idle", "preparing", "downloading", "paused", "done" or "failed".
    QString phaseName() const;
    // The message of the `failed` phase; empty otherwise.
    QString failureMessage() const { return m_failure; }
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    // Preparing, downloading or paused.
    bool isActive() const;
    // received / total, within 0...1; 0 while total is below 1.
    double fraction() const;
    // One line for the screens.
    QString statusText() const;
    bool pillShown() const { return pillLook(m_phase).shown; }
    bool pillPauses() const { return pillLook(m_phase).pauses; }
    bool pillStatusMuted() const { return pillLook(m_phase).statusMuted; }
    // Files still to fetch, in order (the file in transfer first).
    QList<RemoteFile> queue() const { return m_queue; }

    // Starts a download unless one is active (then both actions are
    // dropped). `onFinish` runs once, on the main thread, when every file is
    // in place; `onFail` instead, with the failure message, when the
    // download fails (it may run before start() returns). A cancelled
    // download runs neither.
    void start(std::function<void()> onFinish = {}, std::function<void(const QString& why)> onFail = {});
    // Suspends the transfer while downloading; resume() continues it from
    // the last byte received.
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    // Stops everything, forgets both actions and deletes the model folder.
    Q_INVOKABLE void cancel();

    // Why a file's path may not be used as a target; nothing when it may.
    static std::optional<QString> unsafePathReason(const QString& path);

Q_SIGNALS:
    void phaseChanged();
    void progressChanged();
    void statusChanged();

private:
    void setPhase(Phase p, const QString& failure = {});
    void fail(const QString& message);
    void publishReceived(qint64 value);
    QUrl hubUrl() const;
    QString modelDir() const;
    QNetworkAccessManager& network();
    void prepare(quint64 run);
    void startNext();
    void beginTransfer(qint64 offset);
    void onTransferData();
    void onTransferFinished(QNetworkReply* reply);
    void advance(const RemoteFile& finished);
    // Deletes the file's ".part" file and fails with `why`.
    void discardPart(const RemoteFile& file, const QString& why);
    static QString sizeMismatchText(const RemoteFile& file, qint64 arrived);
    void finishAll();
    void abortTransfer();
    QString targetPath(const RemoteFile& f) const;

    Options m_options;
    Phase m_phase = Phase::idle;
    QString m_failure;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_completedBytes = 0;
    QList<RemoteFile> m_queue;
    std::optional<RemoteFile> m_current;
    std::function<void()> m_onFinish;
    std::function<void(const QString&)> m_onFail;
    QElapsedTimer m_lastUITick; // invalid: the distant past
    quint64 m_run = 0;          // start/cancel generation; older answers are dropped
    QString m_dir;              // the model folder of this download
    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_task;
    // The file in transfer: its ".part" file, bytes in it, their running hash.
    QFile m_part;
    qint64 m_written = 0;
    bool m_haveBytes = false; // m_written/m_hash describe the ".part" file
    std::shared_ptr<QCryptographicHash> m_hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    bool m_rangeRequested = false;
    bool m_statusChecked = false;
};
