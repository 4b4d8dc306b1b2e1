#include "Model/Store/Utf8Rows.h"

#include <algorithm>
#include <cstring>

namespace {

// Text with a surrogate may hold half a pair, which the encoder and toUtf8()
// replace differently; such text takes toUtf8()'s way, as everywhere else.
bool hasSurrogate(const QString& text)
{
    bool any = false;
    for (const QChar c : text)
        any |= c.isSurrogate();
    return any;
}

char* copyOf(const QByteArray& bytes, char* out)
{
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    return out + bytes.size();
}

} // namespace

void Utf8Rows::convert(const std::vector<ScannedFile>& rows)
{
    auto columns = [](const ScannedFile& row) {
        return std::array<const QString*, kColumns>{&row.path, &row.name, &row.ext,
                                                    row.group ? &*row.group : nullptr};
    };
    qsizetype needed = 1; // never a null buffer, so an empty text has an address
    for (const ScannedFile& row : rows)
        for (const QString* text : columns(row))
            if (text)
                needed += m_encoder.requiredSpace(text->size());
    if (needed > m_capacity) {
        m_capacity = std::max(needed, m_capacity * 2);
        m_buffer = std::make_unique_for_overwrite<char[]>(size_t(m_capacity));
    }
    m_spans.resize(rows.size() * kColumns);
    char* const start = m_buffer.get();
    char* out = start;
    Span* span = m_spans.data();
    for (const ScannedFile& row : rows)
        for (const QString* text : columns(row)) {
            if (!text) {
                *span++ = Span{};
                continue;
            }
            char* const end = hasSurrogate(*text) ? copyOf(text->toUtf8(), out) : m_encoder.appendToBuffer(out, *text);
            *span++ = Span{out - start, end - out};
            out = end;
        }
}
