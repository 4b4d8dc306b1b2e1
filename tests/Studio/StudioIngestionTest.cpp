// Ingestion at the start of a turn: PDF sources give their pictures (and
// planned page renders) to the media once each, within the budgets.
#include "tests/Studio/StudioSourcesFixture.h"

using namespace PdfFixtures;

namespace {

// Builds a reply with one plan entry per file. The pages text goes in as raw JSON, so it must be
// an array such as "[]" or "[1,2]". The leading "Plan:" makes the parser find the array inside
// prose.
QString planReply(const QStringList& files, const QString& pages, bool figures)
{
    QStringList items;
    for (const QString& f : files)
        items << QStringLiteral("{\"file\":\"%1\",\"render_pages\":%2,\"figures\":%3}")
                     .arg(f, pages, figures ? "true" : "false");
    return QStringLiteral("Plan:\n[") + items.join(",") + "]";
}

} // namespace

TEST_F(StudioSourcesTest, IngestionWithoutPdfSourcesDoesNothing)
{
    st->addSource(StudioSources::recordFor(put("notes.md")));
    EXPECT_TRUE(ingest().isEmpty());
    // Finding nothing to extract must not create a project as a side effect.
    EXPECT_FALSE(st->projectID().has_value());
    EXPECT_TRUE(st->media().isEmpty());
}

TEST_F(StudioSourcesTest, TwoPdfsGiveTheirFiguresWithoutPlanningOrPageRenders)
{
    const QByteArray cover = noisyJpeg(200, 150, 1);
    // Report.pdf holds a noisy and a flat picture, yet only one figure is expected from it below:
    // the flat one is left out.
    st->addSource(StudioSources::recordFor(pdf("Report.pdf", {cover, flatJpeg(300, 300)})));
    st->addSource(StudioSources::recordFor(pdf("Q3 Deck.PDF", {noisyJpeg(160, 120, 2), noisyJpeg(160, 120, 3)})));

    const QStringList progress = ingest();
    EXPECT_TRUE(model->requests.isEmpty()); // no planner for two PDFs
    // The count runs over the PDFs being mined, and the closing empty string clears the progress
    // line.
    EXPECT_EQ(progress, (QStringList{"Extracting from Report.pdf (1/2)…", "Extracting from Q3 Deck.PDF (2/2)…", ""}));
    // Media follow the order in which the sources were added, while the folder listing below is
    // sorted by name. A space in a PDF's name becomes a hyphen in its pictures' names. The .mined
    // markers lie in the same folder but are not media.
    EXPECT_EQ(st->media(), (QStringList{"media/Report-fig01.jpg", "media/Q3-Deck-fig01.jpg", "media/Q3-Deck-fig02.jpg"}));
    EXPECT_EQ(mediaFiles(), (QStringList{"Q3-Deck-fig01.jpg", "Q3-Deck-fig02.jpg", "Q3-Deck.mined", "Report-fig01.jpg",
                                         "Report.mined"}));
    EXPECT_EQ(read(openFolder() + "/media/Report-fig01.jpg").toLatin1().size() > 0, true);
    // Where each file came from is kept with the project.
    const StudioMediaOrigins::Map origins = StudioMediaOrigins::read(openFolder());
    // Origins are keyed by bare file name, without the media folder, and cover the markers as well
    // as the pictures.
    EXPECT_EQ(origins.value("Report-fig01.jpg"), home.root() + "/files/Report.pdf");
    EXPECT_EQ(origins.value("Q3-Deck.mined"), home.root() + "/files/Q3 Deck.PDF");

    // The next turn finds every marker: nothing to do, no progress line.
    EXPECT_TRUE(ingest().isEmpty());
    EXPECT_EQ(st->media().size(), 3);
}

TEST_F(StudioSourcesTest, ThreePdfsFollowThePlanWithinThePageBudget)
{
    st->restoreChoices(std::nullopt, ChatEngine::onDevice);
    // Ten flat pages per PDF: the plan asks for figures too, but flat pictures yield none, so all
    // the media expected below are page renders.
    QList<QByteArray> pages;
    for (int k = 0; k < 10; ++k)
        pages << flatJpeg(300, 200);
    for (const QString name : {"alpha.pdf", "beta.pdf", "gamma.pdf"})
        st->addSource(StudioSources::recordFor(pdf(name, pages)));
    // The plan asks for all ten pages of each of the three PDFs, 30 in total, so both the limit
    // for one PDF and the limit for the turn come into play.
    model->answer = [](const QString&, const QString&) {
        return ScriptedReply::ok(planReply({"alpha.pdf", "beta.pdf", "gamma.pdf"}, "[1,2,3,4,5,6,7,8,9,10]", true));
    };

    const QStringList progress = ingest("a photo brochure");
    EXPECT_EQ(progress, (QStringList{"Reading 3 source documents…", "Deciding which pages and figures to extract…",
                                     "Extracting from alpha.pdf (1/3)…", "Extracting from beta.pdf (2/3)…",
                                     "Extracting from gamma.pdf (3/3)…", ""})); // gamma: figures only
    // Three PDFs are enough to ask for a plan, with a single request covering them all.
    ASSERT_EQ(model->requests.size(), 1);
    EXPECT_EQ(model->requests.at(0).instructions, StudioImageryPlan::systemPrompt());
    EXPECT_TRUE(model->requests.at(0).prompt.startsWith(
        "REQUEST: a photo brochure\n\nSOURCE DOCUMENTS:\n=== alpha.pdf (10 pages) ===\n[[PAGE 1]] (no extractable"));

    QStringList expected;
    for (const QString stem : {"alpha", "beta"})
        for (int p = 1; p <= 8; ++p)
            expected << QStringLiteral("media/%1-p%2.jpg").arg(stem).arg(p, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(st->media(), expected); // 8 + 8 + 0: the page budget is 16
    EXPECT_TRUE(mediaFiles().contains("gamma.mined")); // mentioned, nothing left for it

    // A second turn: every PDF is mined; no plan is asked for.
    EXPECT_TRUE(ingest().isEmpty());
    EXPECT_EQ(model->requests.size(), 1);
    EXPECT_EQ(st->media().size(), 16);
}

TEST_F(StudioSourcesTest, AnUnusablePlanFallsBackToFiguresForEveryPdf)
{
    st->restoreChoices(std::nullopt, ChatEngine::onDevice);
    for (int k = 1; k <= 3; ++k)
        st->addSource(StudioSources::recordFor(pdf(QString("doc%1.pdf").arg(k), {noisyJpeg(100, 100, k)})));
    // A bare object holds no array, so the reply gives no picks. That counts as having no plan,
    // and every PDF is mined for its figures.
    model->answer = [](const QString&, const QString&) { return ScriptedReply::ok("{\"file\":\"doc1.pdf\"}"); };
    ingest();
    EXPECT_EQ(st->media(), (QStringList{"media/doc1-fig01.jpg", "media/doc2-fig01.jpg", "media/doc3-fig01.jpg"}));

    // A plan that leaves a PDF out: it gets nothing but its marker.
    for (int k = 4; k <= 6; ++k)
        st->addSource(StudioSources::recordFor(pdf(QString("doc%1.pdf").arg(k), {noisyJpeg(100, 100, k)})));
    // This plan is valid, so leaving a PDF out is taken as a decision and not as a failure: doc5
    // and doc6 have figures but give none. The empty page list asks for no renders.
    model->answer = [](const QString&, const QString&) { return ScriptedReply::ok(planReply({"doc4.pdf"}, "[]", true)); };
    ingest();
    // The first three media come from the earlier ingestion, so only the entries after them belong
    // to this plan.
    EXPECT_EQ(st->media().mid(3), QStringList{"media/doc4-fig01.jpg"});
    EXPECT_TRUE(mediaFiles().contains("doc5.mined"));
    EXPECT_TRUE(mediaFiles().contains("doc6.mined"));
}

TEST_F(StudioSourcesTest, PdfsWithTheSameStemNeverOverwriteEachOthersPictures)
{
    // Different seeds give the two pictures different bytes, so the comparison below can tell
    // whose picture ended up in which file.
    const QByteArray first = noisyJpeg(120, 120, 11);
    const QByteArray second = noisyJpeg(120, 120, 12);
    const QString a = pdf("2023/Report.pdf", {first});
    const QString b = pdf("2024/Report.pdf", {second});
    st->addSource(StudioSources::recordFor(a));
    st->addSource(StudioSources::recordFor(b));
    ingest();

    // The PDF mined first keeps the plain stem. The second gets a base made from the stem and its
    // own path, computed here with the same function so that the test does not fix its form.
    const QString own = StudioSources::distinctBase("Report", b);
    EXPECT_EQ(st->media(), (QStringList{"media/Report-fig01.jpg", "media/" + own + "-fig01.jpg"}));
    QFile fa(openFolder() + "/media/Report-fig01.jpg"), fb(openFolder() + "/media/" + own + "-fig01.jpg");
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    // The bytes match exactly, so an embedded JPEG is copied out as it is and not encoded again.
    EXPECT_EQ(fa.readAll(), first);
    EXPECT_EQ(fb.readAll(), second);
    EXPECT_TRUE(mediaFiles().contains("Report.mined"));
    EXPECT_TRUE(mediaFiles().contains(own + ".mined"));

    // Removing the first takes only its own picture and marker.
    st->removeSource(a);
    EXPECT_EQ(st->media(), QStringList{"media/" + own + "-fig01.jpg"});
    EXPECT_FALSE(mediaFiles().contains("Report.mined"));
    EXPECT_TRUE(mediaFiles().contains(own + ".mined"));
}

TEST_F(StudioSourcesTest, AStopBeforeMiningLeavesTheRestForTheNextTurn)
{
    for (int k = 1; k <= 2; ++k)
        st->addSource(StudioSources::recordFor(pdf(QString("doc%1.pdf").arg(k), {noisyJpeg(100, 100, k)})));
    // A turn stopped before its stages run reaches ingestion already stopped.
    usable = {ChatEngine::onDevice};
    st->restoreChoices(std::nullopt, ChatEngine::onDevice);
    model->answer = [](const QString&, const QString&) { return ScriptedReply::ok("<p>reply</p>"); };
    st->send("make it");
    // Stopping right after sending, before control returns to the event loop, means that the turn
    // is already stopped when its stages get to run. The wait below then lets it wind down.
    st->stop(); // before the turn's stages run
    EXPECT_TRUE(waitUntil([&] { return !st->thinking(); }));
    // A missing marker is what makes the next turn mine this PDF, so a stopped turn must not leave
    // one behind.
    EXPECT_FALSE(mediaFiles().contains("doc1.mined"));
    EXPECT_TRUE(st->progress().isEmpty());
}

TEST_F(StudioSourcesTest, ATurnMinesItsPdfSourcesBeforeWriting)
{
    usable = {ChatEngine::onDevice};
    st->restoreChoices(std::nullopt, ChatEngine::onDevice);
    st->addSource(StudioSources::recordFor(pdf("Report.pdf", {noisyJpeg(140, 100, 21)})));
    // The scripted page already refers to the figure by the name that mining will give it.
    const QString page = "<!doctype html><html><head><style id=\"korvane-base\">/*KORVANE-BASE*/</style></head><body>"
                         + QString(400, 'x') + "<img src=\"media/Report-fig01.jpg\"></body></html>";
    model->answer = [page](const QString&, const QString&) { return ScriptedReply::ok(page); };

    st->send("a one-page summary");
    // The longer limit leaves room for a whole turn, with both mining and writing. Later checks
    // read the first request, so a timeout ends the test here.
    ASSERT_TRUE(waitUntil([&] { return !st->thinking(); }, 30000));
    EXPECT_EQ(st->media(), QStringList{"media/Report-fig01.jpg"});
    ASSERT_EQ(model->requests.size(), 1); // the writing call only: no plan for one PDF
    // The writing request can name the picture only if mining finished before the request was
    // built, which is how the order of the two steps is proved.
    EXPECT_TRUE(model->requests.at(0).instructions.contains("media/Report-fig01.jpg"));
    EXPECT_EQ(st->versions().size(), 1);
    EXPECT_TRUE(st->progress().isEmpty());
}
