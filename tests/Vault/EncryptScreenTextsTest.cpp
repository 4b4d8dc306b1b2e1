// The Encrypt screen's and the unlock sheet's texts: counts and sizes, the
// vault rows, both tabs' figures, the fingerprint wording, the masked
// passwords and lock dates, and that no text claims more protection than
// the vault and the password zips give.
#include "Model/Vault/EncryptScreenTexts.h"

#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace EncryptScreenTexts;

namespace {

// "k=v (note)" of each figure.
QStringList tiles(const QVariantList& metrics)
{
    // Flattening each map into one string lets a test compare a whole row of figures, order
    // included, in a single check. A missing key shows up as an empty part, as in "Unlock= ()", so
    // the mismatch is readable.
    QStringList out;
    for (const QVariant& m : metrics) {
        const QVariantMap t = m.toMap();
        out << t.value("k").toString() + "=" + t.value("v").toString() + " (" + t.value("note").toString() + ")";
    }
    return out;
}

// Decodes a literal as UTF-8, for expected texts with characters outside ASCII such as "—" and
// "·".
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class EncryptScreenTextsTest : public ::testing::Test {
protected:
    // The digit grouping and decimal signs expected below depend on the locale. GoogleTest builds
    // a new fixture for each test, so each body starts with this member newly constructed.
    PinnedLocale locale;
};

TEST_F(EncryptScreenTextsTest, SizesCountsAndTheFilesToEncryptLabel)
{
    struct Case {
        qint64 items, bytes;
        QString size, label;
    };
    // Units are decimal: 5000 / 1000 gives "5.0 kB" and 1'500'000 gives "1.5 MB". The label is
    // empty only when the item count is 0, even if there are bytes, while the size text looks at
    // the bytes alone.
    const Case cases[] = {
        {0, 0, s("—"), ""},                    // no items: the label has no count
        {0, 5000, "5.0 kB", ""},
        {3, 0, s("—"), s("3 · —")},            // items that add up to nothing
        {1, 1, "1 byte", s("1 · 1 byte")},
        {1234, 1'500'000, "1.5 MB", s("1,234 · 1.5 MB")},
        {2, -10, s("—"), s("2 · —")},          // an unreadable size never shows as negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(size(c.bytes), c.size);
        EXPECT_EQ(encItemsCount(c.items, c.bytes), c.label);
    }
    EXPECT_EQ(count(1234567), "1,234,567");
}

TEST_F(EncryptScreenTextsTest, VaultRowsSayHowTheyOpenAndHowManyItemsTheyHold)
{
    struct Case {
        // Only the exact lower-case word "bio" means fingerprint, so "BIO" falls back to the three
        // passwords like an unknown word.
        QString method;
        qint64 files, bytes;
        QString detail, unlock;
        bool fingerprint;
    };
    // Only a count of one takes the singular: 1 gives "1 item", but 0 gives "0 items". 4096 bytes
    // are 4.096 kB, rounded to "4.1 kB".
    const Case cases[] = {
        {"bio", 1, 2'400'000, s("Fingerprint · 1 item · 2.4 MB"), "Unlock (fingerprint)", true},
        {"pw", 0, 0, s("3 passwords · 0 items · —"), s("Unlock…"), false},
        {"pw", 2, 900, s("3 passwords · 2 items · 900 bytes"), s("Unlock…"), false},
        // An unreadable header and any other word open with the passwords.
        {"?", 0, 4096, s("3 passwords · 0 items · 4.1 kB"), s("Unlock…"), false},
        {"BIO", 1500, 1, s("3 passwords · 1,500 items · 1 byte"), s("Unlock…"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        EXPECT_EQ(vaultDetail(c.method, c.files, c.bytes), c.detail);
        EXPECT_EQ(vaultUnlockTitle(c.method), c.unlock);
        EXPECT_EQ(isFingerprintVault(c.method), c.fingerprint);
    }
}

TEST_F(EncryptScreenTextsTest, VaultFiguresFollowTheKeyMethodAndTheVaultCount)
{
    // vaultMetrics takes the words "passwords" and "touchID", not the "pw" and "bio" that the
    // vault rows use, so the two sets must not be mixed when calling these functions.
    EXPECT_EQ(tiles(vaultMetrics("passwords", 0)),
              (QStringList{s("Encryption=AES-256 (GCM · authenticated)"), "Unlock=3 passwords (all three, in order)",
                           "In vaults=0 (encrypted packages)"}));
    EXPECT_EQ(tiles(vaultMetrics("touchID", 1200)),
              (QStringList{s("Encryption=AES-256 (GCM · authenticated)"),
                           "Unlock=Fingerprint (key in your login keyring)", "In vaults=1,200 (encrypted packages)"}));
    EXPECT_EQ(fingerprintChip(true), "Fingerprint");
    EXPECT_EQ(fingerprintChip(false), "Fingerprint (unavailable)");
}

TEST_F(EncryptScreenTextsTest, UnlockSheetTitleAndButton)
{
    EXPECT_EQ(sheetTitle("Taxes 2024"), s("Unlock “Taxes 2024”"));
    // An empty name keeps its quotation marks; there is no fallback title.
    EXPECT_EQ(sheetTitle(""), s("Unlock “”"));
    EXPECT_EQ(sheetButton(false), "Unlock & decrypt");
    EXPECT_EQ(sheetButton(true), s("Unlocking…"));
}

TEST_F(EncryptScreenTextsTest, QuickLockFiguresAndLockedCardFollowTheListAndTheFingerprint)
{
    struct Case {
        // The two flags act apart. unlocked decides whether the item count is shown, while
        // fingerprint alone picks the sentence, button and icon. The table figure needs both:
        // "Unlocked" once open, otherwise the check that would open it. With {true, false, 2500}
        // the figures read "Unlocked" and "2,500", yet the button still says "Unlock".
        bool unlocked, fingerprint;
        qint64 items;
        QString table, count, sentenceWords, button, icon;
    };
    const Case cases[] = {
        // Locked: the list is not loaded, so its size is not known.
        {false, true, 0, "Fingerprint", s("—"), "your fingerprint", "Unlock with fingerprint", "touchid"},
        {false, false, 0, "Password", s("—"), "your login password", "Unlock", "lock.open"},
        {true, false, 2500, "Unlocked", "2,500", "your login password", "Unlock", "lock.open"},
        {true, true, 1, "Unlocked", "1", "your fingerprint", "Unlock with fingerprint", "touchid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        EXPECT_EQ(tiles(quickMetrics(c.unlocked, c.fingerprint, c.items)),
                  (QStringList{"Format=.zip (opens on any computer)",
                               "Password table=" + c.table + " (stored on this computer)",
                               "Protected=" + c.count + " (files & folders)"}));
        EXPECT_EQ(lockedSentence(c.fingerprint),
                  "Unlock with " + c.sentenceWords + " to see every file you've protected, the date, and its password.");
        EXPECT_EQ(lockedButton(c.fingerprint), c.button);
        EXPECT_EQ(lockedButtonIcon(c.fingerprint), c.icon);
        // While the list is opened the button says what it waits for, by
        // either check.
        EXPECT_EQ(lockedButton(c.fingerprint, true), s("Checking it’s you…"));
    }
    // An open but empty list shows 0, because its size is known; the dash is kept for a locked
    // one.
    EXPECT_EQ(tiles(quickMetrics(true, false, 0)).last(), "Protected=0 (files & folders)");
    EXPECT_EQ(emptyList(), "Nothing locked yet. Set a password above and choose a file or folder.");
}

TEST_F(EncryptScreenTextsTest, HiddenPasswordsShowSixToTwelveBullets)
{
    struct Case {
        QString password;
        int bullets;
    };
    // The count is held between 6 and 12, so passwords of up to six characters look alike, as do
    // those of twelve or more. Between those limits the real length shows: nine letters give nine
    // bullets.
    const Case cases[] = {
        {"", 6},
        {"abc", 6},
        {"abcdef", 6},
        {"abcdefghi", 9},
        {"abcdefghijkl", 12},
        {"abcdefghijklmnopqrst", 12},
        // Characters as a person counts them: seven accented letters written
        // as letter + accent, and two flags of two code points each.
        {s("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"), 7},
        {s("🇩🇪🇫🇷abcde"), 7},
    };
    // The last two rows fail if UTF-16 units are counted. Seven letters with accents are 14 units,
    // and two flags plus five letters are 13, so both would be capped at 12 instead of giving 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(bulletCount(c.password), c.bullets);
        EXPECT_EQ(bullets(c.password), QString(c.bullets, QChar(0x2022)));
    }
}

TEST_F(EncryptScreenTextsTest, LockDatesInTheLocalesMediumDateAndShortTime)
{
    // Built in local time, so the expected 3:04 PM is the same whatever time zone the tests run
    // in.
    const QDateTime afternoon(QDate(2026, 12, 17), QTime(15, 4), Qt::LocalTime);
    EXPECT_EQ(lockDate(afternoon), s("Dec 17, 2026, 3:04 PM"));
    // The date part comes from lockDate itself, so these two lines pin only the "Folder" or "File"
    // wording in front of it.
    EXPECT_EQ(protectedDetail(true, afternoon), s("Folder · locked ") + lockDate(afternoon));
    EXPECT_EQ(protectedDetail(false, afternoon), s("File · locked ") + lockDate(afternoon));
    // An invalid date, as a default-built QDateTime is, gives a dash and not an empty end.
    EXPECT_EQ(protectedDetail(false, QDateTime()), s("File · locked —"));

    // lockDate has to read the default locale at each call for this to take effect. The default is
    // process-wide, so the switch comes after the English checks.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(lockDate(afternoon), s("17. Dez. 2026, 15:04"));
}

TEST_F(EncryptScreenTextsTest, NoTextPromisesMoreThanTheProtectionGives)
{
    // Both forms of lockedSentence are listed, since each has its own wording. A new text on these
    // screens is checked only once it is added here.
    const QStringList texts{subtitle(),         passwordsCaption(),     passwordsNote(),       fingerprintCaption(),
                            fingerprintNote(),  quickNote(),            lockedSentence(true),  lockedSentence(false),
                            fingerprintChip(false), vaultUnlockTitle("bio")};
    const QStringList claims{"military", "2-factor", "AES-256 tools", "outside Korvane", "Touch ID", "Mac",
                             "Finder", "Keychain", "hardware", "strongest"};
    for (const QString& text : texts)
        for (const QString& claim : claims) {
            // The word boundaries keep short claims from matching inside longer words: "Mac" is
            // found in "your MAC" but not in "machine". Escaping makes each claim match literally.
            const QRegularExpression word("\\b" + QRegularExpression::escape(claim) + "\\b",
                                          QRegularExpression::CaseInsensitiveOption);
            EXPECT_FALSE(text.contains(word)) << text.toStdString() << " says " << claim.toStdString();
        }
    // The keys are the login keyring's, checked by Korvane; the zip password is weak.
    EXPECT_TRUE(fingerprintCaption().contains("login keyring"));
    EXPECT_TRUE(fingerprintCaption().contains("checked by Korvane"));
    // Avoiding the claims is not enough: the note must also say that this protection is weak and
    // name the vault as the other choice. Unlike the search above, these checks are
    // case-sensitive.
    EXPECT_TRUE(quickNote().contains("standard zip password protection"));
    EXPECT_TRUE(quickNote().contains("weak"));
    EXPECT_TRUE(quickNote().contains("Secure vault"));
}

} // namespace
