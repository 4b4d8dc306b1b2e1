// Poppler, Tesseract and libheif bring some sixty shared libraries with them;
// loading them at every start would cost korvane-mcp most of its start-up time.
// Their use therefore lives in a small module, libkorvane_extraction.so, loaded
// at the first PDF or image. PdfText, TextRecognition and HeifPicture reach it
// through here.
//
// The build puts the module beside the executables; an install puts it in
// <prefix>/<libdir>/korvane. When it can't be loaded, PDF text, text
// recognition and HEIF pictures are unavailable: that is logged once with
// the loader's reason and told by unavailableReason().
#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ExtractionModule {

// The address of an exported function of the module, or nullptr when the
// module is missing or lacks it. Loads the module at the first call; thread-safe.
void* symbol(const char* name);

// "PDF text is unavailable: " and why, when the module could not be loaded
// (loading it now if that was not tried yet); empty when it is loaded.
QString unavailableReason();
// Where the module was loaded from; empty when it was not.
QString loadedFrom();

QString fileName(); // "libkorvane_extraction.so"

// The module's places, in the order they are tried, for an executable in
// `exeDir`: beside it (the build tree), then its install prefix's private
// library folder (InstallLayout: ../lib/korvane from bin/,
// ../../lib/korvane from libexec/korvane/).
QStringList searchPath(const QString& exeDir);

// The first of `candidates` that exists and loads; otherwise no handle and
// `error` says why: the loader's messages for the ones that exist, or that
// none was found and where it was looked for.
struct Load {
    void* handle = nullptr;
    QString path;
    QString error;
};
Load loadFrom(const QStringList& candidates);

// What korvane_recognise_text is asked and answers.
struct RecognitionRequest {
    const QByteArray* encoded = nullptr;
    QString dataFolder;
    qint64 maxPixels = 0;   // larger images are not decoded
    qint64 timeLimitMs = 0; // from the call's start; at 0 or below it has already passed
    // Set by the caller when its call is cancelled: recognition stops as at its time limit.
    const std::atomic<bool>* stop = nullptr;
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
