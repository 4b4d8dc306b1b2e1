#include "Model/Enrichment/MtmdCaptionRuntime.h"

#include "Platform/LoadedLibrary.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifdef KORVANE_HAVE_MTMD
#include "Model/Engines/Utf8Sampler.h"

#include <ggml-backend.h>
#include <llama.h>
#include <mtmd-helper.h>
#include <mtmd.h>
#endif

namespace {

QString tr(const char* text) { return QString::fromUtf8(text); }

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool MtmdCaptionRuntime::findFiles(const QString& dir, QString* modelPath, QString* projectorPath, QString* error)
{
    const QDir folder(dir);
    if (dir.isEmpty() || !folder.exists()) {
        setError(error, tr("The image-caption model folder does not exist: %1").arg(dir));
        return false;
    }
    QStringList models;
    QStringList projectors;
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.gguf")}, QDir::Files, QDir::Name)) {
        if (file.fileName().startsWith(QStringLiteral("mmproj"), Qt::CaseInsensitive))
            projectors << file.absoluteFilePath();
        else
            models << file.absoluteFilePath();
    }
    if (models.size() != 1) {
        setError(error, models.isEmpty()
                            ? tr("The image-caption model folder holds no language model (.gguf): %1").arg(dir)
                            : tr("The image-caption model folder holds more than one language model: %1").arg(dir));
        return false;
    }
    if (projectors.size() != 1) {
        setError(error, projectors.isEmpty()
                            ? tr("The image-caption model folder holds no image projector (mmproj*.gguf): %1").arg(dir)
                            : tr("The image-caption model folder holds more than one image projector: %1").arg(dir));
        return false;
    }
    *modelPath = models.first();
    *projectorPath = projectors.first();
    return true;
}

#ifdef KORVANE_HAVE_MTMD

namespace {

void logFromLlama(ggml_log_level level, const char* text, void*)
{
    if (level != GGML_LOG_LEVEL_ERROR || !text)
        return;
    const QString line = QString::fromUtf8(text).trimmed();
    if (!line.isEmpty())
        Log::write(QStringLiteral("llama.cpp (captions): ") + line);
}

// The per-CPU ggml backends sit next to the prebuilt libraries. The
// on-device chat model may have loaded them already; loading twice would
// list the processor twice.
void startRuntime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(logFromLlama, nullptr);
        mtmd_helper_log_set(logFromLlama, nullptr);
        if (ggml_backend_dev_count() == 0) {
            const QByteArray folder =
                QFile::encodeName(LoadedLibrary::folderDefining("ggml_backend_load_all_from_path"));
            if (!folder.isEmpty())
                ggml_backend_load_all_from_path(folder.constData());
        }
        llama_backend_init();
    });
}

int threadCount() { return std::clamp(QThread::idealThreadCount() / 2, 1, 8); }

struct MtmdModel : CaptionRuntime::Model {
    llama_model* model = nullptr;
    mtmd_context* vision = nullptr;
    std::string chatTemplate;
    std::mutex running; // one reply at a time per loaded model
    ~MtmdModel() override
    {
        if (vision)
            mtmd_free(vision);
        if (model)
            llama_model_free(model);
    }
};

// A GGUF file starts with these four bytes; checking first gives a plain
// message for any other file instead of the loader's log lines.
bool isGguf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("GGUF");
}

// The conversation as the model was trained to read it: its own chat
// template when it has one, else a plain User/Assistant layout.
std::string conversation(const MtmdModel& loaded, const CaptionRuntime::Request& request)
{
    const std::string system = request.instructions.toStdString();
    const std::string user = std::string(mtmd_default_marker()) + "\n" + request.prompt.toStdString();
    std::vector<llama_chat_message> messages;
    if (!system.empty())
        messages.push_back({"system", system.c_str()});
    messages.push_back({"user", user.c_str()});
    if (!loaded.chatTemplate.empty()) {
        std::vector<char> out(4096 + system.size() + user.size());
        int n = llama_chat_apply_template(loaded.chatTemplate.c_str(), messages.data(), messages.size(), true,
                                          out.data(), int(out.size()));
        if (n > int(out.size())) {
            out.resize(size_t(n));
            n = llama_chat_apply_template(loaded.chatTemplate.c_str(), messages.data(), messages.size(), true,
                                          out.data(), int(out.size()));
        }
        if (n > 0)
            return std::string(out.data(), size_t(n));
    }
    return (system.empty() ? std::string() : system + "\n\n") + "User: " + user + "\nAssistant:";
}

// The image as RGB bytes at side x side, the size the request asks for.
mtmd_bitmap* bitmapOf(const QString& path, int side, QString* error)
{
    QImage image(path);
    if (image.isNull()) {
        setError(error, tr("The image could not be read: %1").arg(path));
        return nullptr;
    }
    side = std::max(side, 1);
    image = image.convertToFormat(QImage::Format_RGB888)
                .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<unsigned char> rgb(size_t(side) * size_t(side) * 3);
    for (int y = 0; y < side; ++y)
        std::copy_n(image.constScanLine(y), size_t(side) * 3, rgb.data() + size_t(y) * size_t(side) * 3);
    return mtmd_bitmap_init(uint32_t(side), uint32_t(side), rgb.data());
}

} // namespace

std::shared_ptr<CaptionRuntime::Model> MtmdCaptionRuntime::load(const QString& dir, QString* error)
{
    QString modelPath;
    QString projectorPath;
    if (!findFiles(dir, &modelPath, &projectorPath, error))
        return nullptr;
    for (const QString& path : {modelPath, projectorPath}) {
        if (!isGguf(path)) {
            setError(error, tr("Not a GGUF model file: %1").arg(path));
            return nullptr;
        }
    }
    startRuntime();
    auto loaded = std::make_shared<MtmdModel>();
    llama_model_params params = llama_model_default_params();
    params.n_gpu_layers = 0;
    loaded->model = llama_model_load_from_file(QFile::encodeName(modelPath).constData(), params);
    if (!loaded->model) {
        setError(error, tr("The image-caption language model could not be loaded: %1").arg(modelPath));
        return nullptr;
    }
    if (const char* tmpl = llama_model_chat_template(loaded->model, nullptr))
        loaded->chatTemplate = tmpl;
    mtmd_context_params vision = mtmd_context_params_default();
    vision.use_gpu = false;
    vision.print_timings = false;
    vision.warmup = false;
    vision.n_threads = threadCount();
    loaded->vision = mtmd_init_from_file(QFile::encodeName(projectorPath).constData(), loaded->model, vision);
    if (!loaded->vision) {
        setError(error, tr("The image projector could not be loaded: %1").arg(projectorPath));
        return nullptr;
    }
    if (!mtmd_support_vision(loaded->vision)) {
        setError(error, tr("The image projector does not read images: %1").arg(projectorPath));
        return nullptr;
    }
    return loaded;
}

std::optional<QString> MtmdCaptionRuntime::respond(Model& model, const Request& request,
                                                   const QDeadlineTimer& deadline, QString* error)
{
    auto* loaded = dynamic_cast<MtmdModel*>(&model);
    if (!loaded || !loaded->model || !loaded->vision) {
        setError(error, tr("The image-caption model is not loaded."));
        return std::nullopt;
    }
    std::lock_guard lock(loaded->running);
    const QString late = tr("The image description took longer than its time limit.");
    if (deadline.hasExpired()) {
        setError(error, late);
        return std::nullopt;
    }

    std::unique_ptr<mtmd_bitmap, decltype(&mtmd_bitmap_free)> bitmap(
        bitmapOf(request.imagePath, request.imageSide, error), mtmd_bitmap_free);
    if (!bitmap)
        return std::nullopt;

    const std::string text = conversation(*loaded, request);
    mtmd_input_text input{text.c_str(), text.size(), true, true};
    std::unique_ptr<mtmd_input_chunks, decltype(&mtmd_input_chunks_free)> chunks(mtmd_input_chunks_init(),
                                                                                  mtmd_input_chunks_free);
    const mtmd_bitmap* bitmaps[] = {bitmap.get()};
    if (mtmd_tokenize(loaded->vision, chunks.get(), &input, bitmaps, 1) != 0) {
        setError(error, tr("The image could not be prepared for the model: %1").arg(request.imagePath));
        return std::nullopt;
    }

    const int promptTokens = int(mtmd_helper_get_n_tokens(chunks.get()));
    const int maxTokens = std::max(request.maxTokens, 1);
    llama_context_params params = llama_context_default_params();
    params.n_ctx = uint32_t(promptTokens + maxTokens + 8);
    params.n_batch = uint32_t(std::max(512, promptTokens));
    params.n_ubatch = params.n_batch;
    params.n_threads = threadCount();
    params.n_threads_batch = params.n_threads;
    params.no_perf = true;
    // Reading a large image can take most of the time allowed; the deadline
    // also stops the model in the middle of a decode.
    params.abort_callback = [](void* data) { return static_cast<const QDeadlineTimer*>(data)->hasExpired(); };
    params.abort_callback_data = const_cast<QDeadlineTimer*>(&deadline);
    std::unique_ptr<llama_context, decltype(&llama_free)> ctx(llama_init_from_model(loaded->model, params),
                                                              llama_free);
    if (!ctx) {
        setError(error, tr("The image-caption model could not start a reply."));
        return std::nullopt;
    }

    llama_pos past = 0;
    if (mtmd_helper_eval_chunks(loaded->vision, ctx.get(), chunks.get(), 0, 0, int32_t(params.n_batch), true,
                                &past) != 0) {
        setError(error, deadline.hasExpired() ? late
                                              : tr("The image-caption model could not read the image and prompt."));
        return std::nullopt;
    }

    const llama_vocab* vocab = llama_model_get_vocab(loaded->model);
    std::unique_ptr<llama_sampler, decltype(&llama_sampler_free)> chain(
        llama_sampler_chain_init(llama_sampler_chain_default_params()), llama_sampler_free);
    llama_sampler_chain_add(chain.get(), Utf8Sampler::make(vocab));
    if (request.temperature <= 0) {
        llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
    } else {
        if (request.topP < 1.0)
            llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(float(request.topP), 1));
        llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(float(request.temperature)));
        llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(LLAMA_DEFAULT_SEED));
    }

    std::string reply;
    for (int step = 0; step < maxTokens; ++step) {
        if (deadline.hasExpired()) {
            setError(error, late);
            return std::nullopt;
        }
        llama_token token = llama_sampler_sample(chain.get(), ctx.get(), -1);
        if (llama_vocab_is_eog(vocab, token))
            break;
        reply += Utf8Sampler::piece(vocab, token);
        if (step + 1 == maxTokens)
            break;
        if (llama_decode(ctx.get(), llama_batch_get_one(&token, 1)) != 0) {
            setError(error, deadline.hasExpired() ? late
                                                  : tr("The image-caption model stopped in the middle of its reply."));
            return std::nullopt;
        }
    }
    // A reply cut at its length limit may end inside a character; its
    // leftover bytes decode to replacement characters.
    QString out = QString::fromUtf8(reply.data(), qsizetype(reply.size()));
    while (out.endsWith(QChar::ReplacementCharacter))
        out.chop(1);
    return out;
}

#else

// Without the multimodal library every load and reply says why.

std::shared_ptr<CaptionRuntime::Model> MtmdCaptionRuntime::load(const QString&, QString* error)
{
    setError(error, unavailableReason());
    return nullptr;
}

std::optional<QString> MtmdCaptionRuntime::respond(Model&, const Request&, const QDeadlineTimer&, QString* error)
{
    setError(error, unavailableReason());
    return std::nullopt;
}

#endif

bool MtmdCaptionRuntime::built()
{
#ifdef KORVANE_HAVE_MTMD
    return true;
#else
    return false;
#endif
}

std::shared_ptr<CaptionRuntime> CaptionRuntime::installed()
{
    return std::make_shared<MtmdCaptionRuntime>();
}
