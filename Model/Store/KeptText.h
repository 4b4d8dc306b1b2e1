// Texts kept in memory and searched the way SQLite compares and matches
// them: byte checks for UTF-8 that SQLite reads as written, ASCII folding,
// its BINARY and NOCASE collations, and a substring search for terms that
// many texts are searched for in one go.
#pragma once

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KeptText {

// True when the bytes are UTF-8 that SQLite reads character by character the
// way they are written: no overlong forms, no surrogates, no U+FFFE or U+FFFF
// (SQLite reads those as U+FFFD), nothing above U+10FFFF, no NUL (LIKE stops
// there). On such texts a byte-wise search, with ASCII letters folded, finds
// exactly what LIKE finds: every match starts and ends on a character.
inline bool plainUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= size_t(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char cc = s[i + size_t(k)];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const char32_t least = more == 1 ? 0x80 : (more == 2 ? 0x800 : 0x10000);
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

inline char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline void foldAscii(std::string& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        s[i] = foldAscii(s[i]);
}

// memcmp, then the shorter first: SQLite's BINARY collation, and NOCASE on
// texts whose ASCII letters are folded already.
inline int compareBytes(std::string_view a, std::string_view b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// SQLite's NOCASE collation: bytes compared with ASCII letters folded, then the shorter first.
inline int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(foldAscii(a[i]));
        const auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// One search term, ASCII letters folded, prepared once for many searches.
// The search moves a window along the text and looks at the pair of bytes
// under its end: a pair the term does not hold moves it a whole term length
// on, a pair it holds moves the term's last such pair under it, and the pair
// of the term's end starts a full comparison. A pair is hashed to one byte;
// the first byte of the pair is within the compared part, and given it the
// hash names the second, so the comparison needs not look at the last byte.
struct Needle {
    explicit Needle(std::string t) : text(std::move(t))
    {
        const size_t m = text.size();
        if (m < 2)
            return;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        m1 = m - 1;
        std::fill(std::begin(shift), std::end(shift), 0);
        for (size_t i = 1; i < m1; ++i)
            shift[pairHash(p + i)] = i;
        shift1 = m1 - shift[pairHash(p + m1)];
        shift[pairHash(p + m1)] = m1;
    }
    // The pair p[-1], p[0] as one byte.
    static unsigned pairHash(const unsigned char* p) { return (unsigned(p[0]) - (unsigned(p[-1]) << 3)) & 255u; }

    // Where the term first occurs in `hay` at or after `from`; npos when nowhere. Not for an empty term.
    size_t find(std::string_view hay, size_t from) const
    {
        const size_t m = text.size();
        if (from >= hay.size() || hay.size() - from < m)
            return std::string_view::npos;
        const auto* base = reinterpret_cast<const unsigned char*>(hay.data());
        if (m == 1) {
            const void* hit = std::memchr(base + from, text[0], hay.size() - from);
            return hit ? size_t(static_cast<const unsigned char*>(hit) - base) : std::string_view::npos;
        }
        const unsigned char* h = base + from;
        const unsigned char* end = base + hay.size() - m; // the last window's start
        while (h <= end) {
            size_t step = 0;
            do {
                h += m1;
                step = shift[pairHash(h)];
            } while (step == 0 && h <= end);
            h -= step;
            if (step < m1)
                continue;
            if (std::memcmp(h, text.data(), m1) == 0)
                return size_t(h - base);
            h += shift1;
        }
        return std::string_view::npos;
    }

    std::string text;
    size_t m1 = 0;
    size_t shift1 = 0;
    size_t shift[256];
};

// Where `needle` first occurs in `hay` at or after `from`; npos when nowhere
// (an empty needle is found at `from`). For long texts searched once per
// term: sixteen places are tried at a time for the needle's first and last
// byte, and only where both are in place are the bytes between compared.
inline size_t findFrom(std::string_view hay, size_t from, std::string_view needle)
{
    const size_t n = hay.size();
    const size_t m = needle.size();
    if (from > n || n - from < m)
        return std::string_view::npos;
    if (m == 0)
        return from;
#if defined(__SSE2__)
    if (m >= 2) {
        const char* h = hay.data();
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i last = _mm_set1_epi8(needle[m - 1]);
        size_t i = from;
        // Both loads stay inside the text: the last byte read is i + m - 2 + 16 < n.
        for (; i + m - 1 + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
            auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (mask != 0) {
                const size_t at = i + size_t(__builtin_ctz(mask));
                if (std::memcmp(h + at + 1, needle.data() + 1, m - 2) == 0)
                    return at;
                mask &= mask - 1;
            }
        }
        return hay.find(needle, i);
    }
#endif
    return hay.find(needle, from);
}

// The orders rows kept in memory can be ranked by: the ones the search
// pipeline builds (each ending in the row id), and the path alone.
enum class OrderKey { modified, size, name, ext, path };
struct KeptOrder {
    OrderKey key;
    bool descending;
};

inline std::optional<KeptOrder> keptOrder(const QString& order)
{
    static const std::pair<QLatin1String, KeptOrder> orders[] = {
        {QLatin1String("file.modified ASC, file.rowid ASC"), {OrderKey::modified, false}},
        {QLatin1String("file.modified DESC, file.rowid DESC"), {OrderKey::modified, true}},
        {QLatin1String("file.size ASC, file.rowid ASC"), {OrderKey::size, false}},
        {QLatin1String("file.size DESC, file.rowid DESC"), {OrderKey::size, true}},
        {QLatin1String("file.name COLLATE NOCASE ASC, file.rowid ASC"), {OrderKey::name, false}},
        {QLatin1String("file.name COLLATE NOCASE DESC, file.rowid DESC"), {OrderKey::name, true}},
        {QLatin1String("file.ext COLLATE NOCASE ASC, file.rowid ASC"), {OrderKey::ext, false}},
        {QLatin1String("file.ext COLLATE NOCASE DESC, file.rowid DESC"), {OrderKey::ext, true}},
        {QLatin1String("file.path"), {OrderKey::path, false}},
    };
    for (const auto& [text, o] : orders)
        if (order == text)
            return o;
    return std::nullopt;
}

// Keeps the first `limit` of `rows` in the order `before` (a total order),
// sorted: they are picked in linear time, then only they are sorted.
template <class Row, class Before>
void keepFirst(std::vector<Row>& rows, size_t limit, Before&& before)
{
    const size_t keep = std::min(rows.size(), limit);
    const auto cut = rows.begin() + std::ptrdiff_t(keep);
    if (keep < rows.size())
        std::nth_element(rows.begin(), cut, rows.end(), before);
    std::sort(rows.begin(), cut, before);
    rows.resize(keep);
}

} // namespace KeptText
