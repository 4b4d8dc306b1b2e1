// Text recognition with Tesseract OCR, inside libkorvane_extraction.so (see
// ExtractionModule.h).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>

namespace {

// Leptonica and Tesseract print progress and warnings on standard error.
void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        tesseract::TessBaseAPI probe;
        probe.SetVariable("debug_file", "/dev/null"); // a global setting of the library
    });
}

struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};

// One recogniser per thread, made at its first use: loading the English model
// takes a while, so it is kept for later calls.
tesseract::TessBaseAPI* threadRecogniser(const QString& dataFolder)
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    thread_local bool failed = false;
    if (api || failed)
        return api.get();
    auto fresh = std::make_unique<tesseract::TessBaseAPI>();
    if (fresh->Init(dataFolder.toLocal8Bit().constData(), "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        failed = true;
        return nullptr;
    }
    api = std::move(fresh);
    return api.get();
}

} // namespace

// The text lines of the first image in `encoded` (first TIFF page, first GIF
// frame), in reading order; false when the image cannot be decoded or the
// recogniser cannot start.
extern "C" __attribute__((visibility("default"))) bool korvane_recognise_text(const QByteArray* encoded,
                                                                             const QString* dataFolder,
                                                                             QStringList* out)
{
    if (!encoded || !dataFolder || !out || encoded->isEmpty())
        return false;
    silenceLibraries();
    std::unique_ptr<Pix, PixDeleter> pix(
        pixReadMem(reinterpret_cast<const l_uint8*>(encoded->constData()), size_t(encoded->size())));
    if (!pix)
        return false;
    tesseract::TessBaseAPI* api = threadRecogniser(*dataFolder);
    if (!api)
        return false;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(pix.get());
    if (pixGetXRes(pix.get()) <= 0)
        api->SetSourceResolution(300); // no resolution stored: assume a scan
    QStringList regions;
    if (api->Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!line)
                    continue;
                const QString text = QString::fromUtf8(line.get()).trimmed();
                if (!text.isEmpty())
                    regions << text;
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api->Clear();
    *out = regions;
    return true;
}
