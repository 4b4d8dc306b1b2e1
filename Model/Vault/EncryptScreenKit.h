// The Encrypt screen's and the unlock sheet's texts for QML (`EncryptKit` of
// Korvane.Shell): thin wrappers over EncryptScreenTexts that take the
// published values a binding reads, so a binding follows them.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantList>

class EncryptScreenKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString passwordsCaption READ passwordsCaption CONSTANT)
    Q_PROPERTY(QString passwordsNote READ passwordsNote CONSTANT)
    Q_PROPERTY(QString fingerprintCaption READ fingerprintCaption CONSTANT)
    Q_PROPERTY(QString fingerprintNote READ fingerprintNote CONSTANT)
    Q_PROPERTY(QString quickNote READ quickNote CONSTANT)
    Q_PROPERTY(QString emptyList READ emptyList CONSTANT)

public:
    using QObject::QObject;

    QString subtitle() const;
    QString passwordsCaption() const;
    QString passwordsNote() const;
    QString fingerprintCaption() const;
    QString fingerprintNote() const;
    QString quickNote() const;
    QString emptyList() const;

    Q_INVOKABLE QString count(qint64 n) const;
    Q_INVOKABLE QString size(qint64 bytes) const;

    // The "Files to encrypt" count; undefined (no count) with no items.
    Q_INVOKABLE QVariant encItemsCount(qint64 items, qint64 bytes) const;
    Q_INVOKABLE QVariantList vaultMetrics(const QString& encMethod, qint64 vaults) const;
    Q_INVOKABLE QString fingerprintChip(bool available) const;
    Q_INVOKABLE bool isFingerprintVault(const QString& method) const;
    Q_INVOKABLE QString vaultDetail(const QString& method, qint64 files, qint64 bytes) const;
    Q_INVOKABLE QString vaultUnlockTitle(const QString& method) const;

    Q_INVOKABLE QString sheetTitle(const QString& vaultName) const;
    Q_INVOKABLE QString sheetButton(bool unlocking) const;

    Q_INVOKABLE QVariantList quickMetrics(bool registryUnlocked, bool fingerprint, qint64 protectedCount) const;
    // The protected list's count: shown only while the list is unlocked.
    Q_INVOKABLE QVariant protectedCount(bool registryUnlocked, qint64 n) const;
    Q_INVOKABLE QString lockedSentence(bool fingerprint) const;
    Q_INVOKABLE QString lockedButton(bool fingerprint, bool opening) const;
    Q_INVOKABLE QString lockedButtonIcon(bool fingerprint) const;
    Q_INVOKABLE QString bullets(const QString& password) const;
    Q_INVOKABLE QString protectedDetail(bool isDir, const QDateTime& date) const;
};
