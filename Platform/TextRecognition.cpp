#include "Platform/TextRecognition.h"

#include "Platform/CallCancel.h"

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

QString megapixels(qint64 pixels) { return QString::number(double(pixels) / 1e6, 'f', pixels < 10'000'000 ? 1 : 0); }

} // namespace

bool isAvailable() { return !dataFolder().isEmpty(); }

Reading read(const QByteArray& encoded, const Limits& limits)
{
    using Answer = ExtractionModule::RecognitionAnswer;
    ExtractionModule::RecognitionRequest request;
    request.encoded = &encoded;
    request.dataFolder = dataFolder();
    request.maxPixels = limits.maxPixels;
    request.timeLimitMs = limits.timeLimit.count();
    request.stop = CallCancel::current();
    if (encoded.isEmpty() || request.dataFolder.isEmpty())
        return {};
    using Fn = void (*)(const ExtractionModule::RecognitionRequest*, Answer*);
    const auto fn = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_recognise_text"));
    if (!fn)
        return {};
    Answer answer;
    fn(&request, &answer);
    switch (answer.status) {
    case Answer::read:
        return {answer.regions, {}};
    case Answer::tooManyPixels:
        return {{},
                QStringLiteral("The image is too large for text recognition: %1 × %2 pixels (%3 megapixels); "
                               "at most %4 megapixels are read.")
                    .arg(answer.width)
                    .arg(answer.height)
                    .arg(megapixels(answer.width * answer.height), megapixels(limits.maxPixels))};
    case Answer::stopped:
        return {{},
                QStringLiteral("Text recognition was stopped after %1 seconds; the image takes too long to read.")
                    .arg(QString::number(double(limits.timeLimit.count()) / 1000.0))};
    case Answer::undecodable:
    case Answer::noRecogniser:
        break;
    }
    return {};
}

Reading readFile(const QString& path, const Limits& limits)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxFileBytes)
        return {{},
                QStringLiteral("The image file is too large for text recognition: at most %1 MB are read.")
                    .arg(kMaxFileBytes / (1024 * 1024))};
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes)
        return {};
    return read(*bytes, limits);
}

QStringList recognise(const QByteArray& encoded) { return read(encoded).regions; }

QStringList recogniseFile(const QString& path) { return readFile(path).regions; }

} // namespace TextRecognition
