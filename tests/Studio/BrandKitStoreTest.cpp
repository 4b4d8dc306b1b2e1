#include "Model/Studio/BrandKitStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

using namespace BrandKitStore;

namespace {

// One member of a zip written for a test.
struct Member {
    Member(QString n, QByteArray d = {}, QString link = {})
        : name(std::move(n)), data(std::move(d)), linkTarget(std::move(link))
    {
    }
    QString name;
    QByteArray data;
    QString linkTarget; // a symbolic link when set
};

bool writeZip(const QString& path, const QList<Member>& members)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.toUtf8().constData());
        if (!m.linkTarget.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.linkTarget.toUtf8().constData());
            archive_entry_set_perm(e, 0777);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, m.data.size());
        }
        archive_write_header(a, e);
        if (!m.data.isEmpty())
            archive_write_data(a, m.data.constData(), size_t(m.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class BrandKitStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("data/brandkits"));
        m_tmp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(m_tmp);
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString zip(const QString& name, const QList<Member>& members)
    {
        const QString path = m_dir.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(writeZip(path, members));
        return path;
    }
    // Work folders left in the temporary folder.
    QStringList leftovers() const
    {
        return QDir(m_tmp).entryList({QStringLiteral("korvane-brand-*")}, QDir::AllEntries | QDir::Hidden);
    }
    QStringList kitFolders() const { return QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_tmp;
    QByteArray m_oldTmp;
};

} // namespace

TEST_F(BrandKitStoreTest, StylesheetImportWritesTheKitFolderAndListsTheSameKit)
{
    const QString css = QStringLiteral(":root { --brand: #0A84FF; --font-body: 'Inter' }\nh1 { color: #0a84ff }");
    const auto kit = importKit(write(QStringLiteral("Brand_Guide-final (3).css"), css.toUtf8()), m_root);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->name, QStringLiteral("Brand Guide final"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(kit->id)
                    .hasMatch());
    EXPECT_EQ(kit->folder, QDir(m_root).filePath(kit->id));
    EXPECT_EQ(kit->colors, QStringList{QStringLiteral("#0A84FF")});
    EXPECT_EQ(kit->fonts, QStringList{QStringLiteral("Inter")});
    EXPECT_EQ(kit->css, css);
    EXPECT_EQ(kit->digest, distillDigest(css));
    EXPECT_FALSE(kit->hasSourceHTML);
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/style.css")), css);
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/digest.css")), kit->digest);
    EXPECT_FALSE(QFileInfo::exists(kit->folder + QStringLiteral("/source.html")));

    const QJsonObject manifest =
        QJsonDocument::fromJson(fileText(kit->folder + QStringLiteral("/manifest.json")).toUtf8()).object();
    EXPECT_EQ(manifest.value(QStringLiteral("name")).toString(), kit->name);
    EXPECT_TRUE(manifest.value(QStringLiteral("createdAt")).isDouble());

    const QList<BrandKit> kits = list(m_root);
    ASSERT_EQ(kits.size(), 1);
    EXPECT_EQ(kits.first(), *kit);

    // Any extension but zip and html is a stylesheet.
    const auto scss = importKit(write(QStringLiteral("theme.scss"), "a { color: red }"), m_root);
    ASSERT_TRUE(scss);
    EXPECT_EQ(scss->name, QStringLiteral("theme"));
}

TEST_F(BrandKitStoreTest, HtmlImports)
{
    const QByteArray page = "<html><head><STYLE type=\"text/css\">h1 { color: #123456 }</STYLE>"
                            "<style>p { font-family: Lato }</style></head><body>Hi</body></html>";
    const auto kit = importKit(write(QStringLiteral("Guide.HTML"), page), m_root);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->css, QStringLiteral("h1 { color: #123456 }\n\np { font-family: Lato }"));
    EXPECT_TRUE(kit->hasSourceHTML);
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/source.html")), QString::fromUtf8(page));

    const auto plain = importKit(write(QStringLiteral("plain.htm"), "<p>No styles here</p>"), m_root);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->css, QStringLiteral("/* Style reference extracted from HTML (no <style> blocks found) */\n"
                                         "<p>No styles here</p>"));
    EXPECT_TRUE(plain->hasSourceHTML);

    const QString longPage = QString(25000, QLatin1Char('x'));
    EXPECT_EQ(extractCSS(longPage).size(), 20000 + 68);

    // Nothing usable: no kit and no folder left behind.
    const QStringList before = kitFolders();
    EXPECT_FALSE(importKit(write(QStringLiteral("empty-styles.html"), "<style> </style><style></style>"), m_root));
    EXPECT_FALSE(importKit(write(QStringLiteral("blank.css"), " \n\t "), m_root));
    EXPECT_FALSE(importKit(write(QStringLiteral("zero.css"), ""), m_root));
    EXPECT_FALSE(importKit(write(QStringLiteral("latin1.css"), "a { font-family: \xE9t\xE9 }"), m_root));
    EXPECT_FALSE(importKit(m_dir.filePath(QStringLiteral("missing.css")), m_root));
    EXPECT_EQ(kitFolders(), before);
}

TEST_F(BrandKitStoreTest, ZipImportCombinesStylesheetsNotesAndLogos)
{
    QList<Member> members = {
        {QStringLiteral("b.css"), "b { color: #222222 }"},
        {QStringLiteral("a.css"), "a { color: #111111 }"},
        {QStringLiteral("copy-of-a.css"), "a { color: #111111 }"},
        {QStringLiteral("colors.css"), ":root { --brand: #0A84FF }"},
        {QStringLiteral("uploads/ignored.css"), "x { color: #999999 }"},
        {QStringLiteral(".hidden.css"), "x { color: #888888 }"},
        {QStringLiteral("brand/uploads/kept.css"), "k { color: #333333 }"},
        {QStringLiteral("docs/a/README.md"), QByteArray(13000, 'r')},
        {QStringLiteral("docs/b/readme-brand.md"), "second"},
        {QStringLiteral("img/logo.png"), QByteArray(599999, 'p')},
        {QStringLiteral("img/big-logo.png"), QByteArray(600000, 'p')},
        {QStringLiteral("img/photo.png"), "p"},
        {QStringLiteral("img/a/logo.svg"), "<svg/>"},
        {QStringLiteral("img/b/logo.svg"), "<svg id='2'/>"},
    };
    const auto kit = importKit(zip(QStringLiteral("Acme_Design-System (2).zip"), members), m_root);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->name, QStringLiteral("Acme Design System"));
    EXPECT_EQ(kit->css, QStringLiteral("/* ── colors.css ── */\n:root { --brand: #0A84FF }\n\n"
                                       "/* ── a.css ── */\na { color: #111111 }\n\n"
                                       "/* ── b.css ── */\nb { color: #222222 }\n\n"
                                       "/* ── kept.css ── */\nk { color: #333333 }"));
    EXPECT_EQ(kit->notes, QString(12000, QLatin1Char('r')));
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/notes.md")), kit->notes);
    EXPECT_EQ(kit->assets, (QStringList{QStringLiteral("assets/logo.svg"), QStringLiteral("assets/logo.png")}));
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/assets/logo.svg")), QStringLiteral("<svg/>"));
    EXPECT_EQ(QFileInfo(kit->folder + QStringLiteral("/assets/logo.png")).size(), 599999);
    EXPECT_FALSE(kit->hasSourceHTML);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(list(m_root).value(0), *kit);
}

TEST_F(BrandKitStoreTest, ZipWithoutStylesheetsUsesTheLargestPageAndTakesTwentyLogoCandidates)
{
    QList<Member> members = {
        {QStringLiteral("small.html"), "<style>s { color: #111111 }</style>"},
        {QStringLiteral("large.html"), "<style>l { color: #222222 }</style><p>more text</p>"},
    };
    for (int k = 0; k < 25; ++k)
        members << Member{QStringLiteral("icons/icon-%1.svg").arg(k, 2, 10, QLatin1Char('0')), "<svg/>"};
    const auto kit = importKit(zip(QStringLiteral("pages.zip"), members), m_root);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->css, QStringLiteral("l { color: #222222 }"));
    EXPECT_FALSE(kit->hasSourceHTML);
    EXPECT_FALSE(QFileInfo::exists(kit->folder + QStringLiteral("/source.html")));
    ASSERT_EQ(kit->assets.size(), 20);
    EXPECT_EQ(kit->assets.last(), QStringLiteral("assets/icon-19.svg"));

    EXPECT_FALSE(importKit(zip(QStringLiteral("nothing.zip"), {{QStringLiteral("a.txt"), "x"}}), m_root));
    EXPECT_FALSE(importKit(write(QStringLiteral("broken.zip"), "not a zip at all"), m_root));
    EXPECT_TRUE(leftovers().isEmpty());
}

// Outside archives never write beyond the work folder, never follow or copy
// links, and stop at the caps.
TEST_F(BrandKitStoreTest, HostileZipsAreRefusedOrDisarmed)
{
    const QString secret = write(QStringLiteral("secret/id_rsa"), "PRIVATE KEY");
    const QString escapeTarget = m_tmp + QStringLiteral("/escaped.css");

    const QString slip = zip(QStringLiteral("slip.zip"), {{QStringLiteral("ok.css"), "a { color: red }"},
                                                          {QStringLiteral("../escaped.css"), "x { }"},
                                                          {QStringLiteral("../../escaped.css"), "x { }"}});
    EXPECT_FALSE(importKit(slip, m_root));
    EXPECT_FALSE(QFileInfo::exists(escapeTarget));

    const QString absolute = zip(QStringLiteral("absolute.zip"), {{QStringLiteral("ok.css"), "a { color: red }"},
                                                                  {escapeTarget, "x { }"}});
    EXPECT_FALSE(importKit(absolute, m_root));
    EXPECT_FALSE(QFileInfo::exists(escapeTarget));

    // Links are left out: the key behind them never reaches the kit.
    const QString links = zip(QStringLiteral("links.zip"),
                              {{QStringLiteral("style.css"), "a { color: #123456 }"},
                               {QStringLiteral("theme.css"), {}, secret},
                               {QStringLiteral("logo.svg"), {}, secret},
                               {QStringLiteral("dir"), {}, QFileInfo(secret).path()},
                               {QStringLiteral("dir/logo.png"), "through the link"}});
    const auto kit = importKit(links, m_root);
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->css.contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_EQ(kit->css, QStringLiteral("/* ── style.css ── */\na { color: #123456 }"));
    // "dir" became a real folder of the work folder, not the link.
    EXPECT_EQ(kit->assets, QStringList{QStringLiteral("assets/logo.png")});
    EXPECT_EQ(fileText(kit->folder + QStringLiteral("/assets/logo.png")), QStringLiteral("through the link"));
    EXPECT_EQ(fileText(secret), QStringLiteral("PRIVATE KEY"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(secret).path() + QStringLiteral("/logo.png")));

    // Caps: too many members, too many bytes (a small zip of zeros).
    QList<Member> many;
    for (int k = 0; k < 6; ++k)
        many << Member{QStringLiteral("s%1.css").arg(k), "a { color: red }"};
    ZipLimits fewEntries;
    fewEntries.maxEntries = 5;
    EXPECT_FALSE(importKit(zip(QStringLiteral("many.zip"), many), m_root, fewEntries));
    EXPECT_TRUE(importKit(zip(QStringLiteral("many2.zip"), many), m_root));

    const QString bomb = zip(QStringLiteral("bomb.zip"), {{QStringLiteral("a.css"), "a { color: red }"},
                                                          {QStringLiteral("zeros.css"), QByteArray(4 << 20, ' ')}});
    EXPECT_LT(QFileInfo(bomb).size(), 1 << 20);
    ZipLimits smallTotal;
    smallTotal.maxTotalBytes = 1 << 20;
    EXPECT_FALSE(importKit(bomb, m_root, smallTotal));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BrandKitStoreTest, ListSortsByNameAndSkipsWhatIsNotAKit)
{
    for (const char* name : {"beta.css", "Alpha.css", "alpha2.css"})
        ASSERT_TRUE(importKit(write(QString::fromLatin1(name), "a { color: red }"), m_root));
    QDir(m_root).mkpath(QStringLiteral("foreign"));
    QDir(m_root).mkpath(QStringLiteral("no-name"));
    QFile manifest(m_root + QStringLiteral("/no-name/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"name": 3, "colors": ["#111111"]})");
    manifest.close();
    QFile plain(m_root + QStringLiteral("/plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    QStringList names;
    for (const BrandKit& kit : list(m_root))
        names << kit.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha2"), QStringLiteral("beta")}));
}

TEST_F(BrandKitStoreTest, RenameAndTheDigestCache)
{
    const auto kit = importKit(write(QStringLiteral("Brand.css"), "h1 { color: #101010 }"), m_root);
    ASSERT_TRUE(kit);
    const QString manifestPath = kit->folder + QStringLiteral("/manifest.json");
    const QString before = fileText(manifestPath);

    EXPECT_TRUE(rename(*kit, QStringLiteral("   ")));
    EXPECT_EQ(fileText(manifestPath), before);

    EXPECT_TRUE(rename(*kit, QStringLiteral(" Acme ")));
    const QJsonObject manifest = QJsonDocument::fromJson(fileText(manifestPath).toUtf8()).object();
    EXPECT_EQ(manifest.value(QStringLiteral("name")).toString(), QStringLiteral("Acme"));
    EXPECT_TRUE(manifest.value(QStringLiteral("createdAt")).isDouble());
    EXPECT_EQ(manifest.value(QStringLiteral("colors")).toVariant().toStringList(), kit->colors);
    EXPECT_EQ(list(m_root).value(0).name, QStringLiteral("Acme"));

    // The digest is a cache: kept as written, rebuilt when gone or empty.
    const QString digestPath = kit->folder + QStringLiteral("/digest.css");
    QFile edited(digestPath);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("/* hand-made */");
    edited.close();
    EXPECT_EQ(list(m_root).value(0).digest, QStringLiteral("/* hand-made */"));
    QFile::remove(digestPath);
    EXPECT_EQ(list(m_root).value(0).digest, kit->digest);
    EXPECT_EQ(fileText(digestPath), kit->digest);
}

TEST_F(BrandKitStoreTest, DeletingMovesTheKitToTheTrashOrSaysWhyNot)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    const auto kit = importKit(write(QStringLiteral("Gone.css"), "a { color: red }"), m_root);
    ASSERT_TRUE(kit);

    EXPECT_EQ(moveToTrash(*kit), QString());
    EXPECT_FALSE(QFileInfo::exists(kit->folder));
    EXPECT_TRUE(list(m_root).isEmpty());
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("data/Trash/files/")) + kit->id).isDir());

    EXPECT_FALSE(moveToTrash(*kit).isEmpty()); // already gone
    BrandKit notAKit = *kit;
    notAKit.folder = m_dir.filePath(QStringLiteral("in"));
    EXPECT_FALSE(moveToTrash(notAKit).isEmpty());
    EXPECT_TRUE(QFileInfo(notAKit.folder).isDir());
    qputenv("XDG_DATA_HOME", oldData);
}
