// The Encrypt page and the vault unlock sheet inside the main window, over
// the vault state filled as its operations would fill it: vault files in the
// vault folder (one opened with passwords, one with the fingerprint, one
// damaged), files chosen for a new vault, and an unlocked protected list.
// The figures, rows and enabled states of both tabs, the tabs kept in the
// state and the revealed passwords kept by the page, and the sheet shown
// exactly while a vault waits to be unlocked. Light and dark, wide and
// narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/RadioGroupByKeys.h"

#include "Model/Collections/PromptHost.h"
#include "Model/Vault/EncryptScreenTexts.h"
#include "Model/Vault/VaultFile.h"
#include "Model/Vault/VaultState.h"
#include "Model/Vault/ZipLock.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>

namespace {

bool writeMakingFolders(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A vault file as the vault format lays it out: the magic, the header's
// length and header, then a nonce, a body and a tag (never opened here).
QByteArray vaultBytes(const QJsonObject& header, int body)
{
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray len(4, '\0');
    qToBigEndian<quint32>(quint32(json.size()), len.data());
    return "KVT1" + len + json + QByteArray(12, 'n') + QByteArray(body, 'c') + QByteArray(16, 't');
}

ProtectedItem protectedItem(const QString& dir, const QString& name, bool isDir, const QString& password, QDateTime date)
{
    return ProtectedItem{name, dir + "/" + name, dir + "/" + name + ".zip", isDir, date, password};
}

} // namespace

class EncryptScreenTest : public RadioGroupTest {
protected:
    void SetUp() override
    {
        RadioGroupTest::SetUp();
        adjustServices = [this](AppServices& s) { s.secrets = secrets; };
    }

    VaultState& vault() { return *state->vault(); }

    QString text(const QString& name)
    {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QStringLiteral("<missing>");
    }
    bool visible(const QString& name) { return shown(name) != nullptr; }
    bool disabled(QQuickItem* it) { return it && it->property("disabled").toBool(); }
    QQuickItem* inside(const QString& within, const QString& name) { return findItem(item(within), name); }
    QString insideText(const QString& within, const QString& name)
    {
        QQuickItem* it = inside(within, name);
        return it ? it->property("text").toString() : QStringLiteral("<missing>");
    }
    QString metric(const QString& name) { return item(name) ? item(name)->property("v").toString() : "<missing>"; }

    void click(QQuickItem* it)
    {
        ASSERT_TRUE(it);
        ASSERT_TRUE(it->isVisible());
        // Scrolled into view first, as a person would.
        const QRectF where = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        if (where.bottom() > window()->height() || where.top() < 60)
            scrollTo(it);
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(200);
    }
    void click(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        click(it);
    }
    void type(QQuickItem* field, const QString& text)
    {
        ASSERT_TRUE(field);
        click(field);
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        settle(50);
    }

    // Scrolls the page so that `it` is in view.
    void scrollTo(QQuickItem* it)
    {
        QQuickItem* page = item("encryptScreen")->childItems().value(0);
        ASSERT_TRUE(page && it);
        QQuickItem* content = page->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(content);
        const double y = it->mapToItem(content, QPointF(0, 0)).y();
        page->setProperty("contentY", std::clamp(y - 120, 0.0, std::max(0.0, page->property("contentHeight").toDouble() - page->height())));
        settle(100);
    }
    void scrollTop()
    {
        item("encryptScreen")->childItems().value(0)->setProperty("contentY", 0);
        settle(100);
    }

    QString vaultDir() const { return Paths::dataFolder() + "/Vaults"; }

    // Three vault files: "Taxes 2024" (passwords, 3 items), "Photos"
    // (fingerprint, 1 item) and a damaged one.
    void makeVaults()
    {
        ASSERT_TRUE(writeMakingFolders(vaultDir() + "/Taxes 2024.korvanevault",
                          vaultBytes({{"method", "pw"}, {"salt", "AAECAwQFBgcICQoLDA0ODw=="}, {"iter", 200000},
                                      {"files", 3}, {"name", "Taxes 2024"}},
                                     2'400'000)));
        ASSERT_TRUE(writeMakingFolders(vaultDir() + "/Photos.korvanevault",
                          vaultBytes({{"method", "bio"}, {"keyTag", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                      {"files", 1}, {"name", "Photos"}},
                                     5000)));
        ASSERT_TRUE(writeMakingFolders(vaultDir() + "/Damaged.korvanevault", "KVT1 not a vault"));
    }

    // A real vault "Taxes" in the vault folder, of one small file, opened by
    // the passwords "one", "two" and "three".
    void sealVault()
    {
        const QString parent = home.root() + "/sealed";
        ASSERT_TRUE(writeMakingFolders(parent + "/q3.txt", "q3"));
        ASSERT_TRUE(QDir().mkpath(vaultDir()));
        const VidaverEraru::Method method{VidaverEraru::Method::Kind::passwords, {"one", "two", "three"}};
        ASSERT_TRUE(VidaverEraru::seal(parent, {"q3.txt"}, vaultDir() + "/Taxes.korvanevault", method, "Taxes", {}));
    }

    // Files chosen for the next vault: a folder of two files and an empty file.
    void chooseItems()
    {
        const QString src = home.home() + "/Documents";
        ASSERT_TRUE(writeMakingFolders(src + "/Reports/q3.pdf", QByteArray(1'000'000, 'r')));
        ASSERT_TRUE(writeMakingFolders(src + "/Reports/q4.pdf", QByteArray(500'000, 'r')));
        ASSERT_TRUE(writeMakingFolders(src + "/empty-notes.txt", QByteArray()));
        vault().addEncPaths({src + "/Reports", src + "/empty-notes.txt"});
        ASSERT_TRUE(waitUntil([&] { return vault().encCount() == 2; }));
        settle(100);
    }

    // The protected list unlocked (the first unlock makes the list's key
    // without asking) with a folder and two files recorded in it, whose
    // passwords are short, middling and long.
    void unlockList()
    {
        // A fresh list each time (a list made by an earlier state object
        // would ask for the login password).
        secrets->items.clear();
        QFile::remove(ProtectedRegistry::fileURL());
        vault().unlockRegistry();
        ASSERT_TRUE(waitUntil([&] { return vault().registryUnlocked(); }));
        const QString dir = home.home() + "/Documents";
        const QDateTime when(QDate(2026, 3, 14), QTime(9, 26), Qt::LocalTime);
        bool saved = false;
        vault().recordProtected({protectedItem(dir, "salary.xlsx", false, "correct-horse-battery", when.addDays(-30)),
                                 protectedItem(dir, "passport-scan.pdf", false, "blue-heron", when.addDays(-2)),
                                 protectedItem(dir, "Contracts", true, "abc", when)},
                                [&](bool ok) { saved = ok; });
        ASSERT_TRUE(waitUntil([&] { return saved && vault().protectedModel()->rowCount() == 3; }));
        settle(100);
    }

    // The list as the next unlock shows it again (that unlock would ask for
    // the login password, which a test cannot give).
    void showListAgain(const QList<ProtectedItem>& rows)
    {
        vault().protectedModel()->show(rows);
        Q_EMIT vault().protectedItemsChanged();
        vault().setRegistryUnlocked(true);
        settle(100);
    }

    // Opens the page and waits for its own refresh of the vault folder.
    QQuickWindow* openPage(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen("encrypt", scheme);
        if (!w)
            return nullptr;
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(200);
        return w;
    }

    void leaveAndReturn()
    {
        state->shell()->goScreen("home");
        settle(300);
        state->shell()->goScreen("encrypt");
        settle(500);
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(200);
    }

    bool sheetShown()
    {
        QObject* s = sheet("vault.unlockVaultPath");
        return s && s->property("visible").toBool() && shown("vaultUnlockSheet");
    }

    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    PinnedLocale locale;
};

TEST_F(EncryptScreenTest, EmptyVaultTabShowsTheFiguresTheMethodsAndNoLists)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(shown("encryptScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(visible("vaultSection"));
        EXPECT_FALSE(visible("quickSection"));
        EXPECT_TRUE(item("tabVault")->property("active").toBool());

        EXPECT_EQ(metric("vaultMetric0"), "AES-256");
        EXPECT_EQ(metric("vaultMetric1"), "3 passwords");
        EXPECT_EQ(metric("vaultMetric2"), "0");
        // No items: no count, no "Clear", no list, and nothing to encrypt.
        EXPECT_FALSE(item("encItemsLabel")->property("count").isValid());
        EXPECT_FALSE(visible("encClear"));
        EXPECT_FALSE(visible("encItems"));
        EXPECT_TRUE(disabled(item("encryptVault")));
        EXPECT_FALSE(visible("encStatus"));
        EXPECT_FALSE(visible("vaultList"));

        // A fingerprint can't be checked here: the chip says so and does nothing.
        EXPECT_EQ(insideText("methodFingerprint", "chipTitle"), "Fingerprint (unavailable)");
        EXPECT_TRUE(item("methodFingerprint")->property("disabled").toBool());
        click("methodFingerprint");
        EXPECT_EQ(vault().encMethod(), "passwords");
        // Nor does Tab stop on it: from "Three passwords" it goes on to the
        // first password, and a screen reader hears it as not focusable.
        item("methodPasswords")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Tab);
        settle(50);
        EXPECT_EQ(w->activeFocusItem(), inside("encPassword0", "passwordField0"))
            << "Tab went to " << (w->activeFocusItem() ? qPrintable(w->activeFocusItem()->objectName()) : "nothing");
        EXPECT_FALSE(item("methodFingerprint")->activeFocusOnTab());
        vault().setBiometricsAvailable(false);
        settle(50);
        EXPECT_TRUE(visible("passwordsPanel"));
        EXPECT_FALSE(visible("fingerprintPanel"));
        EXPECT_EQ(text("passwordsCaption"), EncryptScreenTexts::passwordsCaption());
        for (int i = 0; i < 3; ++i) {
            QQuickItem* field = inside("encPassword" + QString::number(i), "passwordField" + QString::number(i));
            ASSERT_TRUE(field);
            EXPECT_EQ(field->property("echoMode").toInt(), 2); // TextInput.Password
            EXPECT_EQ(field->property("placeholderText").toString(), "Password " + QString::number(i + 1));
        }
        shots(w, "encrypt-vault-empty-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Choosing files for a vault does not push the key method and its password
// fields down under the pointer: the list keeps its place, and a long list
// scrolls inside it.
TEST_F(EncryptScreenTest, PasswordFieldsKeepTheirPlaceAsItemsAreChosen)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const auto places = [this] {
        QList<QPointF> out;
        for (const QString& name : QStringList{"methodPasswords", "encPassword0", "encPassword2"})
            out << item(name)->mapToScene(QPointF(0, 0));
        return out;
    };
    const QList<QPointF> empty = places();
    EXPECT_TRUE(visible("encItemsEmpty"));
    chooseItems();
    EXPECT_FALSE(visible("encItemsEmpty"));
    EXPECT_EQ(places(), empty) << "two items";
    const QString more = home.home() + "/More";
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(writeMakingFolders(more + QString("/part-%1.txt").arg(i), "x"));
        paths << more + QString("/part-%1.txt").arg(i);
    }
    vault().addEncPaths(paths);
    ASSERT_TRUE(waitUntil([&] { return vault().encCount() == 8; }));
    settle(100);
    EXPECT_EQ(places(), empty) << "eight items";
    EXPECT_TRUE(item("encItem:part-5.txt")); // in the list, scrolled to
    vault().clearEncItems();
    settle(100);
    EXPECT_EQ(places(), empty) << "none again";
    shots(w, "encrypt-vault-items-kept-place-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(EncryptScreenTest, FilledVaultTabListsItemsAndVaultsWithTheirButtons)
{
    makeVaults();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // The page's own refresh listed the vault folder.
        ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes 2024") != nullptr; }));
        chooseItems();

        EXPECT_EQ(item("encItemsLabel")->property("count").toString(), QString::fromUtf8("2 · 1.5 MB"));
        EXPECT_TRUE(visible("encClear"));
        EXPECT_EQ(insideText("encItem:Reports", "encItemSize"), "1.5 MB");
        EXPECT_EQ(inside("encItem:Reports", "encItemIcon")->property("name").toString(), "folder.fill");
        EXPECT_EQ(insideText("encItem:empty-notes.txt", "encItemSize"), QString::fromUtf8("—"));
        EXPECT_EQ(inside("encItem:empty-notes.txt", "encItemIcon")->property("name").toString(), "doc.fill");
        EXPECT_FALSE(disabled(item("encryptVault")));

        EXPECT_EQ(metric("vaultMetric2"), "3");
        EXPECT_EQ(item("vaultsLabel")->property("count").toString(), "3");
        EXPECT_EQ(insideText("vault:Taxes 2024", "vaultDetail"), QString::fromUtf8("3 passwords · 3 items · 2.4 MB"));
        EXPECT_EQ(inside("vault:Taxes 2024", "vaultUnlock")->property("title").toString(), QString::fromUtf8("Unlock…"));
        EXPECT_EQ(insideText("vault:Photos", "vaultDetail").section(QString::fromUtf8(" · "), 0, 1),
                  QString::fromUtf8("Fingerprint · 1 item"));
        EXPECT_EQ(inside("vault:Photos", "vaultUnlock")->property("title").toString(), "Unlock (fingerprint)");
        EXPECT_EQ(insideText("vault:Damaged", "vaultDetail").section(QString::fromUtf8(" · "), 0, 1),
                  QString::fromUtf8("3 passwords · 0 items"));
        // Sorted by name.
        EXPECT_LT(item("vault:Damaged")->mapToScene({0, 0}).y(), item("vault:Photos")->mapToScene({0, 0}).y());
        EXPECT_LT(item("vault:Photos")->mapToScene({0, 0}).y(), item("vault:Taxes 2024")->mapToScene({0, 0}).y());
        shots(w, "encrypt-vault-filled-" + scheme);
        scrollTo(item("vaultsLabel"));
        shots(w, "encrypt-vault-list-" + scheme);
        scrollTop();

        // While a vault is decrypted, every unlock button waits.
        vault().setUnlocking(true);
        settle(50);
        for (const QString name : {"Taxes 2024", "Photos", "Damaged"})
            EXPECT_TRUE(disabled(inside("vault:" + name, "vaultUnlock"))) << name.toStdString();
        vault().setUnlocking(false);
        settle(50);
        EXPECT_FALSE(disabled(inside("vault:Photos", "vaultUnlock")));

        // While one is built: the status line in the accent, the spinner, the button waits.
        vault().setEncStatus(QString::fromUtf8("Encrypting 2 items…"));
        vault().setEncrypting(true);
        settle(50);
        EXPECT_TRUE(visible("encSpinner"));
        EXPECT_TRUE(disabled(item("encryptVault")));
        EXPECT_EQ(text("encStatus"), QString::fromUtf8("Encrypting 2 items…"));
        EXPECT_EQ(item("encStatus")->property("color").value<QColor>(), Vesperin::instance()->sky());
        vault().setEncrypting(false);
        settle(50);
        EXPECT_FALSE(visible("encSpinner"));
        EXPECT_EQ(item("encStatus")->property("color").value<QColor>(), Vesperin::instance()->fgMuted());

        // Removing a row: the other stays and the label follows at once.
        click(inside("encItem:Reports", "encItemRemove"));
        EXPECT_EQ(vault().encCount(), 1);
        EXPECT_FALSE(item("encItem:Reports"));
        EXPECT_EQ(item("encItemsLabel")->property("count").toString(), QString::fromUtf8("1 · —"));
        click("encClear");
        EXPECT_EQ(vault().encCount(), 0);
        EXPECT_FALSE(visible("encItems"));
        EXPECT_TRUE(disabled(item("encryptVault")));

        // "Show in Files" shows the vault file itself.
        QString revealed;
        state->fileActions()->revealInFiles = [&](const QString& path) { revealed = path; };
        scrollTo(item("vault:Photos"));
        click(inside("vault:Photos", "vaultReveal"));
        EXPECT_EQ(revealed, vaultDir() + "/Photos.korvanevault");
        scrollTop();

        // A vault that arrives while another page shows is listed on return.
        ASSERT_TRUE(writeMakingFolders(vaultDir() + "/Archive " + scheme + ".korvanevault",
                          vaultBytes({{"method", "pw"}, {"salt", "AAECAwQFBgcICQoLDA0ODw=="}, {"iter", 200000},
                                      {"files", 1}, {"name", "Archive"}},
                                     100)));
        leaveAndReturn();
        EXPECT_TRUE(waitUntil([&] { return item("vault:Archive " + scheme) != nullptr; }));
        ASSERT_TRUE(QFile::remove(vaultDir() + "/Archive " + scheme + ".korvanevault"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(EncryptScreenTest, PasswordFieldsWriteTheStateAndTheFingerprintMethodShowsItsOwnPanel)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    type(inside("encPassword1", "passwordField1"), "second");
    EXPECT_EQ(vault().encPasswords(), (QStringList{"", "second", ""}));
    // The state emptying the passwords empties the fields.
    vault().setEncPasswords({"", "", ""});
    settle(50);
    EXPECT_EQ(inside("encPassword1", "passwordField1")->property("text").toString(), "");

    // A fingerprint method chosen while no fingerprint can be checked: the
    // chip stays faint and disabled but drawn chosen, and the panel explains.
    vault().setEncMethod("touchID");
    settle(50);
    EXPECT_EQ(metric("vaultMetric1"), "Fingerprint");
    EXPECT_TRUE(item("methodFingerprint")->property("active").toBool());
    EXPECT_TRUE(item("methodFingerprint")->property("disabled").toBool());
    EXPECT_FALSE(visible("passwordsPanel"));
    EXPECT_TRUE(visible("fingerprintPanel"));
    EXPECT_EQ(text("fingerprintCaption"), EncryptScreenTexts::fingerprintCaption());
    click("methodPasswords");
    EXPECT_EQ(vault().encMethod(), "passwords");

    // With a fingerprint reader the chip reads plainly and chooses the method.
    vault().setBiometricsAvailable(true);
    settle(50);
    EXPECT_EQ(insideText("methodFingerprint", "chipTitle"), "Fingerprint");
    click("methodFingerprint");
    EXPECT_EQ(vault().encMethod(), "touchID");
    vault().setEncMethod("passwords");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(EncryptScreenTest, TabsLiveInTheStateAndRevealedPasswordsLiveWithThePage)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        click("tabQuick");
        EXPECT_EQ(vault().encTab(), "quick");
        EXPECT_TRUE(visible("quickSection"));
        EXPECT_FALSE(visible("vaultSection"));
        click("tabQuick"); // the tab already shown: nothing changes
        EXPECT_TRUE(visible("quickSection"));

        // Locked: no count, and the card says the login password opens it.
        EXPECT_EQ(metric("quickMetric0"), ".zip");
        EXPECT_EQ(metric("quickMetric1"), "Password");
        EXPECT_EQ(metric("quickMetric2"), QString::fromUtf8("—"));
        EXPECT_FALSE(item("protectedLabel")->property("count").isValid());
        EXPECT_TRUE(visible("lockedCard"));
        EXPECT_EQ(text("lockedSentence"), EncryptScreenTexts::lockedSentence(false));
        EXPECT_EQ(item("unlockRegistry")->property("title").toString(), "Unlock");
        EXPECT_EQ(item("unlockRegistry")->property("icon").toString(), "lock.open");
        EXPECT_FALSE(visible("protectedList"));
        EXPECT_EQ(item("quickPassword")->property("echoMode").toInt(), 2);
        EXPECT_EQ(item("quickPassword")->property("placeholderText").toString(), "Password for this item");
        scrollTo(item("protectedLabel"));
        shots(w, "encrypt-quick-locked-" + scheme);
        scrollTop();

        vault().setBiometricsAvailable(true);
        settle(50);
        EXPECT_EQ(metric("quickMetric1"), "Fingerprint");
        EXPECT_EQ(text("lockedSentence"), EncryptScreenTexts::lockedSentence(true));
        EXPECT_EQ(item("unlockRegistry")->property("title").toString(), "Unlock with fingerprint");
        EXPECT_EQ(item("unlockRegistry")->property("icon").toString(), "touchid");
        vault().setBiometricsAvailable(false);

        unlockList();
        EXPECT_EQ(metric("quickMetric1"), "Unlocked");
        EXPECT_EQ(metric("quickMetric2"), "3");
        EXPECT_EQ(item("protectedLabel")->property("count").toString(), "3");
        EXPECT_FALSE(visible("lockedCard"));
        EXPECT_TRUE(visible("lockTable"));
        // Hidden passwords: 6 bullets for 3 characters, 10 for 10, 12 for 21.
        const QString bullet(QChar(0x2022));
        EXPECT_EQ(insideText("protected:Contracts", "protectedPassword"), bullet.repeated(6));
        EXPECT_EQ(insideText("protected:passport-scan.pdf", "protectedPassword"), bullet.repeated(10));
        EXPECT_EQ(insideText("protected:salary.xlsx", "protectedPassword"), bullet.repeated(12));
        EXPECT_TRUE(insideText("protected:Contracts", "protectedDetail").startsWith(QString::fromUtf8("Folder · locked Mar 14, 2026, ")));
        EXPECT_TRUE(insideText("protected:salary.xlsx", "protectedDetail").startsWith(QString::fromUtf8("File · locked ")));
        EXPECT_EQ(inside("protected:Contracts", "protectedIcon")->property("name").toString(), "folder.fill");
        EXPECT_EQ(inside("protected:salary.xlsx", "protectedIcon")->property("name").toString(), "doc.fill");

        // Revealing one row leaves the others hidden.
        click(inside("protected:passport-scan.pdf", "protectedEye"));
        EXPECT_EQ(insideText("protected:passport-scan.pdf", "protectedPassword"), "blue-heron");
        EXPECT_EQ(inside("protected:passport-scan.pdf", "protectedEye")->property("icon").toString(), "eye.slash");
        EXPECT_EQ(insideText("protected:Contracts", "protectedPassword"), bullet.repeated(6));
        scrollTo(item("protectedLabel"));
        shots(w, "encrypt-quick-unlocked-" + scheme);
        scrollTop();

        // Switching tabs keeps it revealed.
        click("tabVault");
        EXPECT_TRUE(visible("vaultSection"));
        click("tabQuick");
        EXPECT_EQ(insideText("protected:passport-scan.pdf", "protectedPassword"), "blue-heron");

        // Leaving the page hides it again; the tab stays.
        leaveAndReturn();
        EXPECT_TRUE(visible("quickSection"));
        EXPECT_EQ(insideText("protected:passport-scan.pdf", "protectedPassword"), bullet.repeated(10));

        // "Lock table" locks the list and forgets what was revealed.
        click(inside("protected:Contracts", "protectedEye"));
        EXPECT_EQ(insideText("protected:Contracts", "protectedPassword"), "abc");
        // The copy button of a hidden row copies through the state.
        click(inside("protected:salary.xlsx", "protectedCopy"));
        EXPECT_EQ(state->shell()->toastMsg().value_or(""), "Password copied");

        // The row's "Unlock…" and its menu's "Unlock to…" ask the same question.
        const QString where = QString::fromUtf8("Where should “salary.xlsx” be unlocked to?");
        click(inside("protected:salary.xlsx", "protectedUnlock"));
        ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }, 3000));
        EXPECT_EQ(state->prompts()->message(), where);
        state->prompts()->dismiss();
        settle(200);
        click(inside("protected:salary.xlsx", "protectedMore"));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (entry = shown(QString::fromUtf8("menuEntry:Unlock to…"))) != nullptr; }, 3000));
        click(entry);
        ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }, 3000));
        EXPECT_EQ(state->prompts()->message(), where);
        state->prompts()->dismiss();
        settle(200);

        const QList<ProtectedItem> rows = vault().protectedModel()->rows();
        click("lockTableButton");
        EXPECT_FALSE(vault().registryUnlocked());
        EXPECT_TRUE(visible("lockedCard"));
        EXPECT_FALSE(item("protectedLabel")->property("count").isValid());
        showListAgain(rows);
        EXPECT_EQ(insideText("protected:Contracts", "protectedPassword"), bullet.repeated(6));

        vault().setEncTab("vault");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(EncryptScreenTest, QuickLockButtonsWaitWhileALockRunsAndAnEmptyListSaysSo)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("tabQuick");
    type(item("quickPassword"), "hunter22");
    EXPECT_EQ(vault().quickPassword(), "hunter22");

    vault().setQuickStatus(QString::fromUtf8("Locking 2 items…"));
    vault().setQuickLocking(true);
    settle(50);
    EXPECT_TRUE(disabled(item("lockFiles")));
    EXPECT_TRUE(disabled(item("lockFolders")));
    EXPECT_TRUE(visible("quickSpinner"));
    EXPECT_EQ(item("quickStatus")->property("color").value<QColor>(), Vesperin::instance()->sky());
    vault().setQuickLocking(false);
    settle(50);
    EXPECT_FALSE(disabled(item("lockFiles")));
    EXPECT_FALSE(visible("quickSpinner"));
    EXPECT_EQ(item("quickStatus")->property("color").value<QColor>(), Vesperin::instance()->fgMuted());

    // Unlocked and empty: the sentence, the count 0 and no "Lock table".
    vault().setRegistryUnlocked(true);
    settle(50);
    EXPECT_TRUE(visible("protectedEmpty"));
    EXPECT_EQ(text("protectedEmpty"), "Nothing locked yet. Set a password above and choose a file or folder.");
    EXPECT_EQ(item("protectedLabel")->property("count").toString(), "0");
    EXPECT_FALSE(visible("lockTable"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// While the protected list is being opened (the check asked for, or a typed
// login password being checked, which takes seconds when it is wrong) the
// locked card's button waits and says so, with the spinner beside it, both
// named for a screen reader; then it is the plain button again. Once the list
// is open the card goes, and keys that were on its button go on to the next
// control.
TEST_F(EncryptScreenTest, TheLockedCardShowsThatTheListIsBeingOpened)
{
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        click("tabQuick");
        QQuickItem* button = item("unlockRegistry");
        ASSERT_TRUE(button);
        const auto spoken = [](QQuickItem* it) {
            QAccessibleInterface* iface = it ? QAccessible::queryAccessibleInterface(it) : nullptr;
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        EXPECT_FALSE(visible("registrySpinner"));
        button->forceActiveFocus(Qt::TabFocusReason);

        vault().setRegistryOpening(true);
        settle(50);
        const QString checking = QString::fromUtf8("Checking it’s you…");
        EXPECT_TRUE(disabled(button));
        EXPECT_EQ(button->property("title").toString(), checking);
        EXPECT_EQ(spoken(button), checking);
        QQuickItem* spinner = shown("registrySpinner");
        ASSERT_TRUE(spinner);
        EXPECT_EQ(spoken(spinner), checking);
        // Pressed again meanwhile, it does nothing; the keys stay on it.
        pressKey(Qt::Key_Space);
        EXPECT_EQ(w->activeFocusItem(), button);
        EXPECT_FALSE(state->prompts()->pending());
        scrollTo(item("lockedCard"));
        shot(w, "encrypt-quick-opening-" + scheme);

        vault().setRegistryOpening(false);
        settle(50);
        EXPECT_FALSE(disabled(button));
        EXPECT_EQ(button->property("title").toString(), "Unlock");
        EXPECT_FALSE(visible("registrySpinner"));

        // The list opens and the card goes with its button: the keys go on,
        // ringed, to a control that is shown.
        vault().setRegistryUnlocked(true);
        settle(100);
        QQuickItem* keys = w->activeFocusItem();
        ASSERT_TRUE(keys);
        EXPECT_NE(keys, button);
        EXPECT_TRUE(keys->isVisible()) << keys->objectName().toStdString();
        EXPECT_TRUE(keysRinged()) << keys->objectName().toStdString();
        vault().setRegistryUnlocked(false);
        vault().setEncTab("vault");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The header above both tabs names what each kind of file really carries: a
// quick-lock zip, written here by the real zip lock, holds the classic zip
// password (ZipCrypto), not AES, so AES-256 may be claimed for the vault only.
TEST_F(EncryptScreenTest, TheHeaderClaimsNoMoreThanAQuickLockZipHas)
{
    const QString dir = home.home() + "/Locked";
    ASSERT_TRUE(writeMakingFolders(dir + "/plan.txt", "the plan"));
    ASSERT_TRUE(VidaverEraru::zipLock(dir, "plan.txt", "hunter22", dir + "/plan.zip"));
    QFile zip(dir + "/plan.zip");
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    const QByteArray header = zip.read(30);
    ASSERT_EQ(header.left(4), QByteArray("PK\x03\x04", 4));
    EXPECT_TRUE(qFromLittleEndian<quint16>(header.constData() + 6) & 1) << "encrypted";
    EXPECT_NE(qFromLittleEndian<quint16>(header.constData() + 8), 99) << "99 would be the AES method";

    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    for (const QString& tab : {QStringLiteral("tabVault"), QStringLiteral("tabQuick")}) {
        click(tab);
        QQuickItem* sub = shown("pageSubtitle");
        ASSERT_TRUE(sub) << tab.toStdString();
        const QString shownSub = sub->property("text").toString();
        // Every clause that speaks of AES speaks of the vault, and none of the quick-lock zips.
        static const QRegularExpression clauseEnd(QStringLiteral("(?<=\\.) | — |, or "));
        int aes = 0;
        for (const QString& clause : shownSub.split(clauseEnd)) {
            if (!clause.contains("AES", Qt::CaseInsensitive))
                continue;
            ++aes;
            EXPECT_TRUE(clause.contains("vault")) << clause.toStdString();
            EXPECT_FALSE(clause.contains("quick-lock", Qt::CaseInsensitive) || clause.contains(".zip"))
                << clause.toStdString();
        }
        EXPECT_EQ(aes, 1) << shownSub.toStdString();
        const QString zips = shownSub.mid(shownSub.indexOf("quick-lock"));
        EXPECT_TRUE(zips.contains("ZipCrypto")) << shownSub.toStdString();
        EXPECT_TRUE(zips.contains("weaker")) << shownSub.toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(EncryptScreenTest, UnlockSheetShowsExactlyWhileAVaultWaitsToBeUnlocked)
{
    makeVaults();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes 2024") != nullptr; }));
        EXPECT_FALSE(sheetShown());

        click(inside("vault:Taxes 2024", "vaultUnlock"));
        ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
        EXPECT_EQ(text("unlockTitle"), QString::fromUtf8("Unlock “Taxes 2024”"));
        EXPECT_EQ(item("unlockConfirm")->property("title").toString(), "Unlock & decrypt");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(inside("unlockPassword" + QString::number(i), "passwordField" + QString::number(i))
                          ->property("echoMode").toInt(),
                      2);

        // Two fields filled: Return confirms nothing; the button says what is missing.
        type(inside("unlockPassword0", "passwordField0"), "first");
        type(inside("unlockPassword1", "passwordField1"), "second");
        EXPECT_EQ(vault().unlockPasswords(), (QStringList{"first", "second", ""}));
        QTest::keyClick(window(), Qt::Key_Return);
        settle(100);
        EXPECT_TRUE(sheetShown());
        EXPECT_FALSE(state->shell()->toastMsg().has_value());
        EXPECT_FALSE(shown("unlockError"));
        click("unlockConfirm");
        EXPECT_TRUE(sheetShown());
        EXPECT_EQ(state->shell()->toastMsg().value_or(""), "Enter all three passwords.");
        EXPECT_EQ(vault().unlockPasswords(), (QStringList{"first", "second", ""}));
        // Said in the sheet too: the window's toast is under its dimming.
        EXPECT_EQ(shownText("unlockError"), "Enter all three passwords.");
        shots(w, "encrypt-unlock-sheet-" + scheme);
        // The sheet back after wrong passwords says so where they are typed.
        vault().setUnlockError(QString::fromUtf8("Wrong password(s) — couldn't unlock “Taxes 2024”."));
        settle(50);
        EXPECT_EQ(shownText("unlockError"), QString::fromUtf8("Wrong password(s) — couldn't unlock “Taxes 2024”."));
        QQuickItem* error = shown("unlockError");
        ASSERT_TRUE(error);
        QQuickItem* confirm = item("unlockConfirm");
        EXPECT_LE(error->mapToScene(QPointF(0, error->height())).y(), confirm->mapToScene(QPointF(0, 0)).y())
            << "the message sits above the button, not under it";
        shots(w, "encrypt-unlock-sheet-wrong-" + scheme);

        // While a vault is decrypted the button waits and says so.
        vault().setUnlocking(true);
        settle(50);
        EXPECT_EQ(item("unlockConfirm")->property("title").toString(), QString::fromUtf8("Unlocking…"));
        EXPECT_TRUE(disabled(item("unlockConfirm")));
        vault().setUnlocking(false);
        settle(50);

        // The close button ends it.
        click("unlockClose");
        ASSERT_TRUE(waitUntil([&] { return !sheetShown(); }, 3000));
        EXPECT_TRUE(vault().unlockVaultPath().isEmpty());
        EXPECT_EQ(vault().unlockError(), "");

        // A long name is cut in the middle and the close button stays in the sheet.
        vault().setUnlockVaultName("Quarterly statements, receipts and correspondence with the accountant 2019-2024");
        vault().setUnlockVaultPath(vaultDir() + "/Quarterly.korvanevault");
        ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
        QQuickItem* title = item("unlockTitle");
        EXPECT_LE(title->property("contentWidth").toDouble(), title->width() + 0.5);
        EXPECT_TRUE(title->property("truncated").toBool());
        QQuickItem* close = item("unlockClose");
        QQuickItem* card = item("vaultUnlockSheet");
        EXPECT_LE(close->mapToItem(card, QPointF(close->width(), 0)).x(), card->width());
        shots(w, "encrypt-unlock-sheet-long-" + scheme);
        click("unlockClose");
        ASSERT_TRUE(waitUntil([&] { return !sheetShown(); }, 3000));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The unlock sheet comes up with the keys in its first password, so that it
// is typed at once, from the keyboard and from the pointer alike; wrong
// passwords bring it back the same way, with what was typed kept.
TEST_F(EncryptScreenTest, TheUnlockSheetStartsInItsFirstPasswordAndComesBackThereAfterARefusal)
{
    sealVault();
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes") != nullptr; }));
        const auto firstPassword = [&] { return inside("unlockPassword0", "passwordField0"); };
        const auto keysInFirstPassword = [&] {
            return waitUntil([&] { return firstPassword() && w->activeFocusItem() == firstPassword(); }, 3000);
        };
        const auto typeKeys = [&](const QString& text) {
            for (const QChar c : text)
                QTest::keyClick(w, c.toLatin1());
            settle(50);
        };

        // By the pointer: "Unlock…" clicked.
        click(inside("vault:Taxes", "vaultUnlock"));
        ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
        EXPECT_TRUE(keysInFirstPassword()) << "the keys are on " << qPrintable(keysOn());
        click("unlockClose");
        ASSERT_TRUE(waitUntil([&] { return !sheetShown(); }, 3000));

        // By the keys: Space on "Unlock…", the passwords typed with Tab
        // between them, Space on "Unlock & decrypt".
        QQuickItem* unlock = inside("vault:Taxes", "vaultUnlock");
        unlock->forceActiveFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
        ASSERT_TRUE(keysInFirstPassword()) << "the keys are on " << qPrintable(keysOn());
        typeKeys("one");
        pressKey(Qt::Key_Tab);
        typeKeys("two");
        pressKey(Qt::Key_Tab);
        typeKeys("four");
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), "unlockConfirm");
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !vault().unlockError().isEmpty() && sheetShown(); }, 10000));
        EXPECT_EQ(shownText("unlockError"), QString::fromUtf8("Wrong password(s) — couldn't unlock “Taxes”."));
        EXPECT_EQ(vault().unlockPasswords(), (QStringList{"one", "two", "four"}));
        EXPECT_TRUE(keysInFirstPassword()) << "back after the refusal, the keys are on " << qPrintable(keysOn());
        shot(w, "encrypt-unlock-sheet-refused-keys-" + scheme);
        // Typed again, each password replaces the one refused, which the
        // field holds unseen, rather than running on from its end.
        typeKeys("one");
        pressKey(Qt::Key_Tab);
        typeKeys("two");
        pressKey(Qt::Key_Tab);
        typeKeys("three");
        EXPECT_EQ(vault().unlockPasswords(), (QStringList{"one", "two", "three"}));
        // A click in a field places the cursor where it was clicked, selecting nothing.
        click(firstPassword());
        EXPECT_EQ(firstPassword()->property("selectedText").toString(), QString());
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !sheetShown(); }, 3000));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// "Decrypt Here" asks where the contents go with the folder panel open
// beside the vault, not in the folder an earlier panel was left in.
TEST_F(EncryptScreenTest, DecryptHereOpensTheFolderPanelBesideTheVault)
{
    sealVault();
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes") != nullptr; }));
    PromptHost& prompts = *state->prompts();
    const auto pickFolder = [&]() -> QObject* {
        QQuickItem* button = findItem(find<QQuickItem>("promptCard"), "promptPickFolder");
        if (!button || !button->isVisible())
            return nullptr;
        QMetaObject::invokeMethod(button, "clicked");
        settle(300);
        // The panel the prompt opened (made for this opening).
        return find("promptDialog")->property("folderPanel").value<QObject*>();
    };

    // A folder panel shown first for something else, which starts at home.
    click("encAdd");
    ASSERT_TRUE(waitUntil([&] { return prompts.pending(); }, 3000));
    QObject* panel = pickFolder();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->property("currentFolder").toUrl().toLocalFile(), home.home());
    QMetaObject::invokeMethod(panel, "reject");
    settle(200);
    prompts.dismiss();
    settle(200);

    vault().openVault(vaultDir() + "/Taxes.korvanevault");
    ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
    vault().setUnlockPasswords({"one", "two", "three"});
    click("unlockConfirm");
    ASSERT_TRUE(waitUntil([&] { return prompts.pending() && prompts.title() == "Decrypt Here"; }, 10000));
    panel = pickFolder();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->property("visible").toBool());
    EXPECT_EQ(panel->property("currentFolder").toUrl().toLocalFile(), vaultDir());
    shot(w, "encrypt-decrypt-here-panel-light");
    QMetaObject::invokeMethod(panel, "reject");
    settle(200);
    prompts.dismiss();
    settle(200);
    EXPECT_FALSE(prompts.pending());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A row that goes by the keys takes them nowhere: they go, ringed, to the row
// now in its place, then to "Add files or folders…" once none is left; a
// vault moved to the Trash hands them to the same button of the next vault.
TEST_F(EncryptScreenTest, RemovingARowByKeyHandsTheKeysOn)
{
    makeVaults();
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes 2024") != nullptr; }));
    chooseItems();
    const struct {
        const char* start;
        const char* after;
    } steps[] = {
        {"Remove Reports", "Remove empty-notes.txt"},
        {"Remove empty-notes.txt", "Add files or folders…"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.start);
        ASSERT_TRUE(tabToName(QString::fromUtf8(step.start)));
        pressKey(Qt::Key_Space);
        settle(100);
        EXPECT_EQ(keysName(), QString::fromUtf8(step.after));
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_EQ(vault().encCount(), 0);

    // "Clear" goes with the items it clears.
    chooseItems();
    ASSERT_TRUE(tabToName("Clear", 60, Qt::ShiftModifier));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(vault().encCount(), 0);
    EXPECT_EQ(keysName(), QString::fromUtf8("Add files or folders…"));
    EXPECT_TRUE(keysRinged());

    ASSERT_TRUE(tabToName("Move Damaged to the Trash"));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(tabToName("Move to Trash", 4));
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return item("vault:Damaged") == nullptr; }));
    settle(200);
    EXPECT_EQ(keysName(), "Move Photos to the Trash");
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    engine.reset();
    stop();
}

// A protected row removed from its menu by the keys goes with the keys in it:
// they go on, ringed, to the same button of the row now in its place, or of
// the last row, and with none left to "Lock files…", which adds one.
TEST_F(EncryptScreenTest, RemovingAProtectedRowByKeyHandsTheKeysOn)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("tabQuick");
    unlockList();
    const auto removeFromMenu = [&](const QString& row) {
        ASSERT_TRUE(tabToName("More for " + row)) << keysName().toStdString();
        pressKey(Qt::Key_Space);
        settle(200);
        for (int i = 0; i < 6 && keysName() != "Remove from list"; ++i)
            pressKey(Qt::Key_Down);
        ASSERT_EQ(keysName(), "Remove from list");
        pressKey(Qt::Key_Return);
        settle(200);
    };
    const QStringList before = [&] {
        QStringList names;
        for (const ProtectedItem& r : vault().protectedModel()->rows())
            names << r.name;
        return names;
    }();
    ASSERT_EQ(before.size(), 3);
    const struct {
        QString remove;
        QString after;
    } steps[] = {
        {before[0], "More for " + before[1]}, // the row now in its place
        {before[2], "More for " + before[1]}, // the last row
        {before[1], QString::fromUtf8("Lock files…")}, // none left
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.remove.toStdString());
        removeFromMenu(step.remove);
        EXPECT_EQ(keysName(), step.after);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_EQ(vault().protectedModel()->rowCount(), 0);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    engine.reset();
    stop();
}

// A refusal of the unlock sheet stays over the window until passwords that
// open the vault are given: then it goes, as the folder for the contents is
// asked for. A failure of something else shown since is left alone.
TEST_F(EncryptScreenTest, TheSheetsRefusalGoesOnceThePasswordsOpenTheVault)
{
    sealVault();
    QQuickWindow* w = openPage("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown("vault:Taxes") != nullptr; }));
    PromptHost& prompts = *state->prompts();
    const auto toast = [&] { return shown("toast") ? state->shell()->toastMsg().value_or(QString()) : QString(); };
    const QString wrong = QString::fromUtf8("Wrong password(s) — couldn't unlock “Taxes”.");

    const struct Case {
        QStringList refused;
        QString refusal;
        QString since; // a failure shown after the refusal, if any
    } cases[] = {
        {{"one", "two", "four"}, wrong, {}},
        {{"one", "", "three"}, "Enter all three passwords.", {}},
        {{"one", "two", "four"}, wrong, "Couldn't read the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.refusal + " " + c.since).toStdString());
        click(inside("vault:Taxes", "vaultUnlock"));
        ASSERT_TRUE(waitUntil([&] { return sheetShown(); }, 3000));
        vault().setUnlockPasswords(c.refused);
        click("unlockConfirm");
        ASSERT_TRUE(waitUntil([&] { return vault().unlockError() == c.refusal && sheetShown(); }, 10000));
        EXPECT_EQ(toast(), c.refusal);
        if (!c.since.isEmpty())
            state->shell()->flashFailure(c.since);

        vault().setUnlockPasswords({"one", "two", "three"});
        click("unlockConfirm");
        ASSERT_TRUE(waitUntil([&] { return prompts.pending() && prompts.title() == "Decrypt Here"; }, 10000));
        settle(100);
        EXPECT_EQ(toast(), c.since);
        prompts.dismiss();
        settle(200);
        state->shell()->dismissToast();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Quick lock where the keyring keeps nothing: no zip is written (its
// password would be kept nowhere), the tab says plainly that the keyring
// could not save the password, and the typed password is still there to
// try again.
TEST_F(EncryptScreenTest, QuickLockSaysWhenTheKeyringCannotSaveThePassword)
{
    secrets->refuse = true;
    const QString dir = home.home() + "/Documents";
    ASSERT_TRUE(writeMakingFolders(dir + "/report.pdf", "the report"));
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("tabQuick");
    type(item("quickPassword"), "hunter22");
    PromptHost& prompts = *state->prompts();
    click("lockFiles");
    ASSERT_TRUE(waitUntil([&] { return prompts.pending(); }, 3000));
    prompts.answer(0, QString(), -1, {QUrl::fromLocalFile(dir + "/report.pdf")});
    ASSERT_TRUE(waitUntil([&] { return !vault().quickLocking() && text("quickStatus") != ""; }, 10000));
    settle(100);

    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"report.pdf"});
    EXPECT_TRUE(visible("quickStatus"));
    EXPECT_EQ(text("quickStatus"), QString::fromUtf8("Nothing locked — the keyring couldn’t save the password."));
    EXPECT_TRUE(state->shell()->toastFailure());
    EXPECT_TRUE(state->shell()->toastMsg().value_or(QString()).contains(QString::fromUtf8("couldn’t be saved")));
    EXPECT_FALSE(state->shell()->toastMsg().value_or(QString()).contains(QString::fromUtf8("Confirm it’s you")));
    EXPECT_FALSE(prompts.pending()) << "no check is asked for";
    EXPECT_EQ(vault().quickPassword(), "hunter22");
    EXPECT_EQ(item("quickPassword")->property("text").toString(), "hunter22");
    EXPECT_FALSE(vault().registryUnlocked());

    // With a keyring that keeps it, the same password locks at once.
    secrets->refuse = false;
    click("lockFiles");
    ASSERT_TRUE(waitUntil([&] { return prompts.pending(); }, 3000));
    prompts.answer(0, QString(), -1, {QUrl::fromLocalFile(dir + "/report.pdf")});
    ASSERT_TRUE(waitUntil([&] { return !vault().quickLocking() && vault().registryUnlocked(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(dir + "/report.zip"));
    EXPECT_EQ(text("quickStatus"), QStringLiteral("Locked 1 item — password saved to your list."));
    EXPECT_EQ(vault().quickPassword(), "");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keys: the page's two tabs and the vault's key methods are each one
// stop, the chosen chip, where the arrows, Home and End choose another and take
// the keys with it (Up and Down only among the methods); a method that cannot
// be had is passed over, and while the chosen one cannot be had the stop is
// the other.
TEST_F(EncryptScreenTest, TheTabsAndTheKeyMethodsAreEachOneStopThatTheArrowsChooseIn)
{
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const QString vaultTab = "Secure vault", quickTab = "Quick lock";
    const QString passwords = "Three passwords", fingerprint = "Fingerprint";
    const auto tabSays = [&] { return vault().encTab() == "vault" ? vaultTab : quickTab; };
    const auto methodSays = [&] {
        return vault().encMethod() == "passwords" ? passwords
               : vault().encMethod() == "touchID" ? insideText("methodFingerprint", "chipTitle")
                                                  : vault().encMethod();
    };
    const struct {
        const char* group;
        bool fingerprintReader;
        QString method;
        QString chosen;
        QAccessible::Role role;
        QStringList names;
        std::function<QString()> stateSays;
        std::vector<RadioMove> moves;
        QString heldFirst;
    } groups[] = {
        {"tabs", false, "passwords", "tabVault", QAccessible::PageTab, {vaultTab, quickTab}, tabSays,
         {{Qt::Key_Right, quickTab}, {Qt::Key_Right, vaultTab}, {Qt::Key_Left, quickTab}, {Qt::Key_Down, quickTab},
          {Qt::Key_Home, vaultTab}, {Qt::Key_End, quickTab}, {Qt::Key_Left, vaultTab}}},
        {"methods", true, "passwords", "methodPasswords", QAccessible::RadioButton, {passwords, fingerprint},
         methodSays,
         {{Qt::Key_Right, fingerprint}, {Qt::Key_Right, passwords}, {Qt::Key_Left, fingerprint},
          {Qt::Key_Up, passwords}, {Qt::Key_Down, fingerprint}, {Qt::Key_Home, passwords}, {Qt::Key_End, fingerprint},
          {Qt::Key_Up, passwords}}},
        {"methods without a fingerprint reader", false, "passwords", "methodPasswords", QAccessible::RadioButton,
         {passwords, "Fingerprint (unavailable)"}, methodSays,
         {{Qt::Key_Right, passwords}, {Qt::Key_Down, passwords}, {Qt::Key_End, passwords}, {Qt::Key_Left, passwords}}},
        {"the fingerprint chosen, no reader", false, "touchID", "methodPasswords", QAccessible::RadioButton,
         {passwords, "Fingerprint (unavailable)"}, methodSays, {{Qt::Key_Home, passwords}, {Qt::Key_Right, passwords}},
         "Fingerprint (unavailable)"},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.group);
        vault().setBiometricsAvailable(group.fingerprintReader);
        vault().setEncMethod(group.method);
        settle(100);
        walkGroup(group.chosen, group.role, group.names, group.moves, group.stateSays, group.heldFirst);
    }
    vault().setBiometricsAvailable(false);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
