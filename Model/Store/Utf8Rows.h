// The text columns of a group of scanned rows (path, name, extension, type
// group), converted to UTF-8 into one buffer that is reused from group to
// group, so that a statement can bind them where they lie instead of each
// value being converted and copied on its own.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QStringEncoder>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class Utf8Rows {
public:
    static constexpr int kColumns = 4; // path, name, ext, group

    // Replaces what the buffer held: earlier views are no longer valid.
    void convert(const std::vector<ScannedFile>& rows);
    // A row's column; a missing type group has a null data pointer, an empty
    // text a non-null one.
    std::string_view text(size_t row, int column) const
    {
        const Span& s = m_spans[row * kColumns + size_t(column)];
        return s.length < 0 ? std::string_view() : std::string_view(m_buffer.get() + s.offset, size_t(s.length));
    }

private:
    struct Span {
        qsizetype offset = 0;
        qsizetype length = -1; // -1: null
    };
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    std::vector<Span> m_spans;
    // Stateless: nothing of one text carries into the next.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
