#include "Model/Engines/LlamaModel.h"

#include "Model/Engines/LlamaCore.h"
#include "Model/Engines/LlamaSession.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/LoadedLibrary.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/SystemMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef KORVANE_HAVE_LLAMA
#include <ggml-backend.h>
#include <llama.h>
#endif

namespace {

// Besides the file itself, a reply needs its context and working buffers.
[[maybe_unused]] quint64 memoryNeededFor(qint64 fileSize)
{
    const quint64 size = quint64(std::max<qint64>(fileSize, 0));
    return size + size / 4 + 64ull * 1024 * 1024;
}

#ifdef KORVANE_HAVE_LLAMA
void logFromLlama(ggml_log_level level, const char* text, void*)
{
    if (level != GGML_LOG_LEVEL_ERROR || !text)
        return;
    const QString line = QString::fromUtf8(text).trimmed();
    if (!line.isEmpty())
        Log::write(QStringLiteral("llama.cpp: ") + line);
}

// The per-CPU ggml backends sit next to the prebuilt libraries (wherever the
// run path found them: the npm folder or the install's lib/korvane); the one that
// suits this processor is picked when they are loaded.
void startRuntime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        llama_log_set(logFromLlama, nullptr);
        const QByteArray folder = QFile::encodeName(LoadedLibrary::folderDefining("ggml_backend_load_all_from_path"));
        if (!folder.isEmpty())
            ggml_backend_load_all_from_path(folder.constData());
        llama_backend_init();
    });
}
#else
void noteMissingRuntime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Log::write(QStringLiteral("On-device model: this build has no llama.cpp runtime "
                                  "(scripts/setup.sh installs it; then rebuild)"));
    });
}
#endif

} // namespace

LoadedLlama::~LoadedLlama()
{
#ifdef KORVANE_HAVE_LLAMA
    if (model)
        llama_model_free(model);
#endif
}

LlamaModel::Core::Core(Config c) : config(std::move(c))
{
    if (!config.timers) {
        m_ownTimers = std::make_unique<TimerSource>();
        config.timers = m_ownTimers.get();
    }
    m_timers = config.timers;
    m_home = std::make_unique<QObject>();
    m_idle = std::make_unique<Debounce>(*m_timers, config.idleUnloadMs);
}

LlamaModel::Core::~Core() = default;

void LlamaModel::Core::detach()
{
    std::lock_guard lock(m_mutex);
    m_idle.reset();
    m_home.reset();
}

QString LlamaModel::Core::modelPath() const
{
    const QString chosen = config.chosenPath ? config.chosenPath()
                                             : Settings().text(SettingsKeys::localModelPath).value_or(QString());
    return modelPathFor(chosen, config.modelsFolder.isEmpty() ? defaultModelsFolder() : config.modelsFolder);
}

LocalModel::Availability LlamaModel::Core::availability()
{
#ifndef KORVANE_HAVE_LLAMA
    noteMissingRuntime();
    return Availability::noModel;
#else
    const QString path = modelPath();
    if (path.isEmpty())
        return Availability::noModel;
    const QFileInfo info(path);
    if (!info.exists())
        return Availability::noModel;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly) || file.read(4) != "GGUF")
        return Availability::modelUnreadable;
    {
        std::lock_guard lock(m_mutex);
        if (path == m_failedPath && info.lastModified() == m_failedModified && info.size() == m_failedSize)
            return Availability::modelUnreadable;
    }
    const quint64 memory = config.memoryBytes ? config.memoryBytes() : SystemMemory::physicalBytes();
    if (memory > 0 && memoryNeededFor(info.size()) > memory)
        return Availability::notEnoughMemory;
    return Availability::available;
#endif
}

std::shared_ptr<LoadedLlama> LlamaModel::Core::acquire(QString* error)
{
    auto fail = [&](Availability a) {
        if (error)
            *error = LocalModel::message(a);
        return std::shared_ptr<LoadedLlama>();
    };
    const QString path = modelPath();
    {
        std::lock_guard lock(m_mutex);
        if (m_loaded && m_loadedPath == path) {
            ++m_busy;
            return m_loaded;
        }
    }
    const Availability a = availability();
    if (a != Availability::available)
        return fail(a);
#ifndef KORVANE_HAVE_LLAMA
    return fail(Availability::noModel);
#else
    startRuntime();
    std::lock_guard lock(m_mutex);
    if (m_loaded && m_loadedPath == path) {
        ++m_busy;
        return m_loaded;
    }
    // Another file was chosen meanwhile: replies still using the old model
    // keep it alive; this copy goes before the new one takes its memory.
    m_loaded.reset();
    m_loadedPath.clear();
    llama_model_params params = llama_model_default_params();
    params.n_gpu_layers = 0;
    auto loaded = std::make_shared<LoadedLlama>();
    loaded->model = llama_model_load_from_file(QFile::encodeName(path).constData(), params);
    if (!loaded->model) {
        const QFileInfo info(path);
        m_failedPath = path;
        m_failedModified = info.lastModified();
        m_failedSize = info.size();
        Log::write(QStringLiteral("On-device model: llama.cpp could not load %1").arg(path));
        return fail(Availability::modelUnreadable);
    }
    loaded->vocab = llama_model_get_vocab(loaded->model);
    if (const char* tmpl = llama_model_chat_template(loaded->model, nullptr))
        loaded->chatTemplate = tmpl;
    loaded->trainedContext = llama_model_n_ctx_train(loaded->model);
    m_loaded = loaded;
    m_loadedPath = path;
    ++m_busy;
    return loaded;
#endif
}

void LlamaModel::Core::replyEnded()
{
    {
        std::lock_guard lock(m_mutex);
        --m_busy;
    }
    restartIdleTimer();
}

bool LlamaModel::Core::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded != nullptr;
}

// The timer lives on the thread that made the model (the replies run on
// background threads without an event loop).
void LlamaModel::Core::restartIdleTimer()
{
    std::lock_guard lock(m_mutex);
    if (!m_home)
        return;
    auto restart = [this] {
        if (m_idle)
            m_idle->restart([this] { unloadIfIdle(); });
    };
    if (QThread::currentThread() == m_home->thread())
        restart();
    else
        QMetaObject::invokeMethod(m_home.get(), restart, Qt::QueuedConnection);
}

void LlamaModel::Core::unloadIfIdle()
{
    std::lock_guard lock(m_mutex);
    if (m_busy == 0) {
        m_loaded.reset();
        m_loadedPath.clear();
    }
}

LlamaModel::LlamaModel() : LlamaModel(Config()) {}

LlamaModel::LlamaModel(Config config) : m_core(std::make_shared<Core>(std::move(config))) {}

LlamaModel::~LlamaModel()
{
    m_core->detach();
}

LocalModel::Availability LlamaModel::availability()
{
    return m_core->availability();
}

std::unique_ptr<LocalSession> LlamaModel::makeSession(const QString& instructions, QList<LocalTool> tools,
                                                      int maxToolSteps)
{
    if (availability() != Availability::available)
        return nullptr;
    return std::make_unique<LlamaSession>(m_core, instructions, std::move(tools), maxToolSteps);
}

QString LlamaModel::modelPath() const
{
    return m_core->modelPath();
}

QString LlamaModel::modelPathFor(const QString& chosen, const QString& modelsFolder)
{
    if (!chosen.trimmed().isEmpty())
        return chosen.trimmed();
    if (modelsFolder.isEmpty())
        return {};
    const QStringList files = QDir(modelsFolder).entryList({QStringLiteral("*.gguf")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QDir(modelsFolder).filePath(files.first());
}

QString LlamaModel::defaultModelsFolder()
{
    return Paths::dataFolder() + QStringLiteral("/models");
}

void LlamaModel::release()
{
    m_core->unloadIfIdle();
}

bool LlamaModel::load(QString* error)
{
    if (!m_core->acquire(error))
        return false;
    m_core->replyEnded();
    return true;
}

bool LlamaModel::isLoaded() const
{
    return m_core->isLoaded();
}

QList<int> LlamaModel::tokenize(const QString& text)
{
    QList<int> out;
#ifdef KORVANE_HAVE_LLAMA
    const std::shared_ptr<LoadedLlama> loaded = m_core->acquire(nullptr);
    if (!loaded)
        return out;
    const QByteArray bytes = text.toUtf8();
    std::vector<llama_token> tokens(size_t(bytes.size()) + 8);
    const int n = llama_tokenize(loaded->vocab, bytes.constData(), int(bytes.size()), tokens.data(),
                                 int(tokens.size()), false, false);
    for (int i = 0; i < n; ++i)
        out.append(tokens[size_t(i)]);
    m_core->replyEnded();
#else
    Q_UNUSED(text);
#endif
    return out;
}

QString LlamaModel::chatPrompt(const QList<ChatMessage>& messages)
{
#ifdef KORVANE_HAVE_LLAMA
    const std::shared_ptr<LoadedLlama> loaded = m_core->acquire(nullptr);
    if (!loaded)
        return {};
    const QString prompt = QString::fromStdString(renderChat(*loaded, messages));
    m_core->replyEnded();
    return prompt;
#else
    Q_UNUSED(messages);
    return {};
#endif
}

bool LlamaModel::runtimeBuiltIn()
{
#ifdef KORVANE_HAVE_LLAMA
    return true;
#else
    return false;
#endif
}
