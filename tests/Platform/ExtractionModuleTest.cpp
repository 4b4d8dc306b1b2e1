// Finding the extraction module: the places in their order, the loader's
// reasons, and this very test program started again from another folder,
// once laid out like an install (the module in ../lib/korvane) and once
// with no module anywhere, where PDF text is unavailable, says why, and the
// log says so once.
#include "Platform/ExtractionModule.h"
#include "Platform/PdfText.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const char* kChildMode = "KORVANE_EXTRACTION_CHILD";

QString moduleInBuild() { return QStringLiteral(KORVANE_BIN_DIR "/") + ExtractionModule::fileName(); }
QString workerInBuild() { return QStringLiteral(KORVANE_BIN_DIR "/korvane-extract"); }

// This test program as another file (a hard link when the folders share a
// file system), so that it runs from `folder`.
QString placeProgram(const QString& folder)
{
    QDir().mkpath(folder);
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString to = folder + QStringLiteral("/") + QFileInfo(self).fileName();
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(to).constData()) != 0)
        QFile::copy(self, to);
    return to;
}

// Runs the child test below in the program at `program`; its output.
QString runChild(const QString& program, const QString& mode, const QString& pdf)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    env.insert(QStringLiteral("KORVANE_EXTRACTION_PDF"), pdf);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {QStringLiteral("--gtest_filter=ExtractionModuleChild.*")});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    return out;
}

} // namespace

TEST(ExtractionModuleTest, PlacesAreBesideTheProgramThenItsPrefixsLibraryFolder)
{
    // The application in bin/ and the helpers in libexec/korvane/ find the
    // one module of their prefix, and nothing outside it.
    struct Case {
        const char* exeDir;
        QStringList places;
    } cases[] = {
        {"/opt/korvane/bin",
         {"/opt/korvane/bin/libkorvane_extraction.so", "/opt/korvane/lib/korvane/libkorvane_extraction.so"}},
        {"/opt/korvane/libexec/korvane",
         {"/opt/korvane/libexec/korvane/libkorvane_extraction.so",
          "/opt/korvane/lib/korvane/libkorvane_extraction.so"}},
        {"/home/me/build/bin/", {"/home/me/build/bin/libkorvane_extraction.so",
                                 "/home/me/build/lib/korvane/libkorvane_extraction.so"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractionModule::searchPath(c.exeDir), c.places) << c.exeDir;
}

TEST(ExtractionModuleTest, TheLoaderSaysWhyAndTakesTheFirstThatLoads)
{
    QTemporaryDir tmp;
    const QString missing = tmp.filePath("a/libkorvane_extraction.so");
    const QString broken = tmp.filePath("b/libkorvane_extraction.so");
    const QString real = tmp.filePath("c/libkorvane_extraction.so");
    QDir().mkpath(tmp.filePath("b"));
    QDir().mkpath(tmp.filePath("c"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared library");
    f.close();
    ASSERT_TRUE(QFile::copy(moduleInBuild(), real));

    const ExtractionModule::Load none = ExtractionModule::loadFrom({missing});
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_EQ(none.error, "libkorvane_extraction.so was not found (looked in " + tmp.filePath("a") + ")");

    const ExtractionModule::Load bad = ExtractionModule::loadFrom({missing, broken});
    EXPECT_EQ(bad.handle, nullptr);
    EXPECT_TRUE(bad.error.startsWith(broken + ": ")) << bad.error.toStdString();

    const ExtractionModule::Load good = ExtractionModule::loadFrom({missing, broken, real});
    EXPECT_NE(good.handle, nullptr);
    EXPECT_EQ(good.path, real);
    EXPECT_TRUE(good.error.isEmpty());
}

TEST(ExtractionModuleTest, AProgramAwayFromTheModuleFindsItsInstallFolderOrSaysWhyNot)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath("letter.pdf");
    ASSERT_TRUE(writeFile(pdf, MediaFixtures::pdf({"Dear tenant"})));

    // An install: the program in bin, the module in lib/korvane.
    const QString installed = placeProgram(tmp.filePath("install/bin"));
    QDir().mkpath(tmp.filePath("install/lib/korvane"));
    ASSERT_TRUE(QFile::copy(moduleInBuild(), tmp.filePath("install/lib/korvane/libkorvane_extraction.so")));
    ASSERT_TRUE(QFile::copy(workerInBuild(), tmp.filePath("install/lib/korvane/korvane-extract")));
    runChild(installed, "loaded", pdf);

    // The module moved away (the worker that reads PDFs beside the program,
    // alone): no PDF text, and the reason.
    const QString alone = placeProgram(tmp.filePath("alone/bin"));
    ASSERT_TRUE(QFile::copy(workerInBuild(), tmp.filePath("alone/bin/korvane-extract")));
    runChild(alone, "missing", pdf);
}

// Runs only when started by the test above, in the program it placed.
TEST(ExtractionModuleChild, ReadsAPdfOrSaysWhyNot)
{
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "started by AProgramAwayFromTheModuleFindsItsInstallFolderOrSaysWhyNot";
    const QString pdf = qEnvironmentVariable("KORVANE_EXTRACTION_PDF");
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    LogCapture log;
    const auto first = PdfText::fileText(pdf);
    const auto second = PdfText::fileText(pdf);
    if (mode == "loaded") {
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(first->contains("Dear tenant"));
        EXPECT_EQ(ExtractionModule::loadedFrom(), QDir::cleanPath(exeDir + "/../lib/korvane/libkorvane_extraction.so"));
        EXPECT_TRUE(ExtractionModule::unavailableReason().isEmpty());
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
        return;
    }
    EXPECT_FALSE(first.has_value());
    EXPECT_FALSE(second.has_value());
    const QString why = ExtractionModule::unavailableReason();
    EXPECT_TRUE(why.startsWith("PDF text is unavailable: libkorvane_extraction.so was not found (looked in " + exeDir
                               + ", "))
        << why.toStdString();
    ASSERT_EQ(log.lines().size(), 1) << "logged once: " << log.lines().join("\n").toStdString();
    EXPECT_EQ(log.lines()[0], "Extraction module: " + why);
}
