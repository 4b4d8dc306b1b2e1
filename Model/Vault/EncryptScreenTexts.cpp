#include "Model/Vault/EncryptScreenTexts.h"

#include "Model/Models/Format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVariantMap>

#include <algorithm>

namespace EncryptScreenTexts {

namespace {

QVariantMap tile(const QString& k, const QString& v, const QString& note)
{
    return QVariantMap{{QStringLiteral("k"), k}, {QStringLiteral("v"), v}, {QStringLiteral("note"), note}};
}

// Characters as a person counts them: "é" written as e and an accent, or a
// flag of two code points, is one.
int graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// The locale's medium date pattern: its long date without the weekday and
// with the month abbreviated ("MMMM d, yyyy" → "MMM d, yyyy").
QString mediumDatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(QRegularExpression(QStringLiteral("d{4}[^dMy']*")));
    pattern.replace(QRegularExpression(QStringLiteral("M{4}")), QStringLiteral("MMM"));
    return pattern.trimmed();
}

} // namespace

QString count(qint64 n) { return groupedNumber(n); }

QString size(qint64 bytes) { return byteSizeOrDash(bytes); }

QString itemCount(qint64 n)
{
    return count(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString subtitle()
{
    // The header stands above both tabs: AES-256 is the vault's; the quick-lock
    // zips carry the classic zip password (ZipCrypto) so every unzip tool opens them.
    return QStringLiteral("Seal files into a secure vault with AES-256 authenticated encryption, all on this "
                          "computer — or quick-lock individual files and folders as password-protected .zips, which "
                          "use the classic zip password (ZipCrypto): any computer opens them, but it is far weaker. "
                          "Korvane remembers their passwords in a list that opens only after it checks it’s you.");
}

QString encItemsCount(qint64 items, qint64 bytes)
{
    if (items <= 0)
        return {};
    return count(items) + QStringLiteral(" · ") + size(bytes);
}

QVariantList vaultMetrics(const QString& encMethod, qint64 vaults)
{
    const bool fingerprint = encMethod == QLatin1String("touchID");
    return {
        tile(QStringLiteral("Encryption"), QStringLiteral("AES-256"), QStringLiteral("GCM · authenticated")),
        tile(QStringLiteral("Unlock"), fingerprint ? QStringLiteral("Fingerprint") : QStringLiteral("3 passwords"),
             fingerprint ? QStringLiteral("key in your login keyring") : QStringLiteral("all three, in order")),
        tile(QStringLiteral("In vaults"), count(vaults), QStringLiteral("encrypted packages")),
    };
}

QString fingerprintChip(bool available)
{
    return available ? QStringLiteral("Fingerprint") : QStringLiteral("Fingerprint (unavailable)");
}

QString passwordsCaption()
{
    return QStringLiteral("All three are required, in order, to derive the key — there's no recovery if you forget "
                          "them.");
}

QString passwordsNote()
{
    return QStringLiteral("Portable. The three passwords are the only key — so this vault can be opened with Korvane "
                          "on any computer. Keep the passwords safe; anyone who has all three can open it.");
}

QString fingerprintCaption()
{
    return QStringLiteral("The key is kept in your login keyring and checked by Korvane with your fingerprint before "
                          "use. The keyring itself opens with your login, not with the fingerprint.");
}

QString fingerprintNote()
{
    return QStringLiteral("This computer only. The key never leaves the login keyring of this computer, so the vault "
                          "can't be opened on another machine or recovered if this computer or its keyring is lost — "
                          "not even by Korvane. Choose “Three passwords” if you need a portable vault.");
}

bool isFingerprintVault(const QString& method) { return method == QLatin1String("bio"); }

QString vaultMethod(const QString& method)
{
    return isFingerprintVault(method) ? QStringLiteral("Fingerprint") : QStringLiteral("3 passwords");
}

QString vaultDetail(const QString& method, qint64 files, qint64 bytes)
{
    return vaultMethod(method) + QStringLiteral(" · ") + itemCount(files) + QStringLiteral(" · ") + size(bytes);
}

QString vaultUnlockTitle(const QString& method)
{
    return isFingerprintVault(method) ? QStringLiteral("Unlock (fingerprint)") : QStringLiteral("Unlock…");
}

QString sheetTitle(const QString& vaultName)
{
    return QStringLiteral("Unlock “") + vaultName + QStringLiteral("”");
}

QString sheetButton(bool unlocking)
{
    return unlocking ? QStringLiteral("Unlocking…") : QStringLiteral("Unlock & decrypt");
}

QVariantList quickMetrics(bool registryUnlocked, bool fingerprint, qint64 protectedCount)
{
    const QString table = registryUnlocked ? QStringLiteral("Unlocked")
                          : fingerprint    ? QStringLiteral("Fingerprint")
                                           : QStringLiteral("Password");
    return {
        tile(QStringLiteral("Format"), QStringLiteral(".zip"), QStringLiteral("opens on any computer")),
        tile(QStringLiteral("Password table"), table, QStringLiteral("stored on this computer")),
        // The list is empty while locked: its count is not known then, not 0.
        tile(QStringLiteral("Protected"), registryUnlocked ? count(protectedCount) : QStringLiteral("—"),
             QStringLiteral("files & folders")),
    };
}

QString quickNote()
{
    return QStringLiteral("A password-protected .zip is written beside each original (the original is left "
                          "untouched). It opens on any computer with the password — no Korvane or extra software "
                          "needed. Korvane also remembers the password in the table below, which opens only after "
                          "Korvane checks it’s you. This is standard zip password protection, which is weak against "
                          "a determined attack — use a Secure vault for anything sensitive.");
}

QString emptyList()
{
    return QStringLiteral("Nothing locked yet. Set a password above and choose a file or folder.");
}

QString lockedSentence(bool fingerprint)
{
    return QStringLiteral("Unlock with ")
           + (fingerprint ? QStringLiteral("your fingerprint") : QStringLiteral("your login password"))
           + QStringLiteral(" to see every file you've protected, the date, and its password.");
}

QString lockedButton(bool fingerprint, bool opening)
{
    if (opening)
        return QStringLiteral("Checking it’s you…");
    return fingerprint ? QStringLiteral("Unlock with fingerprint") : QStringLiteral("Unlock");
}

QString lockedButtonIcon(bool fingerprint)
{
    return fingerprint ? QStringLiteral("touchid") : QStringLiteral("lock.open");
}

int bulletCount(const QString& password) { return std::clamp(graphemes(password), 6, 12); }

QString bullets(const QString& password) { return QString(bulletCount(password), QChar(0x2022)); }

QString lockDate(const QDateTime& date)
{
    if (!date.isValid())
        return QStringLiteral("—");
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), mediumDatePattern(locale)) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString protectedDetail(bool isDir, const QDateTime& date)
{
    return (isDir ? QStringLiteral("Folder") : QStringLiteral("File")) + QStringLiteral(" · locked ") + lockDate(date);
}

} // namespace EncryptScreenTexts
