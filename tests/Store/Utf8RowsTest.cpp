// The text of a group of rows, converted into one buffer, reads back as each
// value converted on its own would.
#include "Model/Store/Utf8Rows.h"

#include <gtest/gtest.h>

namespace {

ScannedFile row(const QString& path, const QString& name, const QString& ext, std::optional<QString> group)
{
    ScannedFile f;
    f.path = path;
    f.name = name;
    f.ext = ext;
    f.group = std::move(group);
    return f;
}

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

} // namespace

TEST(Utf8Rows, EachColumnReadsAsItsOwnConversion)
{
    const QString loneHalf = QString("a") + QChar(0xD800); // half a surrogate pair at the end
    const std::vector<ScannedFile> rows = {
        row("/home/ana/Fotos/Café.jpg", "Café.jpg", "jpg", QString("Images")),
        row("/x/" + loneHalf, loneHalf, "", std::nullopt),
        row("/y/😀 notes", "😀 notes", "", QString("")),
    };
    Utf8Rows text;
    // A smaller group first, so the second conversion has to grow the buffer.
    text.convert({rows[2]});
    EXPECT_EQ(text.text(0, 0), utf8(rows[2].path));
    text.convert(rows);
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text.text(r, 0), utf8(rows[r].path));
        EXPECT_EQ(text.text(r, 1), utf8(rows[r].name));
        EXPECT_EQ(text.text(r, 2), utf8(rows[r].ext));
        // An empty text still has an address (it binds as '', not NULL).
        EXPECT_NE(text.text(r, 2).data(), nullptr);
    }
    EXPECT_EQ(text.text(0, 3), "Images");
    EXPECT_EQ(text.text(1, 3).data(), nullptr); // no group: NULL
    EXPECT_NE(text.text(2, 3).data(), nullptr);
    EXPECT_TRUE(text.text(2, 3).empty());
    // The half pair reads as toUtf8() has it, and did not spill into the next row.
    EXPECT_EQ(text.text(2, 0), utf8(rows[2].path));
}
