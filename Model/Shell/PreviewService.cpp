/*
 * Shows one file at a time, in the desktop's previewer if that answers on the session bus and
 * otherwise in the own window. show() first takes in the path, size, time and kind through
 * setFile(), then tries the desktop; only when that fails does it set the window mode and, for
 * text, start a read on the executor. m_mode says who is showing; close() resets it but keeps the
 * file, so openFile() and revealFile() still work afterwards. setFile() invalidates m_textRun, so
 * a late read does not put an old file's text under a new path.
 */
#include "Model/Shell/PreviewService.h"

#include "Model/Search/SearchExecutor.h"
#include "Platform/Desktop/FileOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJSEngine>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace {

const QString kPreviewerService = QStringLiteral("org.gnome.NautilusPreviewer");
const QString kPreviewerPath = QStringLiteral("/org/gnome/NautilusPreviewer");

QDBusMessage previewerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kPreviewerService, kPreviewerPath, kPreviewerService, method);
}

// GNOME's previewer (sushi), started on demand by the bus. No answer within
// a few seconds, or no such service, leaves the file to the own window.
bool showOnDesktop(const QString& uri)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = previewerCall(QStringLiteral("ShowFile"));
    // No parent window (0): the previewer places itself.
    call << uri << 0 << false;
    // Blocks the calling thread for up to 3000 ms. An error reply and a timeout both come back as
    // another type than ReplyMessage and so count as not shown.
    return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

void closeOnDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(previewerCall(QStringLiteral("Close")));
}

// Bytes at the end that start a UTF-8 sequence the cut left incomplete.
qsizetype incompleteTail(const QByteArray& bytes)
{
    // A UTF-8 character has at most 4 bytes, so an unfinished one leaves at most 3 at the end. For
    // a tail of E2 82 the first step skips 82, the second finds E2 with length 3 > 2 and returns
    // 2. For C3 A9 the lead's length 2 is not more than 2, so nothing is dropped.
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = uchar(bytes.at(bytes.size() - back));
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Strict UTF-8 without NUL bytes; `cut` allows an incomplete last character.
std::optional<QString> decodeText(QByteArray bytes, bool cut)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    if (cut)
        bytes.chop(incompleteTail(bytes));
    // Stateless makes an unfinished character at the end an error instead of keeping it for a next
    // call, hence the trimming of a cut read above. The conversion happens on assignment to the
    // QString, so hasError() must be asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray head(const QString& path, qint64 bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

// Runs after each assignment of m_services, so the other methods call the slots without testing
// them.
void fillDefaults(PreviewService::Services& s)
{
    if (!s.desktop.show)
        s.desktop.show = showOnDesktop;
    if (!s.desktop.close)
        s.desktop.close = closeOnDesktop;
    if (!s.open)
        s.open = [](const QString& path) { FileOpener::open(path, QFileInfo(path).suffix().toLower(), false); };
    if (!s.reveal)
        s.reveal = [](const QString& path) { FileOpener::reveal(path); };
    if (!s.executor)
        s.executor = SearchExecutor::threadPool();
}

} // namespace

PreviewService::PreviewService(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    fillDefaults(m_services);
}

PreviewService::~PreviewService() = default;

PreviewService* PreviewService::instance()
{
    static auto* service = new PreviewService;
    return service;
}

PreviewService* PreviewServiceSingleton::create(QQmlEngine*, QJSEngine*)
{
    PreviewService* service = PreviewService::instance();
    // Without this the QML engine could take ownership and delete an object that C++ code and
    // other engines share.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

void PreviewService::setServices(Services services)
{
    // Closing comes first so that it goes through the old services, to the previewer that was
    // showing the file.
    close();
    m_textRun.invalidate();
    m_services = std::move(services);
    fillDefaults(m_services);
}

PreviewService::Kind PreviewService::classify(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return Kind::other;
    const QByteArray start = head(path, 4096);
    // A PDF may carry a few bytes before its header.
    if (start.left(1024).contains("%PDF-"))
        return Kind::pdf;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    // The reader reads only the header; a renamed or broken picture fails it.
    if (mime.name().startsWith(QLatin1String("image/")) && QImageReader(path).canRead())
        return Kind::image;
    if (mime.name().startsWith(QLatin1String("video/")) || mime.name().startsWith(QLatin1String("audio/")))
        return Kind::media;
    // An image type the reader rejected also gets here, so plain text named .png ends as text. The
    // size test tells whether the start may end inside a character: with 5000 bytes it may, with
    // 4096 it may not.
    if (decodeText(start, info.size() > start.size()))
        return Kind::text;
    return Kind::other;
}

QString PreviewService::kindName(Kind kind)
{
    switch (kind) {
    case Kind::image: return QStringLiteral("image");
    case Kind::pdf: return QStringLiteral("pdf");
    case Kind::text: return QStringLiteral("text");
    case Kind::media: return QStringLiteral("media");
    case Kind::other: break;
    }
    return QStringLiteral("other");
}

PreviewService::TextRead PreviewService::readText(const QString& path, qint64 cap)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(cap);
    const bool cut = f.size() > bytes.size();
    auto text = decodeText(bytes, cut);
    if (!text)
        return {};
    return {true, *text, cut};
}

void PreviewService::toggle(const QString& path)
{
    // m_path outlives close(), so an equal path alone does not mean that the file is showing.
    if (isShown() && path == m_path)
        close();
    else
        show(path);
}

void PreviewService::show(const QString& path)
{
    if (path.isEmpty())
        return;
    setFile(path);
    // The desktop is asked again for each file, even while the own window shows, so a preview can
    // change sides between two files.
    if (m_services.desktop.show(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded))) {
        setMode(Mode::desktop);
        return;
    }
    setMode(Mode::window);
    if (m_kind == Kind::text)
        loadText();
}

void PreviewService::close()
{
    // Done here because setMode() closes the desktop's previewer only on the way to the window.
    if (m_mode == Mode::desktop)
        m_services.desktop.close();
    setMode(Mode::none);
}

void PreviewService::follow(const QString& path)
{
    if (isShown() && !path.isEmpty() && path != m_path)
        show(path);
}

void PreviewService::openFile()
{
    if (!m_path.isEmpty())
        m_services.open(m_path);
}

void PreviewService::revealFile()
{
    if (!m_path.isEmpty())
        m_services.reveal(m_path);
}

QString PreviewService::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QUrl PreviewService::fileUrl() const
{
    return m_path.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_path);
}

QString PreviewService::ext() const
{
    return QFileInfo(m_path).suffix().toLower();
}

void PreviewService::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // The desktop's previewer goes when the own window takes over.
    if (m_mode == Mode::desktop && mode == Mode::window)
        m_services.desktop.close();
    m_mode = mode;
    Q_EMIT shownChanged();
}

void PreviewService::setFile(const QString& path)
{
    const QFileInfo info(path);
    m_path = path;
    m_size = info.size();
    m_modified = info.lastModified().toMSecsSinceEpoch() / 1000.0;
    const Kind kind = classify(path);
    // The previous file's read is dropped before its text is cleared. Every field is set before
    // the first signal goes out, so a handler sees no mix of old and new file.
    m_textRun.invalidate();
    m_text.clear();
    m_textCut = false;
    m_textLoading = false;
    const bool kindChanges = kind != m_kind;
    m_kind = kind;
    // The window changes its view first, so the view of the old kind never
    // sees the new file.
    if (kindChanges)
        Q_EMIT kindChanged();
    Q_EMIT fileChanged();
    Q_EMIT textChanged();
}

void PreviewService::loadText()
{
    m_textLoading = true;
    Q_EMIT textChanged();
    // Copied because the job runs on the executor, while m_path may change here in the meantime.
    const QString path = m_path;
    m_textRun.start(*m_services.executor, this, [path] { return readText(path); }, [this](TextRead read) {
        m_textLoading = false;
        m_text = read.text;
        m_textCut = read.cut;
        // What looked like text at its start turned out binary further in.
        if (!read.isText && m_kind == Kind::text) {
            // classify() judged 4096 bytes and this read takes up to 262144, so a NUL at byte
            // 10000 shows up only now.
            m_kind = Kind::other;
            Q_EMIT kindChanged();
        }
        Q_EMIT textChanged();
    });
}
