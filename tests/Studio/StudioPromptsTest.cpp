// The writing model's texts: golden files for the system text in both modes
// and for full request prompts, the conditional pieces around them, the
// screenshot images and the secrets that must never go out.
#include "Model/Studio/StudioPrompts.h"

#include "Model/Studio/StudioScaffold.h"
#include "tests/Studio/GoldenText.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace StudioPrompts;

namespace {

StudioPageSpec a4()
{
    return {794, 1123, QStringLiteral("A4")};
}

// A kit with every part filled in; the digest is long enough to be used.
BrandKit fullKit()
{
    BrandKit kit;
    kit.id = QStringLiteral("KIT1");
    kit.name = QStringLiteral("Acme");
    kit.colors = {QStringLiteral("#0b3d91"), QStringLiteral("#f2a900"), QStringLiteral("#1a1a1a")};
    kit.fonts = {QStringLiteral("Inter"), QStringLiteral("Source Serif 4")};
    kit.assets = {QStringLiteral("assets/logo.svg"), QStringLiteral("assets/mark.png")};
    kit.css = QStringLiteral(":root { --brand: #0b3d91; }\nbody { font-family: Inter, sans-serif; }");
    kit.digest = QStringLiteral("/* Brand token digest */\n:root { --brand: #0b3d91; --accent: #f2a900; "
                                "--ink: #1a1a1a; --paper: #ffffff; }\n")
                 + QStringLiteral("h1 { font-family: 'Source Serif 4', serif; font-weight: 700; }\n")
                 + QStringLiteral(".card { border-radius: 12px; border: 1px solid #e5e7eb; padding: 16px; }\n");
    kit.notes = QStringLiteral("# Acme design system\nUse the mark on every cover. Keep body copy at 11pt.");
    kit.folder = QStringLiteral("/tmp/kits/KIT1");
    return kit;
}

QString repeated(QChar c, qsizetype n)
{
    return QString(n, c);
}

// Writes a small PNG into `dir` and gives its path.
QString writePng(const QTemporaryDir& dir, const QString& name)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

// ---- System text ----

TEST(StudioPrompts, SystemTextGoldenFiles)
{
    SystemInput bare; // a first build with nothing chosen
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("system-first-build-bare.txt"), systemPrompt(bare)));

    SystemInput full;
    full.page = a4();
    full.docName = QStringLiteral("Q3 review");
    full.brand = fullKit();
    full.media = {QStringLiteral("media/annual-report-fig01.jpg"), QStringLiteral("media/annual-report-p03.jpg"),
                  QStringLiteral("media/chart-1.svg")};
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("system-first-build-full.txt"), systemPrompt(full)));

    SystemInput revision = full;
    revision.scaffold = false;
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("system-revision-a4.txt"), systemPrompt(revision)));

    SystemInput revisionBare;
    revisionBare.scaffold = false;
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("system-revision-bare.txt"), systemPrompt(revisionBare)));
}

TEST(StudioPrompts, FirstBuildCarriesTheMarkerLineAndTheClassDocForThePage)
{
    SystemInput in;
    in.page = StudioPageSpec{1280, 720, QStringLiteral("16:9 slides")};
    const QString text = systemPrompt(in);
    EXPECT_TRUE(text.contains(QStringLiteral("write EXACTLY this one line where the injected styles go:\n"
                                             "<style id=\"korvane-base\">/*KORVANE-BASE*/</style>\nNever write")));
    EXPECT_TRUE(text.contains(StudioScaffold::classDoc(in.page)));
    EXPECT_FALSE(text.contains(QStringLiteral("PAGE ANATOMY")));
}

TEST(StudioPrompts, RevisionPageSentenceCutsFractionsAndFallsBackWithoutAPage)
{
    struct Case {
        std::optional<StudioPageSpec> page;
        QString sentence;
    } cases[] = {
        {a4(), QStringLiteral("every page container must be EXACTLY 794×1123px (A4) — with `page-break-after")},
        {StudioPageSpec{1280.9, 720.5, QStringLiteral("16:9")},
         QStringLiteral("every page container must be EXACTLY 1280×720px (16:9) — with")},
        {std::nullopt, QStringLiteral("(e.g. <div class=\"page\">) — exact width/height matching the format — "
                                      "794×1123px for A4 portrait, 1280×720px for 16:9 — with `page-break-after")},
    };
    for (const Case& c : cases) {
        SystemInput in;
        in.scaffold = false;
        in.page = c.page;
        const QString text = systemPrompt(in);
        EXPECT_TRUE(text.contains(c.sentence)) << c.sentence.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("KORVANE-BASE")));
    }
}

TEST(StudioPrompts, BrandTokensAreTheDigestOnlyWhenItIsLongerThan200Characters)
{
    BrandKit kit = fullKit();
    kit.css = QStringLiteral("/*css*/") + repeated(u'c', 50000);
    kit.notes.clear();

    kit.digest = QStringLiteral("/*d*/") + repeated(u'd', 195); // 200 characters
    SystemInput in;
    in.brand = kit;
    QString text = systemPrompt(in);
    const QString tokensHead = QStringLiteral("component looks) ---\n");
    const QString expectedCss = kit.css.left(40000);
    EXPECT_TRUE(text.contains(tokensHead + expectedCss + QStringLiteral("\n--- END BRAND STYLE ---")));
    EXPECT_FALSE(text.contains(kit.digest));

    kit.digest += QStringLiteral("d"); // 201 characters
    in.brand = kit;
    text = systemPrompt(in);
    EXPECT_TRUE(text.contains(tokensHead + kit.digest + QStringLiteral("\n--- END BRAND STYLE ---")));
    EXPECT_FALSE(text.contains(QStringLiteral("/*css*/")));
    EXPECT_FALSE(text.contains(QStringLiteral("BRAND GUIDELINES")));

    // Counts are of user-perceived characters: 150 accented letters written
    // with combining marks are 150 characters, not 300.
    QString combining;
    for (int i = 0; i < 150; ++i)
        combining += QStringLiteral("e\u0301");
    kit.digest = combining;
    in.brand = kit;
    EXPECT_FALSE(systemPrompt(in).contains(combining));
}

TEST(StudioPrompts, GuidelinesAreCutTo6000Characters)
{
    BrandKit kit = fullKit();
    kit.notes = repeated(u'n', 6000) + QStringLiteral("TAIL");
    SystemInput in;
    in.brand = kit;
    const QString text = systemPrompt(in);
    EXPECT_TRUE(text.contains(QStringLiteral("README) ---\n") + repeated(u'n', 6000)
                              + QStringLiteral("\n--- END GUIDELINES ---")));
    EXPECT_FALSE(text.contains(QStringLiteral("TAIL")));
}

TEST(StudioPrompts, BrandPiecesAppearOnlyWhenTheKitHasThem)
{
    BrandKit kit = fullKit();
    kit.fonts.clear();
    kit.assets.clear();
    kit.notes.clear();
    SystemInput in;
    in.brand = kit;
    const QString text = systemPrompt(in);
    EXPECT_TRUE(text.contains(QStringLiteral("component styling):\nPalette: #0b3d91 #f2a900 #1a1a1a. \n--- BRAND STYLE TOKENS")));
    EXPECT_FALSE(text.contains(QStringLiteral("Fonts: ")));
    EXPECT_FALSE(text.contains(QStringLiteral("BRAND ASSETS")));

    kit.colors.clear();
    kit.fonts = {QStringLiteral("Inter")};
    in.brand = kit;
    EXPECT_TRUE(systemPrompt(in).contains(QStringLiteral("component styling):\nFonts: Inter.\n\n--- BRAND STYLE TOKENS")));

    SystemInput none;
    none.docName = QStringLiteral("Board pack");
    const QString plain = systemPrompt(none);
    EXPECT_FALSE(plain.contains(QStringLiteral("BRAND STYLE")));
    EXPECT_FALSE(plain.contains(QStringLiteral("AVAILABLE IMAGES")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("\n\nThe document is titled “Board pack” — use that as its title unless "
                                              "asked otherwise.")));
}

// ---- Request prompt ----

TEST(StudioPrompts, RequestPromptGoldenFiles)
{
    RequestInput first;
    first.request = QStringLiteral("A two-page summary of the quarter for the board.");
    first.sourceManifest = QStringLiteral("### DOCUMENT 1 of 1: q3.csv\nPath: /home/ana/q3.csv\nregion,revenue\nNorth,120");
    first.approach = approachBlock({QStringLiteral("Read q3.csv"), QStringLiteral("Compute revenue by region")});
    first.analysis = analysisBlock(QStringLiteral("North 120, South 80. Figure: media/chart-1.svg"));
    first.dataConventions = dataConventions(true, QStringLiteral("/home/ana/.local/share/Korvane/studio/P1/media"));
    const Request firstOut = requestPrompt(first);
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("request-first-build-full.txt"), firstOut.prompt));
    EXPECT_TRUE(firstOut.images.isEmpty());

    RequestInput revision;
    revision.document = QStringLiteral("<!DOCTYPE html>\n<html><body><div class=\"page\">Hi</div></body></html>");
    revision.request = QStringLiteral("Make the heading blue.");
    revision.earlierRequests = {QStringLiteral("A one-page flyer."), QStringLiteral("Add our phone number.")};
    revision.analysis = analysisBlock(QStringLiteral("Total 200."));
    revision.dataConventions = dataConventions(true, QStringLiteral("/srv/P1/media"));
    revision.screenshots = {QStringLiteral("/nonexistent/shot-1.png"), QStringLiteral("/nonexistent/shot-2.png")};
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("request-revision-full.txt"), requestPrompt(revision).prompt));
}

TEST(StudioPrompts, BareFirstBuildPromptIsTheRequestAlone)
{
    RequestInput in;
    in.request = QStringLiteral("A one-page flyer.");
    EXPECT_EQ(requestPrompt(in).prompt,
              QStringLiteral("REQUEST: A one-page flyer.\n\nProduce the complete branded HTML document now."));
}

TEST(StudioPrompts, RevisionWithoutEarlierRequestsOrExtrasHasNoSuchBlocks)
{
    RequestInput in;
    in.document = QStringLiteral("<html>doc</html>");
    in.request = QStringLiteral("Shorter title");
    in.approach = approachBlock({QStringLiteral("unused in revisions")});
    in.sourceManifest = QStringLiteral("unused in revisions");
    EXPECT_EQ(requestPrompt(in).prompt,
              QStringLiteral("CURRENT DOCUMENT:\n<html>doc</html>\n\nREVISION REQUEST: Shorter title\n\nApply this "
                             "revision with the smallest possible change and return the complete updated HTML "
                             "document."));
}

TEST(StudioPrompts, BlocksOfTheTurnAreEmptyWithoutContent)
{
    EXPECT_EQ(approachBlock({}), QString());
    EXPECT_EQ(analysisBlock(QString()), QString());
    EXPECT_EQ(dataConventions(false, QStringLiteral("/srv/P1/media")), QString());
    EXPECT_EQ(approachBlock({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("APPROACH — the plan you're executing (already shown to the user):\n- a\n- b\n\n"));
}

TEST(StudioPrompts, ScreenshotBlockSpeaksOfOneOrMany)
{
    struct Case {
        int count;
        QString block;
    } cases[] = {
        {0, QString()},
        {1, QStringLiteral("THE USER ATTACHED 1 SCREENSHOT — study it carefully; it shows the visual state or "
                           "reference the user is describing. Base your changes on what you SEE.\n\n")},
        {2, QStringLiteral("THE USER ATTACHED 2 SCREENSHOTS — study them carefully; they show the visual state or "
                           "reference the user is describing. Base your changes on what you SEE.\n\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenshotBlock(c.count), c.block) << c.count;
}

TEST(StudioPrompts, ScreenshotsTravelAsPngDataUrlsAndOthersAreSkippedButCounted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = writePng(dir, QStringLiteral("shot-1.png"));
    QFile png2File(png);
    ASSERT_TRUE(png2File.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png2File.readAll();

    // A file that is not a PNG (say, a key file someone named as a
    // screenshot) never leaves the machine.
    const QString notImage = dir.filePath(QStringLiteral("id_ed25519"));
    QFile key(notImage);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n");
    key.close();

    RequestInput in;
    in.document = QStringLiteral("<html>doc</html>");
    in.request = QStringLiteral("Match this");
    in.screenshots = {png, dir.filePath(QStringLiteral("missing.png")), notImage};
    const Request out = requestPrompt(in);
    ASSERT_EQ(out.images.size(), 1);
    EXPECT_EQ(out.images[0], QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes.toBase64()));
    EXPECT_FALSE(out.images[0].contains(QLatin1Char('\n')));
    EXPECT_TRUE(out.prompt.startsWith(QStringLiteral("THE USER ATTACHED 3 SCREENSHOTS — study them")));
}

TEST(StudioPrompts, DataConventionsNeverPromiseAShellOrAWritableFolder)
{
    const QString text = dataConventions(true, QStringLiteral("/srv/P1/media"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("DATA & FIGURES — read the source files directly")));
    EXPECT_TRUE(text.contains(QStringLiteral("/srv/P1/media\nreferencing each in the HTML as media/<filename>.")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("shell access")));
    EXPECT_FALSE(text.contains(QStringLiteral("Save any figure")));
}

// ---- Secrets ----

TEST(StudioPrompts, CredentialShapesAreBlankedAndOrdinaryTextIsKept)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("key sk-proj-AbCdEfGhIjKlMnOpQrStUvWx12 here"), QStringLiteral("key [redacted] here")},
        {QStringLiteral("Authorization: Bearer abcdefghijklmnop123456"), QStringLiteral("Authorization: Bearer [redacted]")},
        {QStringLiteral("url(https://api.example.com/t.png?access_token=pk.abc123456789&x=1)"),
         QStringLiteral("url(https://api.example.com/t.png?access_token=[redacted]&x=1)")},
        {QStringLiteral("api_key = \"s3cr3tvalue99\""), QStringLiteral("api_key = \"[redacted]\"")},
        {QStringLiteral("AWS AKIAIOSFODNN7EXAMPLE ok"), QStringLiteral("AWS [redacted] ok")},
        {QStringLiteral("tok ghp_0123456789abcdefghijklmnopqrstuvwxyzAB"), QStringLiteral("tok [redacted]")},
        {QStringLiteral("slack xoxb-1234567890-abcdef"), QStringLiteral("slack [redacted]")},
        {QStringLiteral("a\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\nb"),
         QStringLiteral("a\n[redacted]\nb")},
        // Ordinary stylesheet and prose stay as written.
        {QStringLiteral(":root { --token-accent: #f2a900; } input[type=password] { border: 0 }"),
         QStringLiteral(":root { --token-accent: #f2a900; } input[type=password] { border: 0 }")},
        {QStringLiteral("The bearer of good news asked for a secret plan."),
         QStringLiteral("The bearer of good news asked for a secret plan.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutSecrets(c.in), c.out) << c.in.toStdString();
}

TEST(StudioPrompts, NamedSecretsNeverReachEitherText)
{
    const QString apiKey = QStringLiteral("zz-custom-endpoint-key-4471");
    BrandKit kit = fullKit();
    kit.notes = QStringLiteral("Map tiles use token ") + apiKey + QStringLiteral(" and a Bearer abcdefghijklmnopqrstu.");
    SystemInput system;
    system.brand = kit;
    system.docName = QStringLiteral("Doc");
    system.secrets = {apiKey, QStringLiteral("short")};
    const QString systemText = systemPrompt(system);
    EXPECT_FALSE(systemText.contains(apiKey));
    EXPECT_FALSE(systemText.contains(QStringLiteral("abcdefghijklmnopqrstu")));
    EXPECT_TRUE(systemText.contains(QStringLiteral("Map tiles use token [redacted] and a Bearer [redacted].")));

    RequestInput request;
    request.document = QStringLiteral("<html><p>key: ") + apiKey + QStringLiteral("</p><p>sk-live-notnamed0000000000000</p></html>");
    request.request = QStringLiteral("Tidy up");
    request.analysis = analysisBlock(QStringLiteral("password=hunter2hunter2"));
    request.secrets = {apiKey};
    const QString prompt = requestPrompt(request).prompt;
    EXPECT_FALSE(prompt.contains(apiKey));
    EXPECT_FALSE(prompt.contains(QStringLiteral("hunter2hunter2")));
    // The document itself keeps everything but named values, so edit blocks
    // copied from it still match.
    EXPECT_TRUE(prompt.contains(QStringLiteral("<p>sk-live-notnamed0000000000000</p>")));

    RequestInput first;
    first.request = QStringLiteral("Build it");
    first.sourceManifest = QStringLiteral("### DOCUMENT 1 of 1: env.txt\nOPENAI=sk-AbCdEfGhIjKlMnOpQrStUvWxYz");
    EXPECT_FALSE(requestPrompt(first).prompt.contains(QStringLiteral("sk-AbCdEfGhIjKlMnOpQrStUvWxYz")));
}
