// The caption runtime over llama.cpp's multimodal library: a GGUF language
// model and its image projector ("mmproj*.gguf") from one folder, run on the
// CPU. Only present in builds that compiled the library (KORVANE_HAVE_MTMD).
#pragma once

#include "Model/Enrichment/VisionCaption.h"

class MtmdCaptionRuntime : public CaptionRuntime {
public:
    std::shared_ptr<Model> load(const QString& dir, QString* error) override;
    std::optional<QString> respond(Model& model, const Request& request, const QDeadlineTimer& deadline,
                                   QString* error) override;

    // The two files a model folder must hold: the language model and its
    // projector. False with `*error` set when the folder does not have exactly
    // one of each.
    static bool findFiles(const QString& dir, QString* modelPath, QString* projectorPath, QString* error);

    // Whether this build carries the multimodal library; without it every
    // load and reply fails with CaptionRuntime::unavailableReason().
    static bool built();
};
