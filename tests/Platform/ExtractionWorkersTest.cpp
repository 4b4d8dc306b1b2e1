// PDF text read in korvane-extract workers: a document that makes Poppler run
// away costs its worker only, is named in the log and refused at once when it
// comes again, and the next document is read as ever.
#include "Platform/ExtractionWorkers.h"
#include "Platform/PdfText.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// One page of `glyphs` one-letter text operations in rows of 600, `step`
// points apart in a `size`-point font: small on disk (the stream compresses a
// thousandfold), large and slow once read.
QByteArray glyphPage(int glyphs, const QByteArray& size, const QByteArray& step)
{
    QByteArray row;
    for (int i = 0; i < 600; ++i)
        row += "(w) Tj " + step + " 0 Td ";
    row += "-" + QByteArray::number(600 * step.toDouble()) + " -" + step + " Td ";
    QByteArray content = "BT /F1 " + size + " Tf 0 790 Td ";
    for (int i = 0; i < glyphs / 600; ++i)
        content += row;
    content += "ET";
    // qCompress is a zlib stream after a four-byte length: FlateDecode's form.
    const QByteArray stream = qCompress(content, 9).mid(4);
    const QList<QByteArray> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
        "<</Length " + QByteArray::number(stream.size()) + "/Filter/FlateDecode>>stream\n" + stream + "\nendstream",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size " + QByteArray::number(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

qint64 residentBytes()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

} // namespace

TEST(ExtractionWorkers, TheWorkerIsBesideThePrograms)
{
    EXPECT_EQ(ExtractionWorkers::workerPath(), QStringLiteral(KORVANE_BIN_DIR "/korvane-extract"));
}

TEST(ExtractionWorkers, ARunawayDocumentCostsItsWorkerOnlyAndIsRefusedWhenItComesAgain)
{
    const QByteArray letter = MediaFixtures::pdf({"Dear tenant, the rent is due."});
    const auto before = ExtractionWorkers::pdfText(letter);
    ASSERT_TRUE(before.text.has_value()) << before.stopped.toStdString();
    EXPECT_TRUE(before.text->contains("Dear tenant"));

    // Half a million glyphs take Poppler some 80 MB: past a budget of 24 MB.
    const QByteArray bomb = glyphPage(480'000, "1", "1");
    ASSERT_LT(bomb.size(), 64 * 1024) << "small on disk";
    // Three million glyphs packed closely take it many seconds: past a second.
    const QByteArray slow = glyphPage(3'000'000, "0.2", "0.25");
    LogCapture log;
    const qint64 resident = residentBytes();
    ExtractionWorkers::Limits tight;
    tight.workBytes = 24LL * 1024 * 1024;
    const auto stopped = ExtractionWorkers::pdfText(bomb, "/home/ann/bomb.pdf", tight);
    EXPECT_FALSE(stopped.text.has_value());
    EXPECT_EQ(stopped.stopped, "needed more than 24 MB of memory");
    tight = {};
    tight.timeMs = 1000;
    const auto late = ExtractionWorkers::pdfText(slow, QString(), tight);
    EXPECT_FALSE(late.text.has_value());
    EXPECT_EQ(late.stopped, "took longer than a second");
    EXPECT_LT(residentBytes() - resident, 32LL * 1024 * 1024) << "the asking process did not take the documents' memory";
    EXPECT_EQ(log.lines(),
              (QStringList{"PDF text: stopped reading '/home/ann/bomb.pdf': it needed more than 24 MB of memory; "
                           "it is skipped from now on",
                           "PDF text: stopped reading a PDF document: it took longer than a second; it is skipped "
                           "from now on"}));

    // Again, with the usual limits: refused at once, without a worker.
    for (const QByteArray& doc : {bomb, slow}) {
        const auto again = ExtractionWorkers::pdfText(doc);
        EXPECT_FALSE(again.text.has_value());
        EXPECT_EQ(again.stopped, "was stopped before");
    }

    // The next documents are read as ever, also several at once.
    EXPECT_EQ(PdfText::documentText(letter), before.text);
    std::vector<std::thread> readers;
    std::atomic<int> read{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            if (PdfText::documentText(letter) == before.text)
                ++read;
        });
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(read.load(), 4);
}

TEST(ExtractionWorkers, WhatIsNotAPdfHasNoTextAndStopsNothing)
{
    for (const QByteArray& bytes : {QByteArray("not a pdf"), QByteArray("%PDF-1.4\n%%EOF"), MediaFixtures::imageOnlyPdf()}) {
        const auto r = ExtractionWorkers::pdfText(bytes);
        EXPECT_FALSE(r.text.has_value());
        EXPECT_TRUE(r.stopped.isEmpty()) << r.stopped.toStdString();
    }
}

// Workers end by themselves after a while without a document, and none is
// left behind, not even as a zombie; the next document starts a new one.
TEST(ExtractionWorkers, IdleWorkersEndAndAreReaped)
{
    const auto ours = [] {
        int n = 0;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (line.contains("(korvane-extract)") && rest.size() > 1 && rest[1].toLongLong() == ::getpid())
                ++n;
        }
        return n;
    };
    ExtractionWorkers::setWorkerIdleMs(300);
    const QByteArray letter = MediaFixtures::pdf({"Dear tenant, the rent is due."});
    // Let the workers of earlier tests (their idle time the usual one) go first.
    const auto text = ExtractionWorkers::pdfText(letter).text;
    ASSERT_TRUE(text.has_value());
    EXPECT_GE(ours(), 1);
    EXPECT_TRUE(waitUntil([&] { return ours() == 0; }, 30000)) << ours() << " worker(s) left";
    EXPECT_EQ(ExtractionWorkers::pdfText(letter).text, text);
    EXPECT_TRUE(waitUntil([&] { return ours() == 0; }, 30000)) << ours() << " worker(s) left";
    ExtractionWorkers::setWorkerIdleMs(20000);
}
