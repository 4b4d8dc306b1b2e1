#include "mcp-server/MCPContent.h"

#include "Platform/PdfText.h"
#include "Platform/PlainText.h"
#include "Platform/TextRecognition.h"

#include <QFile>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MCPContent {

namespace {

// The text after the last dot of the last path component, lower-cased.
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QByteArray procEntry(int fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd); }

std::optional<QString> joined(const QStringList& regions)
{
    if (regions.isEmpty())
        return std::nullopt;
    return regions.join(QLatin1Char(' '));
}

} // namespace

OpenedFile::OpenedFile(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty())
        return;
    // First only the place: an O_PATH descriptor opens nothing, so a FIFO or
    // a device behind the path is never opened.
    const int place = ::open(p.constData(), O_PATH | O_CLOEXEC);
    if (place < 0)
        return;
    struct stat st {};
    if (::fstat(place, &st) == 0 && S_ISREG(st.st_mode)) {
        // Opening the place's /proc entry opens the very file the place holds,
        // not whatever the path names by now.
        m_fd = ::open(procEntry(place).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat opened {};
        if (m_fd >= 0
            && (::fstat(m_fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ::close(place);
    if (m_fd < 0)
        return;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(procEntry(m_fd).constData(), buf, sizeof buf);
    if (n > 0 && size_t(n) < sizeof buf)
        m_realPath = QFile::decodeName(QByteArray(buf, qsizetype(n)));
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const QSet<QString>& imageExts()
{
    static const QSet<QString> exts = {
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("webp"),
    };
    return exts;
}

std::optional<QString> ocr(const QString& path, QString* refusal)
{
    const TextRecognition::Reading reading = TextRecognition::readFile(path);
    if (refusal)
        *refusal = reading.refusal;
    return joined(reading.regions);
}

std::optional<Extracted> extract(const OpenedFile& file, qsizetype maxChars, QString* refusal)
{
    if (!file.isOpen())
        return std::nullopt;
    return extract(file.descriptor(), file.realPath(), maxChars, refusal);
}

std::optional<Extracted> extract(int fd, const QString& realPath, qsizetype maxChars, QString* refusal)
{
    if (fd < 0)
        return std::nullopt;
    const QString ext = extensionOf(realPath);
    if (ext == QLatin1String("pdf")) {
        const auto bytes = PlainText::readWhole(fd, PdfText::kMaxFileBytes);
        const auto text = bytes ? PdfText::documentText(*bytes) : std::nullopt;
        if (!text || text->isEmpty())
            return std::nullopt;
        return Extracted{PlainText::leftGraphemes(*text, maxChars), QStringLiteral("Poppler")};
    }
    if (imageExts().contains(ext)) {
        const auto bytes = PlainText::readWhole(fd, TextRecognition::kMaxFileBytes);
        std::optional<QString> text;
        if (bytes) {
            const TextRecognition::Reading reading = TextRecognition::read(*bytes);
            if (refusal)
                *refusal = reading.refusal;
            text = joined(reading.regions);
        }
        if (!text || text->isEmpty())
            return std::nullopt;
        return Extracted{PlainText::leftGraphemes(*text, maxChars), QStringLiteral("Tesseract OCR")};
    }
    const auto text = PlainText::readUtf8Prefix(fd, maxChars);
    if (!text)
        return std::nullopt;
    return Extracted{*text, QStringLiteral("text")};
}

std::optional<Extracted> extract(const QString& path, qsizetype maxChars, QString* refusal)
{
    const OpenedFile file(path);
    return extract(file, maxChars, refusal);
}

} // namespace MCPContent
