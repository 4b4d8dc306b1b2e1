#include "Platform/TextRecognition.h"

#include "Platform/ExtractionModule.h"
#include "Platform/PlainText.h"

#include <QFileInfo>

namespace TextRecognition {

namespace {

// Debian's English data; the first folder holding it is used. Fixed folders
// only, so the recogniser never picks up data from the working folder.
const char* const kDataFolders[] = {
    "/usr/share/tesseract-ocr/5/tessdata",
    "/usr/share/tesseract-ocr/4.00/tessdata",
    "/usr/share/tessdata",
    "/usr/local/share/tessdata",
};

QString dataFolder()
{
    for (const char* folder : kDataFolders) {
        if (QFileInfo::exists(QString::fromLatin1(folder) + QStringLiteral("/eng.traineddata")))
            return QString::fromLatin1(folder);
    }
    return {};
}

} // namespace

bool isAvailable() { return !dataFolder().isEmpty(); }

QStringList recognise(const QByteArray& encoded)
{
    const QString folder = dataFolder();
    if (encoded.isEmpty() || folder.isEmpty())
        return {};
    using Fn = bool (*)(const QByteArray*, const QString*, QStringList*);
    const auto fn = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_recognise_text"));
    QStringList regions;
    if (!fn || !fn(&encoded, &folder, &regions))
        return {};
    return regions;
}

QStringList recogniseFile(const QString& path)
{
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes)
        return {};
    return recognise(*bytes);
}

} // namespace TextRecognition
