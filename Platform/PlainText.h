// Bounded, safe reads of files on disk and the small text helpers that go with
// them: only regular files are read (never a FIFO or a device), at most a given
// number of bytes, and text is cut by user-perceived characters. Used by the
// text-extraction stand-ins (PdfText, TextRecognition), enrichment and korvane-mcp.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace PlainText {

// Reads the start of the file at `path`: at most `maxBytes` bytes. Gives nothing
// when the path is not a regular file (after following links) or cannot be opened.
// A read error part-way counts as no bytes read.
std::optional<QByteArray> readPrefix(const QString& path, qint64 maxBytes);

// Reads the whole regular file at `path`, or nothing when it is not a regular
// file, cannot be read, or is larger than `maxBytes`.
std::optional<QByteArray> readWhole(const QString& path, qint64 maxBytes);

// The same reads from a descriptor the caller opened (and keeps open), for a
// file that must be read exactly as it was checked: from its start, whatever
// the descriptor's offset, which is left as it was.
std::optional<QByteArray> readPrefix(int fd, qint64 maxBytes);
std::optional<QByteArray> readWhole(int fd, qint64 maxBytes);

// `bytes` without a trailing UTF-8 multi-byte sequence that was cut short
// (at most three bytes are dropped).
QByteArray dropCutUtf8Tail(const QByteArray& bytes);

// Strict UTF-8 decoding: nothing when `bytes` are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// The whole text of a small file the app owns (a stylesheet, a page script):
// nothing when it is missing, unreadable or not valid UTF-8.
std::optional<QString> readUtf8File(const QString& path);

// The text of a file read as UTF-8: its first `maxBytes` bytes, without a
// sequence cut by that limit (a broken sequence the file itself ends with is
// invalid). Nothing when the file cannot be read, is not valid UTF-8, or holds
// no text.
std::optional<QString> readUtf8Prefix(const QString& path, qint64 maxBytes);
std::optional<QString> readUtf8Prefix(int fd, qint64 maxBytes);

// Number of user-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString& text);
// Offsets (in UTF-16 units) of every grapheme boundary of `text`, 0 and its
// size included.
std::vector<qsizetype> graphemeBoundaries(const QString& text);
// Whether `text` has at least `count` of them (graphemeCount(text) >= count),
// reading no further into it than that takes.
bool hasGraphemes(const QString& text, qsizetype count);

// The first `count` user-perceived characters of `text` (a cut never splits an
// accented letter, an emoji or a CR LF pair).
QString leftGraphemes(const QString& text, qsizetype count);

} // namespace PlainText
