/*
 * Describes an image in a sentence and tags by queueing each request, loading the model on demand
 * and checking what it replies. A call to caption() first cancels the pending unload, then waits
 * for its ticket; runCaption() skips tiny images, gets the model through ensureLoaded(), and
 * passes the reply through parse() and isUsableSentence(). Afterwards the next ticket is served
 * and a new idle unload is scheduled. The model, last error and unload counter live in a shared
 * Core, so a delayed unload can outlive the VisionCaption that asked for it. The model's reply is
 * awaited with none of Core's locks held.
 */
#include "Model/Enrichment/VisionCaption.h"

#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

namespace {

const QString notDownloadedText = QStringLiteral("The image-caption model is not downloaded.");

// User-perceived characters.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

bool hasLetter(const QString& text)
{
    // Whole code points, because a letter outside the 16-bit range is stored as two surrogates and
    // neither half counts as a letter.
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.cbegin(), points.cend(), [](uint cp) { return QChar::isLetter(char32_t(cp)); });
}

// Space characters and tabs off both ends.
QString trimHorizontal(QString s)
{
    static const QRegularExpression edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return s.remove(edges);
}

// The image's pixel size when its header can be read.
std::optional<QSize> pixelSize(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

void mainThreadDelay(int ms, std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // A timer needs a thread with an event loop, which a worker may lack, so it is started from
    // the application's own thread. The delay therefore counts from when that thread handles the
    // queued call.
    QMetaObject::invokeMethod(
        app, [ms, fn = std::move(fn)] { QTimer::singleShot(ms, QCoreApplication::instance(), fn); },
        Qt::QueuedConnection);
}

} // namespace

// ---- Runtime ----

QString CaptionRuntime::unavailableReason()
{
    return QStringLiteral("Image descriptions need llama.cpp's multimodal library (libmtmd), "
                          "which this installation does not include.");
}

// ---- VisionCaption ----

const QString VisionCaption::instructions = QStringLiteral(
    "You describe a single photo for a file search index. Be concise and literal \u2014 only describe what is "
    "visibly in the image, never invent details.");

// parse() relies on this format: a sentence line, then a line starting with "tags:" and split at
// commas.
const QString VisionCaption::prompt = QStringLiteral(
    "Describe this image in ONE short plain sentence (what it shows). Then on a new line write exactly 'tags:' "
    "followed by 4\u20138 short lowercase keywords separated by commas (objects, scene, place type). No other "
    "text.");

// Where two locks are held together, loadMutex comes before mutex. chainMutex guards the two
// ticket counters and is never held with either of the others.
struct VisionCaption::Core {
    mutable std::mutex mutex;
    std::shared_ptr<CaptionRuntime::Model> container;
    QString lastError;
    quint64 unloadGeneration = 0;

    // The chain of caption jobs: tickets served in the order they were taken.
    std::mutex chainMutex;
    std::condition_variable chainTurn;
    quint64 nextTicket = 0;
    quint64 serving = 0;

    // Loads wait for each other, so at most one copy is ever loaded.
    std::mutex loadMutex;
};

VisionCaption::VisionCaption(std::shared_ptr<CaptionRuntime> runtime, QString modelDir, Delay delay)
    : m_runtime(runtime ? std::move(runtime) : CaptionRuntime::installed()),
      m_modelDir(modelDir.isEmpty() ? defaultModelDir() : std::move(modelDir)),
      m_delay(delay ? std::move(delay) : Delay(mainThreadDelay)),
      m_core(std::make_shared<Core>())
{
}

VisionCaption::~VisionCaption() = default;

QString VisionCaption::defaultModelDir()
{
    return Paths::cacheFolder() + QStringLiteral("/models/") + repoId;
}

QString VisionCaption::modelDir() const { return m_modelDir; }

bool VisionCaption::isDownloaded() const
{
    const QDir dir(modelDir());
    // An empty path would make QDir mean the working directory, whose files could then pass for
    // the model.
    if (modelDir().isEmpty() || !dir.exists())
        return false;
    bool projector = false, language = false;
    for (const QString& name : dir.entryList({QStringLiteral("*.gguf")}, QDir::Files)) {
        if (name.startsWith(QLatin1String("mmproj"), Qt::CaseInsensitive))
            projector = true;
        else
            language = true;
    }
    return projector && language;
}

qint64 VisionCaption::sizeBytes() const
{
    if (modelDir().isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator it(modelDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += qMax<qint64>(0, it.fileInfo().size());
    }
    return total;
}

std::optional<VisionCaption::Result> VisionCaption::caption(const QString& imagePath)
{
    const std::shared_ptr<Core> core = m_core;
    {
        std::lock_guard lock(core->mutex);
        ++core->unloadGeneration; // cancels the pending unload
    }
    std::unique_lock chain(core->chainMutex);
    const quint64 ticket = core->nextTicket++;
    // With serving at 3, a caller holding ticket 5 sleeps until tickets 3 and 4 are done. The lock
    // is released before the work so that others can still take tickets.
    core->chainTurn.wait(chain, [&] { return core->serving == ticket; });
    chain.unlock();

    // The time limit counts from this job's own start, not from the call.
    const QDeadlineTimer deadline(m_timeLimitMs);
    // A first load counts against the limit too. If it uses up the time, this caption gives
    // nothing, but the model stays loaded for the next one.
    std::optional<Result> result = runCaption(imagePath, deadline);
    if (deadline.hasExpired())
        result.reset(); // the time was up: whatever came back is discarded

    chain.lock();
    // This must happen for an empty result as well, or every later ticket would wait forever. All
    // waiters are woken because waking a single one could pick a ticket whose turn has not come.
    ++core->serving;
    chain.unlock();
    core->chainTurn.notify_all();

    scheduleUnload(idleUnloadSeconds);
    return result;
}

std::optional<VisionCaption::Result> VisionCaption::runCaption(const QString& imagePath, const QDeadlineTimer& deadline)
{
    // Checked before loading, so a small icon never brings the model into memory: 127x90 stops
    // here, 128x90 goes on. An image of unknown size goes on to the model.
    if (const auto size = pixelSize(imagePath); size && qMax(size->width(), size->height()) <= tooSmallSide)
        return std::nullopt;
    QString error;
    const std::shared_ptr<CaptionRuntime::Model> model = ensureLoaded(&error);
    auto fail = [&](const QString& why) {
        std::lock_guard lock(m_core->mutex);
        // Kept until the next failure; a later success does not clear it. Too small an image or an
        // unusable sentence leaves it unchanged.
        m_core->lastError = why;
        return std::nullopt;
    };
    if (!model)
        return fail(error);
    CaptionRuntime::Request request;
    request.instructions = instructions;
    request.prompt = prompt;
    request.imagePath = QFileInfo(imagePath).absoluteFilePath();
    const std::optional<QString> reply = m_runtime->respond(*model, request, deadline, &error);
    if (!reply)
        return fail(error);
    Result r = parse(*reply);
    if (!isUsableSentence(r.sentence))
        return std::nullopt;
    return r;
}

std::shared_ptr<CaptionRuntime::Model> VisionCaption::ensureLoaded(QString* error)
{
    // Held through the whole load, so a second caller waits and then finds the container filled.
    // The state mutex is not held meanwhile, which keeps isLoaded() and lastError() from blocking
    // on a slow load.
    std::lock_guard load(m_core->loadMutex);
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->container)
            return m_core->container;
    }
    // Failures are not remembered: the folder is looked at again on the next caption, so a
    // download finished in between is picked up.
    if (!isDownloaded()) {
        *error = notDownloadedText;
        return nullptr;
    }
    std::shared_ptr<CaptionRuntime::Model> model = m_runtime->load(modelDir(), error);
    if (model) {
        std::lock_guard lock(m_core->mutex);
        m_core->container = model;
    }
    return model;
}

void VisionCaption::scheduleUnload(double seconds)
{
    quint64 generation;
    {
        std::lock_guard lock(m_core->mutex);
        // Each schedule or caption raises the counter, and a timer acts only if its own number is
        // still current. A timer made at 7 does nothing once a caption has made it 8.
        generation = ++m_core->unloadGeneration;
    }
    // Weak, so a waiting timer does not keep the model in memory after its owner is gone.
    std::weak_ptr<Core> weak = m_core;
    m_delay(int(qMax(0.0, seconds) * 1000), [weak, generation] {
        const std::shared_ptr<Core> core = weak.lock();
        if (!core)
            return;
        // Declared after `core`, so the mutex is released before what may be the last reference to
        // it goes.
        std::lock_guard lock(core->mutex);
        if (core->unloadGeneration == generation)
            core->container.reset();
    });
}

void VisionCaption::unload()
{
    // A pending timer stays armed. It finds nothing to drop, or a newer number if a caption has
    // come since.
    std::lock_guard lock(m_core->mutex);
    m_core->container.reset();
}

bool VisionCaption::isLoaded() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->container != nullptr;
}

QString VisionCaption::lastError() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->lastError;
}

VisionCaption::Result VisionCaption::parse(const QString& reply)
{
    Result r;
    // "A dog runs.\nTags: Dog, beach" gives the sentence "A dog runs." and the tags dog and beach.
    // Further plain lines are ignored once there is a sentence, while a later tags line replaces
    // an earlier one.
    for (const QString& raw : reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = trimHorizontal(raw);
        if (line.toLower().startsWith(QLatin1String("tags:"))) {
            QStringList tags;
            for (const QString& piece : line.mid(5).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString tag = trimHorizontal(piece).toLower();
                // Tags of 25 or more characters are dropped whole, not shortened.
                if (!tag.isEmpty() && graphemes(tag).size() < 25)
                    tags << tag;
            }
            r.tags = tags;
        } else if (r.sentence.isEmpty()) {
            r.sentence = line; // a line of blanks leaves room for a later one
        }
    }
    if (r.sentence.isEmpty())
        r.sentence = reply.trimmed();
    if (r.tags.size() > 8)
        r.tags = r.tags.mid(0, 8);
    return r;
}

bool VisionCaption::isUsableSentence(const QString& sentence)
{
    // "A dog on sand." passes with 14 characters, 10 letters and 4 words; "Image 123456" has 12
    // characters but only 5 letters and fails. Counting graphemes makes a letter with a combining
    // accent count once.
    const QString s = sentence.trimmed();
    const QStringList chars = graphemes(s);
    if (chars.size() < 12)
        return false;
    const auto letters = std::count_if(chars.cbegin(), chars.cend(), hasLetter);
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto wordsWithLetter = std::count_if(words.cbegin(), words.cend(), hasLetter);
    return letters > 7 && wordsWithLetter > 2;
}
