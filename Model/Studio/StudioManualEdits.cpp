/*
 * Swaps the embedded pictures of an edited page for file references in two passes. The first puts
 * back the paths that the stored version used; the second decodes what is still embedded, writes
 * it under a name made from its content and refers to that file. The order matters: a picture that
 * already has a file would otherwise be written again as a new one.
 */
#include "Model/Studio/StudioManualEdits.h"

#include "Model/Studio/StudioAssetInliner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

// The file extension of a picture media type; empty for any other.
QString extensionOf(const QString& mime)
{
    // Covers the types that the `embedded` pattern below accepts; one added only there would find
    // no extension and stay embedded. Lower case is needed because that pattern ignores case.
    static const QHash<QString, QString> exts = {
        {QStringLiteral("image/png"), QStringLiteral("png")},   {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},   {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")}, {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
    };
    return exts.value(mime.toLower());
}

// Writes `bytes` as `name` in `folder` unless a file of that name is there.
bool writeOnce(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    // The name carries a hash of the content, so a file already there is taken to hold the same
    // bytes. That is also why the write below goes through QSaveFile: half a file under this name
    // would be accepted from then on.
    if (QFileInfo(path).isFile())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

namespace StudioManualEdits {

Result keepPicturesAsFiles(const QString& edited, const QString& stored, const QStringList& roots,
                           const QString& mediaFolder)
{
    Result result;
    QString html = edited;

    // Inlined references back to their paths, the longest URIs first so a
    // shorter one never cuts into a longer one.
    const QHash<QString, QString> references = StudioAssetInliner::inlinedReferences(stored, roots);
    QStringList uris = references.keys();
    std::sort(uris.begin(), uris.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& uri : uris)
        html.replace(uri, references.value(uri));

    if (mediaFolder.isEmpty() || !html.contains(QLatin1String("data:image/"))) {
        result.html = html;
        return result;
    }

    // A URI with further parameters before ";base64" does not match and stays in the page.
    static const QRegularExpression embedded(
        QStringLiteral("data:(image/(?:png|jpeg|gif|webp|svg\\+xml|heic|tiff));base64,([A-Za-z0-9+/]+={0,2})"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList seen;
    QList<QPair<QString, QString>> replacements; // uri → reference
    // The loop only collects replacements; the page itself changes after all matches have been
    // read.
    for (auto it = embedded.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString uri = m.captured(0);
        if (seen.contains(uri))
            continue;
        seen << uri;
        // The stored version's own embedded pictures stay as they were written.
        if (stored.contains(uri))
            continue;
        const QByteArray bytes = QByteArray::fromBase64(m.captured(2).toLatin1());
        const QString ext = extensionOf(m.captured(1));
        if (bytes.isEmpty() || ext.isEmpty())
            continue;
        // Sixteen hex digits are the first 64 bits of the SHA-256, so the same picture gets the
        // same name on each save.
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
        const QString name = QStringLiteral("edit-") + hash + QLatin1Char('.') + ext;
        if (!writeOnce(mediaFolder, name, bytes))
            continue; // it stays embedded: nothing is lost
        const QString reference = QStringLiteral("media/") + name;
        replacements.append({uri, reference});
        // Two different URIs can hold the same bytes, for example with "image/PNG" and
        // "image/png", and then share one file.
        if (!result.written.contains(reference))
            result.written << reference;
    }
    // One URI can be the beginning of another. If "...,AAAA" were replaced first, "...,AAAABBBB"
    // would turn into a reference with "BBBB" stuck to its end.
    std::sort(replacements.begin(), replacements.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [uri, reference] : replacements)
        html.replace(uri, reference);
    result.html = html;
    return result;
}

} // namespace StudioManualEdits
