// Local pictures inlined as data: URIs against the asset roots, and names
// that would lead out of a root refused.
#include "Model/Studio/StudioAssetInliner.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString uriOf(const QByteArray& bytes, const char* mime)
{
    return QStringLiteral("data:") + QLatin1String(mime) + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

class StudioAssetInlinerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioAssetInliner::clearCache();
        ASSERT_TRUE(writeFile(kit() + "/assets/logo.png", "KIT-LOGO"));
        ASSERT_TRUE(writeFile(project() + "/assets/logo.png", "PROJECT-LOGO"));
        ASSERT_TRUE(writeFile(project() + "/media/chart.png", "CHART"));
        ASSERT_TRUE(writeFile(project() + "/media/chart.png.png", "CHART-TWICE"));
        ASSERT_TRUE(writeFile(project() + "/media/Team Photo.JPG", "TEAM"));
        ASSERT_TRUE(writeFile(project() + "/media/shots/a.png", "SHOT"));
        ASSERT_TRUE(writeFile(project() + "/media/map.svg", "<svg/>"));
        // Outside both roots.
        ASSERT_TRUE(writeFile(m_dir.path() + "/secret.png", "SECRET"));
        ASSERT_TRUE(writeFile(m_dir.path() + "/p/secret.png", "SECRET-TOO"));
    }

    QString kit() const { return m_dir.path() + "/kit"; }
    QString project() const { return m_dir.path() + "/p/project"; }
    QStringList roots() const { return {kit(), project()}; }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(StudioAssetInlinerTest, ReferencesBecomeDataUris)
{
    const QString chart = uriOf("CHART", "image/png");
    struct Case {
        const char* name;
        QString html;
        QString expected;
    } cases[] = {
        {"the brand kit wins over the project", "<img src=\"assets/logo.png\">",
         "<img src=\"" + uriOf("KIT-LOGO", "image/png") + "\">"},
        {"percent-escapes decoded for the lookup only", "<img src='media/Team%20Photo.JPG'> media/Team%20Photo.JPG",
         "<img src='" + uriOf("TEAM", "image/jpeg") + "'> " + uriOf("TEAM", "image/jpeg")},
        {"every occurrence, in any context", "<img src=media/chart.png>url(media/chart.png) media/chart.png",
         "<img src=" + chart + ">url(" + chart + ") " + chart},
        {"longest first", "media/chart.png.png|media/chart.png",
         uriOf("CHART-TWICE", "image/png") + "|" + chart},
        {"a missing file stays, the others inline", "media/gone.png media/chart.png", "media/gone.png " + chart},
        {"subfolders are not references", "media/shots/a.png", "media/shots/a.png"},
        {"svg type", "media/map.svg", uriOf("<svg/>", "image/svg+xml")},
        {"capitals alone are not looked at", "ASSETS/logo.png", "ASSETS/logo.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudioAssetInliner::inlineLocalAssets(c.html, roots()), c.expected) << c.name;

    EXPECT_EQ(StudioAssetInliner::inlineLocalAssets("media/chart.png", {}), "media/chart.png");
}

TEST_F(StudioAssetInlinerTest, NamesLeadingOutOfARootAreRefused)
{
    // A link inside the media folder that points outside the root.
    ASSERT_TRUE(QFile::link(m_dir.path() + "/secret.png", project() + "/media/linked.png"));
    // A link that stays inside the root is followed.
    ASSERT_TRUE(QFile::link(project() + "/media/chart.png", project() + "/media/alias.png"));
    ASSERT_TRUE(QDir().mkpath(project() + "/media/folder.png"));

    const QStringList refused = {
        "media/..%2F..%2Fsecret.png", "media/..%2Fsecret.png", "media/%2E%2E%2Fsecret.png",
        "media/..%5Csecret.png",      "media/a%00.png",        "media/linked.png",
        "media/folder.png",
    };
    for (const QString& ref : refused) {
        EXPECT_EQ(StudioAssetInliner::resolve(ref, roots()), std::nullopt) << ref.toStdString();
        const QString html = "<img src=\"" + ref + "\">";
        const QString out = StudioAssetInliner::inlineLocalAssets(html, roots());
        EXPECT_EQ(out, html) << ref.toStdString();
        EXPECT_FALSE(out.contains("U0VDUkVU")) << ref.toStdString(); // "SECRET" in Base64
    }
    EXPECT_EQ(StudioAssetInliner::inlineLocalAssets("media/alias.png", roots()), uriOf("CHART", "image/png"));
    // A stray percent sign is taken as written.
    ASSERT_TRUE(writeFile(project() + "/media/100%.png", "PERCENT"));
    EXPECT_EQ(StudioAssetInliner::inlineLocalAssets("media/100%.png", roots()), uriOf("PERCENT", "image/png"));
}

TEST_F(StudioAssetInlinerTest, ARewrittenFileIsReadAgain)
{
    const QString html = "<img src=\"media/chart.png\">";
    EXPECT_TRUE(StudioAssetInliner::inlineLocalAssets(html, roots()).contains(uriOf("CHART", "image/png")));
    // Same size, new contents (a restyled map is written in place).
    ASSERT_TRUE(writeFile(project() + "/media/chart.png", "CHARU"));
    EXPECT_TRUE(StudioAssetInliner::inlineLocalAssets(html, roots()).contains(uriOf("CHARU", "image/png")));
    // Gone: the reference stays.
    ASSERT_TRUE(QFile::remove(project() + "/media/chart.png"));
    EXPECT_EQ(StudioAssetInliner::inlineLocalAssets(html, roots()), html);
}

TEST_F(StudioAssetInlinerTest, InlinedReferencesMapBackToTheirText)
{
    const QHash<QString, QString> map =
        StudioAssetInliner::inlinedReferences("media/Team%20Photo.JPG assets/logo.png media/gone.png", roots());
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(uriOf("TEAM", "image/jpeg")), "media/Team%20Photo.JPG");
    EXPECT_EQ(map.value(uriOf("KIT-LOGO", "image/png")), "assets/logo.png");
}
