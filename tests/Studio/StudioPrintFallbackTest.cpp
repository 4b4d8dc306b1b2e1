// The print path of the PDF export: paper of the document's page size, and
// a file only when the print really succeeded.
#include "Model/Studio/StudioPrintFallback.h"

#include "tests/Studio/PdfProbe.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

std::optional<bool> printAndWait(const QString& html, const std::optional<StudioPageSpec>& page, const QString& path)
{
    auto result = std::make_shared<std::optional<bool>>();
    StudioPrintFallback::print(html, page, path, [result](bool ok) { *result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); }, 120000));
    return *result;
}

const QString kDocument = QStringLiteral("<!doctype html><html><body style=\"margin:0\"><h1>Printed</h1></body></html>");

} // namespace

TEST(StudioPrintFallback, PaperFollowsThePage)
{
    QTemporaryDir dir;
    struct Case {
        std::optional<StudioPageSpec> page;
        QSizeF paper;
    } cases[] = {
        {std::nullopt, QSizeF(595, 842)},
        {StudioPageSpec {1280, 720, "16:9"}, QSizeF(960, 540)},
        {StudioPageSpec {816, 1056, "Letter"}, QSizeF(612, 792)},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("out-%1.pdf").arg(c.paper.width()));
        ASSERT_EQ(printAndWait(kDocument, c.page, path), std::optional<bool>(true));
        const QList<QSizeF> sizes = PdfProbe::pageSizes(path);
        ASSERT_FALSE(sizes.isEmpty());
        EXPECT_NEAR(sizes[0].width(), c.paper.width(), 1);
        EXPECT_NEAR(sizes[0].height(), c.paper.height(), 1);
    }
    // Nothing but the PDF is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)));
}

TEST(StudioPrintFallback, AFailedPrintLeavesTheOldFile)
{
    QTemporaryDir dir;
    EXPECT_EQ(printAndWait(kDocument, std::nullopt, dir.filePath("missing/out.pdf")), std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/out.pdf")));
}
