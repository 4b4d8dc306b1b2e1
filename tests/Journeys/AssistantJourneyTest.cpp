// The assistant as a new user meets it with an agent command-line tool for
// its engine (a stand-in "claude" on PATH, the only engine this computer
// has): the agent plans "pdfs over 5 mb", which lists the two big reports of
// the indexed Documents folder and not the small one; ZIP asks where to save
// through the real save dialog, the package preview lists the two reports,
// Confirm writes the zip there (`unzip -l` lists both), and Undo takes it
// away again, which the receipt says. The screen is read through its
// accessibility tree, where the controls are found by their role and name,
// and by text recognition to judge what is drawn.
#include "tests/Journeys/JourneyControls.h"
#include "tests/Journeys/JourneyPreamble.h"

#include "tests/support/MediaFixtures.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

// A one-page PDF of `bytes` or a little more: a title over a photo-like
// picture (noise, stored uncompressed, so its size is what it weighs).
QByteArray assistantJourneyBigPdf(const QByteArray& title, qsizetype bytes)
{
    const int width = 1200;
    const int height = int(bytes / (width * 3)) + 1;
    QByteArray pixels(qsizetype(width) * height * 3, Qt::Uninitialized);
    QRandomGenerator noise{quint32(bytes)};
    for (char& c : pixels)
        c = char(noise.generate() & 0xff);
    const QByteArray content = "BT /F1 28 Tf 72 740 Td (" + title + ") Tj ET\nq 468 0 0 " + QByteArray::number(468 * height / width)
        + " 72 120 cm /Im1 Do Q\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
            + QByteArray::number(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length "
            + QByteArray::number(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// What a program prints, with its exit status.
QString assistantJourneyRun(const QString& program, const QStringList& args, int* status = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

} // namespace

TEST(AssistantJourney, BigPdfsZippedThroughTheSaveDialogAndTheZipUndone)
{
    const QByteArray oldPath = qgetenv("PATH");
    // The screen is read as a screen reader reads it, and by text recognition.
    const AccessibleSession speaking;
    JourneyDesktop desktop;
    // The agent tool, in a folder of its own first on PATH: asked to plan a
    // request (the planner's prompt on standard input), it answers with a
    // file search for PDFs, as the real tool would; anything else gets a
    // line of prose. It notes each run.
    const QString agentBin = desktop.home().root() + "/agent-bin";
    const QString agentRuns = desktop.home().root() + "/agent-runs";
    ASSERT_TRUE(writeFile(agentBin + "/claude",
                          "#!/bin/sh\n"
                          "prompt=$(cat)\n"
                          "case \"$prompt\" in\n"
                          "*\"Interpret the user's request\"*)\n"
                          "  echo plan >> '" + QFile::encodeName(agentRuns) + "'\n"
                          "  echo '{\"intent\": \"searchFiles\", \"confidence\": 0.9, \"rationale\": \"PDF files over 5 MB.\", "
                          "\"keywords\": null, \"typeGroup\": \"PDF\", \"source\": null, \"action\": null, "
                          "\"useCurrentResults\": false, \"clarificationQuestion\": null, \"missingField\": null, "
                          "\"choices\": []}' ;;\n"
                          "*)\n"
                          "  echo other >> '" + QFile::encodeName(agentRuns) + "'\n"
                          "  echo 'I found nothing to add.' ;;\n"
                          "esac\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(agentBin + "/claude").constData(), 0755), 0);
    qputenv("PATH", QFile::encodeName(agentBin) + ":" + oldPath);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
    if (!desktop.start())
        GTEST_SKIP() << desktop.why().toStdString();
    for (const char* tool : {"unzip", "pdfinfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";

    const QString home = desktop.home().home();
    const QString reports = home + "/Documents/Reports";
    ASSERT_TRUE(writeFile(reports + "/annual report.pdf", assistantJourneyBigPdf("Annual report", 6'500'000)));
    ASSERT_TRUE(writeFile(reports + "/budget 2025.pdf", assistantJourneyBigPdf("Budget 2025", 7'500'000)));
    ASSERT_TRUE(writeFile(reports + "/minutes.pdf", MediaFixtures::pdf({"Minutes of the board meeting"})));
    // They are real PDFs, and only two weigh over 5 MB.
    for (const char* name : {"annual report.pdf", "budget 2025.pdf", "minutes.pdf"}) {
        int status = 0;
        const QString info = assistantJourneyRun("pdfinfo", {reports + "/" + name}, &status);
        EXPECT_EQ(status, 0) << name << ": " << info.toStdString();
    }
    ASSERT_GT(QFileInfo(reports + "/annual report.pdf").size(), 6'000'000);
    ASSERT_LT(QFileInfo(reports + "/minutes.pdf").size(), 100'000);
    // The Documents folder is a chosen source, as the Sources screen stores it.
    KorvaneRun app(desktop);
    ASSERT_TRUE(startOnHome(desktop, app,
                            QStringLiteral(R"({"korvane.onboarded": true, "korvane.appearance": "light", "korvane.selectedRoots": ["%1"]})")
                              .arg(home + "/Documents")
                              .toUtf8()));
    // The top bar's refresh (a round arrow without a label).
    QString why;
    const std::optional<AtspiNode> refresh = waitForControl("push button", "^Refresh$", &why);
    ASSERT_TRUE(refresh) << why.toStdString();
    // Once the refresh the application may start by itself is over, the
    // button offers another.
    QString read;
    const auto idle = [](const QList<AtspiNode>& t) {
        return std::any_of(t.begin(), t.end(), [](const AtspiNode& n) {
            return n.showing && n.role == "push button" && n.name == "Refresh"
                && n.description.startsWith("Refresh the index now");
        });
    };
    ASSERT_TRUE(waitForAtspiTree(QStringLiteral("Korvane"), idle, kHangMs, &read)) << read.toStdString();
    desktop.hover(refresh->box.center());
    ASSERT_TRUE(desktop.waitForText("Refresh the index now", kHangMs)) << desktop.screenText().toStdString();
    ASSERT_TRUE(pressControl("push button", "^Refresh$", &why)) << why.toStdString();
    // The home page counts the three files once they are indexed; the top
    // bar's "Ask Korvane" says who answers: the agent tool, the only engine here.
    const std::optional<QList<AtspiNode>> indexed = waitForAtspiTree(
        QStringLiteral("Korvane"), [](const QList<AtspiNode>& t) { return countAtspi(t, "label", "3 findable files") > 0; },
        kHangMs, &read);
    ASSERT_TRUE(indexed) << read.toStdString();
    const auto ask = std::find_if(indexed->begin(), indexed->end(), [](const AtspiNode& n) {
        return n.showing && n.role == "push button" && n.name == "Ask Korvane" && !n.description.isEmpty();
    });
    ASSERT_NE(ask, indexed->end());
    EXPECT_EQ(ask->description, "Ask questions across your whole library — answered by Claude Code");
    desktop.shot("journey-assistant-0-indexed");

    ASSERT_TRUE(pressControl("push button", "^Ask Korvane$", &why)) << why.toStdString();
    ASSERT_TRUE(desktop.waitForText("your library", kHangMs)) << desktop.screenText().toStdString();
    desktop.type("pdfs over 5 mb");
    desktop.key("Return");
    // The two big reports, as cards; the small one is not among them.
    const auto bigOnes = [](const QList<AtspiNode>& t) {
        return countAtspi(t, "list item", "annual report.pdf") == 1 && countAtspi(t, "list item", "budget 2025.pdf") == 1;
    };
    const std::optional<QList<AtspiNode>> cards = waitForAtspiTree(QStringLiteral("Korvane"), bigOnes, kHangMs, &read);
    ASSERT_TRUE(cards) << read.toStdString() << desktop.screenText().toStdString();
    EXPECT_EQ(countAtspi(*cards, "list item", "minutes.pdf"), 0);
    // The agent planned the request, once, and was asked nothing else; the
    // chat says how it read the request.
    EXPECT_EQ(readAll(agentRuns), "plan\n");
    EXPECT_TRUE(desktop.showsWords("Interpreted as file search", kHangMs)) << desktop.screenText().toStdString();
    QStringList shownOrder;
    for (const AtspiNode& n : *cards)
        if (n.showing && n.role == "list item")
            shownOrder << reports + "/" + n.name;
    desktop.shot("journey-assistant-1-cards");

    // ZIP asks where to save the package: the save dialog, titled so,
    // starting in the home folder on the proposed name.
    ASSERT_TRUE(pressControl("push button", "^ZIP$", &why)) << why.toStdString() << treeNow();
    ASSERT_TRUE(desktop.waitForText("Preview package", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-assistant-2-save-prompt");
    // The save dialog comes up with the keys on the proposed name, marked
    // but for its extension: typing replaces it.
    const QString proposed = keysOnFileName();
    EXPECT_TRUE(proposed.startsWith("Korvane Package ") && proposed.endsWith(".zip")) << proposed.toStdString();
    desktop.type("big reports");
    const QString zip = home + "/big reports.zip";
    desktop.shot("journey-assistant-3-save-dialog");
    EXPECT_EQ(desktop.mappedWindowNames(), QStringList{"Korvane"});
    // (Qt's own dialog buttons do not take a screen reader's press: the
    // box the tree gives is clicked.)
    ASSERT_TRUE(clickControl(desktop, "push button", "^Save$", &why)) << why.toStdString();

    // The preview: what it makes, of what, where; nothing on disk yet.
    const auto previewed = [](const QList<AtspiNode>& t) { return countAtspi(t, "panel", "Review: Make ZIP package") > 0; };
    const std::optional<QList<AtspiNode>> preview = waitForAtspiTree(QStringLiteral("Korvane"), previewed, kHangMs, &read);
    ASSERT_TRUE(preview) << read.toStdString() << desktop.screenText().toStdString();
    desktop.shot("journey-assistant-4-preview");
    QStringList lines;
    QString destination;
    for (const AtspiNode& n : *preview) {
        if (n.showing && n.role == "label" && n.name.startsWith(home + "/"))
            lines << n.name;
        if (n.showing && n.role == "label" && n.name.startsWith("Destination: "))
            destination = n.name;
    }
    // (In the order of the cards.)
    EXPECT_EQ(lines, shownOrder);
    EXPECT_EQ(destination, "Destination: " + zip);
    EXPECT_EQ(std::find_if(preview->begin(), preview->end(), [](const AtspiNode& n) {
                  return n.showing && n.name == "Review: Make ZIP package";
              })->description,
              "2 items · 14.0 MB");
    EXPECT_FALSE(QFileInfo::exists(zip));

    // Confirm: the zip is made where the dialog said, holding the two
    // reports; the receipt says so and offers Undo.
    ASSERT_TRUE(pressControl("push button", "^Confirm$", &why)) << why.toStdString() << treeNow();
    const auto made = [](const QList<AtspiNode>& t) {
        return countAtspi(t, "label", "Make ZIP package: 2 succeeded") > 0 && countAtspi(t, "push button", "Undo") > 0;
    };
    ASSERT_TRUE(waitForAtspiTree(QStringLiteral("Korvane"), made, kHangMs, &read)) << read.toStdString() << desktop.screenText().toStdString();
    ASSERT_TRUE(QFileInfo(zip).isFile());
    int status = 0;
    const QString listing = assistantJourneyRun("unzip", {"-l", zip}, &status);
    EXPECT_EQ(status, 0) << listing.toStdString();
    // Its members, by the name column (the last of each row).
    QStringList members;
    static const QRegularExpression row(QStringLiteral(R"(^\s*\d+\s+\d{4}-\d\d-\d\d\s+\d\d:\d\d\s+(.+)$)"));
    for (const QString& line : listing.split('\n'))
        if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
            members << m.captured(1).trimmed();
    members.sort();
    EXPECT_EQ(members, (QStringList{"annual report.pdf", "budget 2025.pdf"})) << listing.toStdString();
    const QString test = assistantJourneyRun("unzip", {"-tq", zip}, &status);
    EXPECT_EQ(status, 0) << test.toStdString();
    EXPECT_TRUE(desktop.waitForText("Make ZIP package: 2 succeeded", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-assistant-5-zipped");

    // Undo takes the zip away; the receipt says so and offers no second undo.
    ASSERT_TRUE(pressControl("push button", "^Undo$", &why)) << why.toStdString();
    const auto undone = [](const QList<AtspiNode>& t) {
        return countAtspi(t, "label", "Make ZIP package: 2 succeeded · Undone") > 0 && countAtspi(t, "push button", "Undo") == 0;
    };
    ASSERT_TRUE(waitForAtspiTree(QStringLiteral("Korvane"), undone, kHangMs, &read)) << read.toStdString() << desktop.screenText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_TRUE(QFileInfo::exists(reports + "/annual report.pdf") && QFileInfo::exists(reports + "/budget 2025.pdf"));
    EXPECT_TRUE(desktop.waitForText("Undone", kHangMs)) << desktop.screenText().toStdString();
    desktop.shot("journey-assistant-6-undone");

    EXPECT_TRUE(endsClean(desktop, app));
}
