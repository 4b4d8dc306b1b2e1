#include "Model/Drive/StreamedPack.h"

#include "Model/Drive/TarStream.h"

#include "Platform/Leftovers.h"
#include "Platform/SafeMove.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

// The size hint is one of zstd's advanced parameters (the CLI's --size-hint);
// only its value is passed, through the stable ZSTD_CCtx_setParameter.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <memory>
#include <optional>

namespace StreamedPack {

namespace {

constexpr qint64 kBlock = 512;
// A unit this large is compressed in jobs of kJobBytes on zstd's own
// threads: a run takes its units up in order, so one large unit packed on
// one thread holds up every unit after it. (zstd's own job size for the
// archives' window is hundreds of megabytes, which would keep it to one
// job.) Smaller jobs lose a little of the ratio (0.2 % at 2 MB).
constexpr qint64 kThreadedBytes = qint64(4) << 20;
constexpr int kJobBytes = 2 << 20;
constexpr int kJobThreads = 4;
// The window the archives are written and read with (zstd --long=27).
constexpr int kWindowLog = 27;

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// One compressor per thread, kept between units: its tables are made once.
ZSTD_CCtx* threadCompressor()
{
    thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> cctx(ZSTD_createCCtx());
    return cctx.get();
}

// One decompressor per thread too: the read-back of every unit would
// otherwise make its window buffer afresh.
ZSTD_DCtx* threadDecompressor()
{
    thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> dctx(ZSTD_createDCtx());
    return dctx.get();
}

// The stream buffers of each thread, kept between units: with the heap the
// application keeps, each one new per unit is a mapping of its own, faulted
// in and unmapped again (pack and readBack never call each other).
struct ThreadBuffers {
    QByteArray compressed = QByteArray(int(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    QByteArray input = QByteArray(int(ZSTD_DStreamInSize()), Qt::Uninitialized);
    QByteArray output = QByteArray(int(ZSTD_DStreamOutSize()), Qt::Uninitialized);
};

ThreadBuffers& threadBuffers()
{
    thread_local ThreadBuffers buffers;
    return buffers;
}

bool setUp(ZSTD_CCtx* c, qint64 expectedBytes)
{
    ZSTD_CCtx_reset(c, ZSTD_reset_session_and_parameters);
    bool ok = !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 12))
        && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1))
        && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, kWindowLog))
        && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1));
    if (ok && expectedBytes > 0) {
        // tar adds a header block per member and pads to 10 KiB records.
        const qint64 hint = qMin<qint64>(expectedBytes + 10240, std::numeric_limits<int>::max());
        ok = !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_srcSizeHint, int(hint)));
    }
    if (ok && expectedBytes >= kThreadedBytes
        && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_nbWorkers, kJobThreads))) // a library without threads keeps one
        ZSTD_CCtx_setParameter(c, ZSTD_c_jobSize, kJobBytes);
    return ok;
}

qint64 octal(const char* field, size_t size)
{
    // GNU tar writes sizes past the octal field's reach in base 256.
    if (static_cast<unsigned char>(field[0]) & 0x80) {
        qint64 v = static_cast<unsigned char>(field[0]) & 0x7f;
        for (size_t i = 1; i < size; ++i)
            v = (v << 8) | static_cast<unsigned char>(field[i]);
        return v;
    }
    qint64 v = 0;
    size_t i = 0;
    while (i < size && (field[i] == ' ' || field[i] == '\0'))
        ++i;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
        v = v * 8 + (field[i] - '0');
    return v;
}

QByteArray cString(const char* field, size_t size)
{
    const void* nul = std::memchr(field, '\0', size);
    return QByteArray(field, nul ? static_cast<const char*>(nul) - field : qsizetype(size));
}

bool checksumMatches(const char* h)
{
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
    return sum == octal(h + 148, 8);
}

QString stripSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Lists a tar stream fed to it in pieces of any size, as `tar -tv` would:
// GNU long names, POSIX extended headers and the ustar prefix are read.
class TarLister {
public:
    void feed(const char* p, size_t n)
    {
        while (n > 0 && !m_bad) {
            if (m_ended)
                return; // the zero records after the end
            if (m_skip > 0) {
                const size_t k = size_t(qMin<qint64>(m_skip, qint64(n)));
                if (m_collect) {
                    const qint64 want = m_collectSize - m_collected.size();
                    if (want > 0)
                        m_collected.append(p, qsizetype(qMin<qint64>(want, qint64(k))));
                }
                m_skip -= qint64(k);
                p += k;
                n -= k;
                if (m_skip == 0 && m_collect)
                    collected();
                continue;
            }
            const size_t k = qMin(size_t(kBlock) - size_t(m_header.size()), n);
            m_header.append(p, qsizetype(k));
            p += k;
            n -= k;
            if (m_header.size() == kBlock) {
                header(m_header.constData());
                m_header.clear();
            }
        }
    }
    bool complete() const { return m_ended && !m_bad && !m_collect; }
    QList<KorvaneArchive::Member> members;

private:
    enum class Collect { none, longName, longLink, pax };

    void header(const char* h)
    {
        bool zero = true;
        for (int i = 0; i < kBlock && zero; ++i)
            zero = h[i] == '\0';
        if (zero) {
            m_ended = true;
            return;
        }
        if (!checksumMatches(h)) {
            m_bad = true;
            return;
        }
        qint64 size = octal(h + 124, 12);
        const char type = h[156];
        const qint64 padded = (size + kBlock - 1) / kBlock * kBlock;
        if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
            m_collect = true;
            m_kind = type == 'L' ? Collect::longName : type == 'K' ? Collect::longLink : type == 'x' ? Collect::pax
                                                                                                       : Collect::none;
            m_collectSize = size;
            m_collected.clear();
            m_skip = padded;
            if (m_skip == 0)
                collected();
            return;
        }
        QByteArray name;
        if (m_longName) {
            name = *m_longName;
        } else if (m_paxPath) {
            name = *m_paxPath;
        } else {
            name = cString(h, 100);
            // POSIX ustar keeps the start of a long name in the prefix field.
            if (std::memcmp(h + 257, "ustar\0", 6) == 0) {
                const QByteArray prefix = cString(h + 345, 155);
                if (!prefix.isEmpty())
                    name = prefix + '/' + name;
            }
        }
        if (m_paxSize)
            size = *m_paxSize;
        m_longName.reset();
        m_paxPath.reset();
        m_paxSize.reset();

        KorvaneArchive::Member m;
        using Kind = KorvaneArchive::Member::Kind;
        m.kind = (type == '0' || type == '\0' || type == '7') ? Kind::file
            : type == '5'                                    ? Kind::folder
            : type == '2'                                    ? Kind::symlink
            : type == '1'                                    ? Kind::hardlink
                                                             : Kind::other;
        // Only regular members carry their bytes in the stream.
        const bool data = m.kind == Kind::file || m.kind == Kind::other;
        m.size = m.kind == Kind::folder ? 0 : size;
        m.path = stripSlash(QFile::decodeName(name));
        members << m;
        m_skip = data ? (size + kBlock - 1) / kBlock * kBlock : 0;
    }

    void collected()
    {
        m_collect = false;
        QByteArray text = m_collected;
        if (m_kind == Collect::longName) {
            m_longName = cString(text.constData(), size_t(text.size()));
        } else if (m_kind == Collect::pax) {
            // Records of "<length> <key>=<value>\n".
            qsizetype at = 0;
            while (at < text.size()) {
                const qsizetype space = text.indexOf(' ', at);
                if (space < 0)
                    break;
                bool ok = false;
                const qsizetype length = text.mid(at, space - at).toLongLong(&ok);
                if (!ok || length <= space - at || at + length > text.size())
                    break;
                const QByteArray record = text.mid(space + 1, length - (space - at) - 2);
                const qsizetype eq = record.indexOf('=');
                if (eq > 0) {
                    const QByteArray key = record.left(eq);
                    if (key == "path")
                        m_paxPath = record.mid(eq + 1);
                    else if (key == "size")
                        m_paxSize = record.mid(eq + 1).toLongLong();
                }
                at += length;
            }
        }
    }

    QByteArray m_header;
    qint64 m_skip = 0;
    bool m_ended = false;
    bool m_bad = false;
    bool m_collect = false;
    Collect m_kind = Collect::none;
    qint64 m_collectSize = 0;
    QByteArray m_collected;
    std::optional<QByteArray> m_longName;
    std::optional<QByteArray> m_paxPath;
    std::optional<qint64> m_paxSize;
};

// Compresses what is given into `out`; ZSTD_e_end at the last call.
bool compressInto(ZSTD_CCtx* c, const char* data, size_t size, ZSTD_EndDirective mode, QFile& out,
                  QByteArray& buffer)
{
    ZSTD_inBuffer in{data, size, 0};
    for (;;) {
        ZSTD_outBuffer o{buffer.data(), size_t(buffer.size()), 0};
        const size_t left = ZSTD_compressStream2(c, &o, &in, mode);
        if (ZSTD_isError(left))
            return false;
        if (o.pos > 0 && out.write(buffer.constData(), qint64(o.pos)) != qint64(o.pos))
            return false;
        const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
        if (done)
            return true;
    }
}

// The process's file-creation mask, read without changing it.
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint v = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(v & 0777);
                }
        return mode_t(022);
    }();
    return mask;
}

} // namespace

bool pack(const QString& parent, const QStringList& names, const QString& archive,
          const KorvaneArchive::Toolbox& tools, qint64 expectedBytes)
{
    if (names.isEmpty())
        return false;
    const QFileInfo target(archive);
    // Restoring needs both tools, so nothing is packed where one is missing.
    if (KorvaneArchive::tool(QStringLiteral("tar"), tools).isEmpty() || KorvaneArchive::tool(QStringLiteral("zstd"), tools).isEmpty() || target.exists()
        || target.isSymLink())
        return false;
    // A large unit gets a compressor of its own for its threads, freed with
    // it: kept per thread, each would hold its workers' tables (about 50 MB
    // each) for the rest of the run.
    std::unique_ptr<ZSTD_CCtx, CCtxFree> ownCompressor(expectedBytes >= kThreadedBytes ? ZSTD_createCCtx() : nullptr);
    ZSTD_CCtx* c = ownCompressor ? ownCompressor.get() : threadCompressor();
    if (!c || !setUp(c, expectedBytes))
        return false;
    // Written as a hidden temporary beside the target (one file, not a work
    // folder: units are packed side by side, and each folder made and removed
    // in the archive folder would wait on the others), renamed when complete.
    Leftovers::ScratchFile part(target.absolutePath() + QStringLiteral("/.korvane-archive-XXXXXX"));
    if (!part.isValid())
        return false;
    // The temporary is private; the archive gets the mode a new file would.
    ::fchmod(part.fd(), 0666 & ~processUmask());
    QFile out;
    if (!out.open(part.fd(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(part.fd());
        ::unlink(QFile::encodeName(part.path()).constData());
        return false;
    }
    const auto discard = [&] {
        out.close();
        QFile::remove(part.path());
        return false;
    };

    QByteArray& buffer = threadBuffers().compressed;
    QElapsedTimer running;
    running.start();
    const TarStream::Result tar = TarStream::write(parent, names, [&](const char* data, size_t size) {
        if ((tools.stop && tools.stop->load()) || running.elapsed() > tools.timeoutMs)
            return false;
        return compressInto(c, data, size, ZSTD_e_continue, out, buffer);
    });
    if (!tar.ok || !compressInto(c, nullptr, 0, ZSTD_e_end, out, buffer) || !out.flush())
        return discard();
    out.close();
    return SafeMove::move(part.path(), target.absoluteFilePath()) || discard();
}

KorvaneArchive::Listing readBack(const QString& archive)
{
    KorvaneArchive::Listing listing;
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly) || in.size() <= 0)
        return listing;
    ZSTD_DCtx* d = threadDecompressor();
    if (!d || ZSTD_isError(ZSTD_DCtx_reset(d, ZSTD_reset_session_and_parameters))
        || ZSTD_isError(ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, kWindowLog)))
        return listing;
    TarLister tar;
    QByteArray& input = threadBuffers().input;
    QByteArray& output = threadBuffers().output;
    size_t frameLeft = 0; // 0 once the last frame read has ended (checksum checked)
    bool any = false;
    for (;;) {
        const qint64 n = in.read(input.data(), input.size());
        if (n < 0)
            return listing;
        if (n == 0)
            break;
        any = true;
        ZSTD_inBuffer i{input.constData(), size_t(n), 0};
        while (i.pos < i.size) {
            ZSTD_outBuffer o{output.data(), size_t(output.size()), 0};
            frameLeft = ZSTD_decompressStream(d, &o, &i);
            if (ZSTD_isError(frameLeft))
                return listing;
            tar.feed(output.constData(), o.pos);
        }
    }
    // Output still held inside the decoder.
    while (frameLeft != 0) {
        ZSTD_inBuffer i{nullptr, 0, 0};
        ZSTD_outBuffer o{output.data(), size_t(output.size()), 0};
        frameLeft = ZSTD_decompressStream(d, &o, &i);
        if (ZSTD_isError(frameLeft) || o.pos == 0)
            break;
        tar.feed(output.constData(), o.pos);
    }
    listing.members = tar.members;
    listing.complete = any && frameLeft == 0 && tar.complete();
    return listing;
}

} // namespace StreamedPack
