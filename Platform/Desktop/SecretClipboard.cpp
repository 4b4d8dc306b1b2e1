#include "Platform/Desktop/SecretClipboard.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>

namespace SecretClipboard {

namespace {

// Only a digest of what was put is kept, never the secret itself.
QByteArray& lastPut()
{
    static QByteArray digest;
    return digest;
}

QByteArray digestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

void put(const QString& secret)
{
    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    lastPut() = digestOf(secret);
}

void clear()
{
    if (lastPut().isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* now = clipboard->mimeData();
    if (now && now->hasText() && digestOf(now->text()) == lastPut())
        clipboard->clear();
    lastPut().clear();
}

} // namespace SecretClipboard
