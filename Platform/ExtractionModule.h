// Poppler, Tesseract and libheif bring some sixty shared libraries with them;
// loading them at every start would cost korvane-mcp most of its start-up time.
// Their use therefore lives in a small module, libkorvane_extraction.so, beside
// the executables (or in <prefix>/lib/korvane), loaded at the first PDF or
// image. PdfText, TextRecognition and HeifPicture reach it through here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ExtractionModule {

// The address of an exported function of the module, or nullptr when the
// module is missing or lacks it. Loads the module at the first call; thread-safe.
void* symbol(const char* name);

// What korvane_recognise_text is asked and answers.
struct RecognitionRequest {
    const QByteArray* encoded = nullptr;
    QString dataFolder;
    qint64 maxPixels = 0;   // larger images are not decoded
    qint64 timeLimitMs = 0; // from the call's start; at 0 or below it has already passed
};
struct RecognitionAnswer {
    enum Status { read, undecodable, tooManyPixels, stopped, noRecogniser };
    Status status = undecodable;
    qint64 width = 0; // the image's size, when its header could be read
    qint64 height = 0;
    QStringList regions;
};

// A HEIF picture decoded to 8-bit RGB, rows of width * 3 bytes without padding.
struct HeifPixels {
    enum Status { decoded, undecodable, tooManyPixels };
    Status status = undecodable;
    int width = 0;
    int height = 0;
    QByteArray rgb;
};

} // namespace ExtractionModule
