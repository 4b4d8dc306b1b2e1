// What the Encrypt screen and the vault unlock sheet write, as plain
// functions of the published vault state: counts and sizes, the method of a
// vault and its unlock button, the figures of both tabs, the fingerprint
// wording that follows whether a fingerprint check can be made, the masked
// password of a protected item and the lock date.
//
// The texts say what the protection really is: the vault's fingerprint key
// and the protected list's key live in the login keyring and Korvane checks
// the person before it uses them (no hardware holds them); quick lock is the
// zip format's own password protection, weak against a determined attack.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace EncryptScreenTexts {

// ---- Shared rules

// A count with the locale's digit grouping.
QString count(qint64 n);
// A byte count as the file manager writes it; "—" below 1 byte.
QString size(qint64 bytes);
// "n item" or "n items" (1 is the only singular).
QString itemCount(qint64 n);

// ---- The frame

QString subtitle();

// ---- Vault tab

// The "Files to encrypt" count: "3 · 1.2 MB"; empty (no count) with no items.
QString encItemsCount(qint64 items, qint64 bytes);

// The three figures ({k, v, note}) for the key method ("passwords" or
// "touchID") and the number of vaults.
QVariantList vaultMetrics(const QString& encMethod, qint64 vaults);

// The fingerprint chip's title: "Fingerprint", or "Fingerprint (unavailable)".
QString fingerprintChip(bool available);

QString passwordsCaption();
QString passwordsNote();
QString fingerprintCaption();
QString fingerprintNote();

// Whether a vault's header method marks a fingerprint vault (exactly "bio").
bool isFingerprintVault(const QString& method);
// "Fingerprint" for "bio"; "3 passwords" for anything else (also "?").
QString vaultMethod(const QString& method);
// "3 passwords · 1 item · 1.2 MB".
QString vaultDetail(const QString& method, qint64 files, qint64 bytes);
// "Unlock (fingerprint)" for "bio", "Unlock…" otherwise.
QString vaultUnlockTitle(const QString& method);

// ---- Unlock sheet

// "Unlock “name”".
QString sheetTitle(const QString& vaultName);
// "Unlocking…" while a vault is decrypted, else "Unlock & decrypt".
QString sheetButton(bool unlocking);

// ---- Quick-lock tab

// The three figures ({k, v, note}): the list's state ("Unlocked", or what
// opens it) and the number of protected items ("—" while the list is locked,
// when it is not known).
QVariantList quickMetrics(bool registryUnlocked, bool fingerprint, qint64 protectedCount);
QString quickNote();
QString emptyList();

// The locked card: its sentence, its button's title (while the list is
// being opened, what it waits for) and symbol.
QString lockedSentence(bool fingerprint);
QString lockedButton(bool fingerprint, bool opening = false);
QString lockedButtonIcon(bool fingerprint);

// How many bullets stand for a hidden password: its length in characters
// (as a person counts them), kept within 6..12.
int bulletCount(const QString& password);
QString bullets(const QString& password);

// A lock date in the locale's medium date and short time ("Dec 17, 2026, 3:04 PM").
QString lockDate(const QDateTime& date);
// "Folder · locked <date>" or "File · locked <date>".
QString protectedDetail(bool isDir, const QDateTime& date);

} // namespace EncryptScreenTexts
