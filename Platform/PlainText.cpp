#include "Platform/PlainText.h"

#include <algorithm>
#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainText {

namespace {

// An open descriptor of a regular file, closed on every path when it was
// opened here. Opened without blocking, so a FIFO given as the path cannot
// hang the reader. Reads start at the file's beginning whatever the
// descriptor's offset, and leave that offset alone.
class RegularFile {
public:
    explicit RegularFile(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (p.isEmpty())
            return;
        m_fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        m_owned = true;
        measure();
    }
    explicit RegularFile(int fd) : m_fd(fd) { measure(); }
    ~RegularFile()
    {
        if (m_owned && m_fd >= 0)
            ::close(m_fd); // a failure to close changes nothing for the reader
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }

    // Up to `max` bytes from the start; false on a read error.
    bool read(qint64 max, QByteArray& out)
    {
        out.resize(qsizetype(max));
        qint64 got = 0;
        while (got < max) {
            const ssize_t n = ::pread(m_fd, out.data() + got, size_t(max - got), off_t(got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                out.clear();
                return false;
            }
            if (n == 0)
                break;
            got += n;
        }
        out.resize(qsizetype(got));
        return true;
    }

private:
    void measure()
    {
        if (m_fd < 0)
            return;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (m_owned)
                ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = st.st_size;
    }

    int m_fd = -1;
    bool m_owned = false;
    qint64 m_size = 0;
};

std::optional<QByteArray> prefixOf(RegularFile& f, qint64 maxBytes)
{
    if (!f.isOpen())
        return std::nullopt;
    QByteArray bytes;
    f.read(std::max<qint64>(0, std::min(maxBytes, f.size() + 1)), bytes);
    if (bytes.size() > maxBytes) // the file grew since it was measured
        bytes.truncate(qsizetype(maxBytes));
    return bytes;
}

std::optional<QByteArray> wholeOf(RegularFile& f, qint64 maxBytes)
{
    if (!f.isOpen() || f.size() > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    // One byte more than allowed tells a file that grew past the cap.
    if (!f.read(std::min(maxBytes, f.size()) + 1, bytes) || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QString> utf8PrefixOf(RegularFile& f, qint64 maxBytes)
{
    // One byte more than the limit tells whether the limit cut the text; only
    // then may a broken sequence at the end be the limit's doing.
    const auto bytes = prefixOf(f, maxBytes + 1);
    if (!bytes)
        return std::nullopt;
    const bool cut = bytes->size() > maxBytes;
    auto text = decodeUtf8(cut ? dropCutUtf8Tail(bytes->left(qsizetype(maxBytes))) : *bytes);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QByteArray> readPrefix(const QString& path, qint64 maxBytes)
{
    RegularFile f(path);
    return prefixOf(f, maxBytes);
}

std::optional<QByteArray> readPrefix(int fd, qint64 maxBytes)
{
    RegularFile f(fd);
    return prefixOf(f, maxBytes);
}

std::optional<QByteArray> readWhole(const QString& path, qint64 maxBytes)
{
    RegularFile f(path);
    return wholeOf(f, maxBytes);
}

std::optional<QByteArray> readWhole(int fd, qint64 maxBytes)
{
    RegularFile f(fd);
    return wholeOf(f, maxBytes);
}

QByteArray dropCutUtf8Tail(const QByteArray& bytes)
{
    // Walk back over at most three continuation bytes to the lead byte of the
    // last sequence; drop the sequence when it is shorter than its lead says.
    const qsizetype n = bytes.size();
    qsizetype i = n - 1;
    int continuation = 0;
    while (i >= 0 && continuation < 3 && (uchar(bytes[i]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i < 0)
        return bytes;
    const uchar lead = uchar(bytes[i]);
    int need = 0;
    if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    else if ((lead & 0xF8) == 0xF0)
        need = 4;
    if (need > 0 && continuation + 1 < need)
        return bytes.left(i);
    return bytes;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readUtf8File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeUtf8(bytes);
}

std::optional<QString> readUtf8Prefix(const QString& path, qint64 maxBytes)
{
    RegularFile f(path);
    return utf8PrefixOf(f, maxBytes);
}

std::optional<QString> readUtf8Prefix(int fd, qint64 maxBytes)
{
    RegularFile f(fd);
    return utf8PrefixOf(f, maxBytes);
}

namespace {

// Whether `c` is a grapheme of its own beside any other such character: Latin
// letters with their accents precomposed, the controls, the general
// punctuation. Of these only CR before LF make one grapheme together. Any
// other character (a combining mark, a joiner, a surrogate, Hangul) may join
// its neighbours, and a text holding one goes to QTextBoundaryFinder.
bool standsAlone(char16_t c)
{
    return c < 0x0300 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E);
}

bool crlfAt(const QChar* d, qsizetype i, qsizetype n)
{
    return d[i] == QLatin1Char('\r') && i + 1 < n && d[i + 1] == QLatin1Char('\n');
}

// Whether every character of `text` stands alone.
bool allStandAlone(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return standsAlone(c.unicode()); });
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (allStandAlone(text)) {
        const QChar* d = text.constData();
        const qsizetype n = text.size();
        qsizetype pairs = 0;
        for (qsizetype i = 0; i + 1 < n; ++i)
            pairs += crlfAt(d, i, n);
        return n - pairs;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::vector<qsizetype> graphemeBoundaries(const QString& text)
{
    std::vector<qsizetype> b{0};
    if (text.isEmpty())
        return b;
    const qsizetype n = text.size();
    if (allStandAlone(text)) {
        b.reserve(size_t(n) + 1);
        const QChar* d = text.constData();
        for (qsizetype i = 0; i < n;) {
            i += crlfAt(d, i, n) ? 2 : 1;
            b.push_back(i);
        }
        return b;
    }
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype p;
    while ((p = f.toNextBoundary()) != -1)
        b.push_back(p);
    return b;
}

namespace {

// Where the first `count` graphemes of `text` end, or -1 when it has fewer.
// Whether a grapheme ends at a place depends only on what comes before it and
// the one character after, so the ends inside a prefix are the whole text's,
// but for the prefix's own end: a prefix that holds `count` ends before its
// own end answers for the whole text. The prefix starts a little over twice
// `count` long and doubles until it answers, so a long text is never read to
// its end for its first few characters.
qsizetype endOfGraphemes(const QString& text, qsizetype count)
{
    if (count <= 0)
        return 0;
    // Characters that stand alone are counted directly, as far as they go: the
    // answer holds when the character after the last one counted stands
    // alone too (or the text ends there), since then it starts a grapheme.
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    qsizetype seen = 0;
    while (pos < n && seen < count && standsAlone(d[pos].unicode())) {
        pos += crlfAt(d, pos, n) ? 2 : 1;
        ++seen;
    }
    if (seen == count && (pos == n || standsAlone(d[pos].unicode())))
        return pos;
    if (seen < count && pos == n)
        return -1;
    for (qsizetype k = std::min(text.size(), 2 * count + 16);; k = std::min(text.size(), 2 * k)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), k);
        qsizetype seen = 0;
        qsizetype pos = 0;
        while (seen < count && (pos = finder.toNextBoundary()) != -1)
            ++seen;
        if (seen == count && (pos < k || k == text.size()))
            return pos;
        if (k == text.size())
            return -1;
    }
}

} // namespace

bool hasGraphemes(const QString& text, qsizetype count)
{
    return count <= 0 || (text.size() >= count && endOfGraphemes(text, count) >= 0);
}

QString leftGraphemes(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count) // every character is at least one UTF-16 unit
        return text;
    const qsizetype end = endOfGraphemes(text, count);
    return end < 0 ? text : text.left(end);
}

} // namespace PlainText
