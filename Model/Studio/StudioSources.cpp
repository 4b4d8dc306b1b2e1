// Source records, media stems and the folder walk's toast.
#include "Model/Studio/StudioSources.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <cstdlib>

namespace StudioSources {

// Turns file paths and folder-walk results into the values the studio keeps and shows. A path
// becomes a record read from disk, and that record's name and extension are reduced to a stem for
// naming pictures. When two sources would share a stem, a second step adds a suffix taken from the
// path. Nothing here keeps state between calls.
const QStringList docExts = {"pdf",  "txt", "md",  "markdown", "rtf", "doc",  "docx", "pages", "ppt",  "pptx",
                             "key",  "xls", "xlsx", "numbers", "csv", "tsv", "json", "html",  "htm"};

ScannedFile recordFor(const QString& path)
{
    const QFileInfo info(path);
    ScannedFile f;
    const qint64 h = qint64(qHash(path));
    // The remainder is taken before the absolute value, so llabs never meets the smallest 64-bit
    // number, whose absolute value doesn't fit. The final -1 rules out zero: a hash of 5 or -5
    // gives -6, and 0 gives -1.
    f.id = -std::llabs(h % 1'000'000'000'000LL) - 1;
    f.name = info.fileName();
    f.path = path;
    f.ext = info.suffix().toLower();
    f.size = info.exists() ? info.size() : 0;
    const QDateTime modified = info.lastModified();
    f.modified = double((modified.isValid() ? modified : QDateTime::currentDateTime()).toSecsSinceEpoch());
    f.accessed = 0;
    return f;
}

QString mediaBase(const ScannedFile& file)
{
    QString name = file.name;
    if (!file.ext.isEmpty())
        name.remove(QLatin1Char('.') + file.ext, Qt::CaseInsensitive);
    // Split at every code point that is not a letter or digit; keep 40
    // characters (code points, so a pair of surrogates is never cut).
    QList<QList<char32_t>> pieces;
    QList<char32_t> piece;
    for (const char32_t c : name.toUcs4()) {
        // Combining marks stay with their letter, so an accent stored as its own code point
        // doesn't split a word.
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            piece << c;
        } else {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    QList<char32_t> joined;
    for (const QList<char32_t>& p : pieces) {
        if (!joined.isEmpty())
            joined << U'-';
        joined << p;
    }
    // The dashes count towards the 40, and the cut may leave one at the end.
    joined = joined.mid(0, 40);
    return QString::fromUcs4(joined.constData(), joined.size());
}

QString distinctBase(const QString& base, const QString& path)
{
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(6);
    return (base.isEmpty() ? QStringLiteral("source") : base) + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString folderToast(int documents, int images, const QString& folderName)
{
    if (documents <= 0 && images <= 0)
        return QStringLiteral("No supported documents found in ") + folderName;
    QString text = QStringLiteral("Added %1 source file%2").arg(documents).arg(documents == 1 ? "" : "s");
    if (images >= 1)
        text += QStringLiteral(" and %1 image%2").arg(images).arg(images == 1 ? "" : "s");
    // The folder name is appended after the arg calls, so a "%1" inside it stays as it is.
    return text + QStringLiteral(" from ") + folderName;
}

} // namespace StudioSources
