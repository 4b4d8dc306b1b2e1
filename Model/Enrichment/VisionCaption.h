// The local image-caption model: describes one photo in one plain sentence and
// up to 8 lowercase tags, so photos become findable by what they show.
//
// VisionCaption decides when the model is loaded and dropped, runs one caption
// at a time (in call order), bounds each caption by 45 seconds from its own
// start, and rejects replies that are not a usable sentence. The model itself
// runs in a CaptionRuntime: a GGUF vision model with its projector, read from
// the model folder that VLMDownloader fills. The installed runtime is
// MtmdCaptionRuntime (llama.cpp's multimodal library); a build without that
// library reports itself unavailable with a plain reason and every caption
// yields nothing. Tests hand in their own.
//
// The state object holds one instance (AppServices::captionModel); the
// caption pass and deep dives call caption() from worker threads.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs a vision-language model: loads one from a folder and answers one
// prompt about one image. Calls come from worker threads, one at a time.
class CaptionRuntime {
public:
    // A loaded model. The caption holder and a caption in flight share it, so
    // dropping it from the holder never pulls it from under a running caption.
    struct Model {
        virtual ~Model() = default;
    };

    struct Request {
        QString instructions;
        QString prompt;
        QString imagePath;
        int maxTokens = 120;
        double temperature = 0.6;
        double topP = 1.0;
        int repetitionContext = 20;
        int imageSide = 512; // the image is resized to imageSide x imageSide
    };

    virtual ~CaptionRuntime() = default;

    // Loads the model in `dir`; nullptr with `*error` set when it cannot.
    virtual std::shared_ptr<Model> load(const QString& dir, QString* error) = 0;
    // The complete reply, or nothing with `*error` set. The runtime stops
    // early (with an error) once `deadline` has expired.
    virtual std::optional<QString> respond(Model& model, const Request& request, const QDeadlineTimer& deadline,
                                           QString* error) = 0;

    // The runtime of this installation (MtmdCaptionRuntime): without
    // multimodal support it loads nothing and says why.
    static std::shared_ptr<CaptionRuntime> installed();
    // Why the installed runtime cannot describe images.
    static QString unavailableReason();
};

class VisionCaption {
public:
    struct Result {
        QString sentence;
        QStringList tags;
        bool operator==(const Result&) const = default;
    };

    // The model's repository on the model hub; the model folder mirrors it.
    inline static const QString repoId = QStringLiteral("ggml-org/SmolVLM2-500M-Video-Instruct-GGUF");
    static const QString instructions;
    static const QString prompt;
    static constexpr int timeLimitMs = 45'000;
    static constexpr double idleUnloadSeconds = 120;
    // Images whose longer side is at most this are not described.
    static constexpr int tooSmallSide = 127;

    // Runs `fn` on the main thread `ms` milliseconds from now.
    using Delay = std::function<void(int ms, std::function<void()> fn)>;

    // Empty arguments take the installed runtime, defaultModelDir() and a
    // main-thread timer.
    explicit VisionCaption(std::shared_ptr<CaptionRuntime> runtime = {}, QString modelDir = {}, Delay delay = {});
    virtual ~VisionCaption();

    // $XDG_CACHE_HOME/Korvane/models/<repoId>.
    static QString defaultModelDir();
    // The folder this instance reads its model from.
    virtual QString modelDir() const;
    // The model counts as downloaded when the folder holds its language model
    // and its image projector (a "mmproj*.gguf" beside another ".gguf").
    // Partial downloads never count: they carry a ".part" suffix until complete.
    virtual bool isDownloaded() const;
    // Total bytes of every file anywhere below the model folder; 0 without one.
    virtual qint64 sizeBytes() const;

    // Describes the image at `imagePath`. Blocks: call it from a worker thread.
    // Never throws; every failure gives nothing (lastError() says why where a
    // load or the model failed).
    virtual std::optional<Result> caption(const QString& imagePath);
    // Drops the loaded model `seconds` from now unless a caption comes first;
    // replaces any pending unload.
    virtual void scheduleUnload(double seconds);
    // Drops the loaded model now; a caption in flight keeps its own reference.
    virtual void unload();

    bool isLoaded() const;
    QString lastError() const;
    // The bound of one caption (timeLimitMs unless a test shortens it).
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }

    // Splits a reply into its sentence and its tags.
    static Result parse(const QString& reply);
    // At least 12 characters, more than 7 letters and more than 2 words with a letter.
    static bool isUsableSentence(const QString& sentence);

private:
    struct Core;
    std::optional<Result> runCaption(const QString& imagePath, const QDeadlineTimer& deadline);
    std::shared_ptr<CaptionRuntime::Model> ensureLoaded(QString* error);

    std::shared_ptr<CaptionRuntime> m_runtime;
    QString m_modelDir;
    Delay m_delay;
    int m_timeLimitMs = timeLimitMs;
    std::shared_ptr<Core> m_core; // shared with pending unloads
};
