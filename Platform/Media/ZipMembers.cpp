#include "Platform/Media/ZipMembers.h"

#include "Platform/PlainText.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ZipMembers {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool matchFrom(const QString& p, qsizetype pi, const QString& n, qsizetype ni)
{
    while (pi < p.size()) {
        const QChar c = p.at(pi);
        if (c == QLatin1Char('*')) {
            // Collapse runs of stars, then try every split of the rest.
            while (pi < p.size() && p.at(pi) == QLatin1Char('*'))
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = ni; k <= n.size(); ++k)
                if (matchFrom(p, pi, n, k))
                    return true;
            return false;
        }
        if (ni >= n.size())
            return false;
        if (c != QLatin1Char('?') && c != n.at(ni))
            return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

} // namespace

bool matches(const QString& pattern, const QString& name) { return matchFrom(pattern, 0, name, 0); }

std::optional<QByteArray> read(const QString& path, const QString& pattern, qint64 cap)
{
    // Only regular files: a folder package or a FIFO is never opened.
    if (!QFileInfo(path).isFile() || cap <= 0)
        return std::nullopt;
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a)
        return std::nullopt;
    archive_read_support_format_zip(a.get());
    archive_read_support_filter_none(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 65536) != ARCHIVE_OK)
        return std::nullopt;

    QByteArray out;
    bool capped = false;
    archive_entry* entry = nullptr;
    while (!capped) {
        const int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF || rc == ARCHIVE_FATAL)
            break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            continue;
        const char* raw = archive_entry_pathname_utf8(entry);
        if (!raw)
            raw = archive_entry_pathname(entry);
        if (!raw || archive_entry_filetype(entry) != AE_IFREG || !matches(pattern, QString::fromUtf8(raw)))
            continue;
        char buffer[65536];
        for (;;) {
            const qint64 room = cap - out.size();
            if (room <= 0) {
                capped = true;
                break;
            }
            const la_ssize_t n = archive_read_data(a.get(), buffer, size_t(std::min<qint64>(room, sizeof buffer)));
            if (n <= 0) // end of member, or a damaged one: keep what came
                break;
            out.append(buffer, qsizetype(n));
        }
    }
    if (capped)
        out = PlainText::dropCutUtf8Tail(out);
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace ZipMembers
