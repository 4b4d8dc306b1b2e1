// Text recognition with Tesseract OCR, inside libkorvane_extraction.so (see
// ExtractionModule.h).
#include "Platform/Extraction/HeifDecode.h"
#include "Platform/ExtractionModule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <chrono>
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
    // Tesseract's OpenMP threads spin while they wait: on a busy machine a small
    // image took seconds instead of a fraction of one. Each caller is one
    // thread (korvane-mcp answers one call at a time; enrichment runs several
    // workers), so recognition stays on it. The setting is the thread's own.
    omp_set_max_active_levels(0);
    auto fresh = std::make_unique<tesseract::TessBaseAPI>();
    if (fresh->Init(dataFolder.toLocal8Bit().constData(), "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        failed = true;
        return nullptr;
    }
    api = std::move(fresh);
    return api.get();
}

// The image as Leptonica holds it, when it has at most `maxPixels` pixels;
// the size is read from the file's header before anything is decoded.
std::unique_ptr<Pix, PixDeleter> decodeWithin(const QByteArray& encoded, qint64 maxPixels,
                                              ExtractionModule::RecognitionAnswer* answer)
{
    using Answer = ExtractionModule::RecognitionAnswer;
    std::unique_ptr<Pix, PixDeleter> pix;
    if (HeifDecode::isHeif(encoded)) {
        const auto toPix = [&](int width, int height, const uint8_t* rgb, int stride) {
            pix.reset(pixCreate(width, height, 32));
            if (!pix)
                return;
            l_uint32* line = pixGetData(pix.get());
            const l_int32 wpl = pixGetWpl(pix.get());
            for (int y = 0; y < height; ++y, line += wpl) {
                const uint8_t* p = rgb + qsizetype(y) * stride;
                for (int x = 0; x < width; ++x, p += 3)
                    composeRGBPixel(p[0], p[1], p[2], line + x);
            }
        };
        const auto status = HeifDecode::decode(encoded, maxPixels, toPix, &answer->width, &answer->height);
        if (status == ExtractionModule::HeifPixels::tooManyPixels)
            answer->status = Answer::tooManyPixels;
        return pix;
    }
    const auto* data = reinterpret_cast<const l_uint8*>(encoded.constData());
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeaderMem(data, size_t(encoded.size()), &format, &w, &h, &bps, &spp, &colormap) != 0 || w <= 0
        || h <= 0)
        return pix;
    answer->width = w;
    answer->height = h;
    if (qint64(w) * h > maxPixels) {
        answer->status = Answer::tooManyPixels;
        return pix;
    }
    pix.reset(pixReadMem(data, size_t(encoded.size())));
    return pix;
}

// Stops recognition once the deadline has passed; Tesseract asks between words.
// A cancelled call stops it the same way.
struct Deadline {
    std::chrono::steady_clock::time_point at;
    const std::atomic<bool>* stop = nullptr;
    bool passed = false;
    static bool cancel(void* self, int /*words*/)
    {
        auto* d = static_cast<Deadline*>(self);
        d->passed = d->passed || std::chrono::steady_clock::now() >= d->at || (d->stop && d->stop->load());
        return d->passed;
    }
};

} // namespace

// The text lines of the first image of the request (first TIFF page, first GIF
// frame, the primary image of a HEIF file), in reading order. Images larger
// than the request allows are not decoded, and recognition stops at its time
// limit; the answer says which.
extern "C" __attribute__((visibility("default"))) void
korvane_recognise_text(const ExtractionModule::RecognitionRequest* request, ExtractionModule::RecognitionAnswer* out)
{
    using Answer = ExtractionModule::RecognitionAnswer;
    if (!request || !out)
        return;
    *out = Answer{};
    // The time limit counts from here: decoding and page layout take their share.
    Deadline deadline{std::chrono::steady_clock::now() + std::chrono::milliseconds(request->timeLimitMs), request->stop};
    if (!request->encoded || request->encoded->isEmpty())
        return;
    silenceLibraries();
    const std::unique_ptr<Pix, PixDeleter> pix = decodeWithin(*request->encoded, request->maxPixels, out);
    if (!pix)
        return;
    tesseract::TessBaseAPI* api = threadRecogniser(request->dataFolder);
    if (!api) {
        out->status = Answer::noRecogniser;
        return;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(pix.get());
    if (pixGetXRes(pix.get()) <= 0)
        api->SetSourceResolution(300); // no resolution stored: assume a scan
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &Deadline::cancel;
    monitor.cancel_this = &deadline;
    QStringList regions;
    const bool recognised = api->Recognize(&monitor) == 0;
    if (deadline.passed) {
        api->Clear();
        out->status = Answer::stopped;
        return;
    }
    if (recognised) {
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
    out->status = Answer::read;
    out->regions = regions;
}
