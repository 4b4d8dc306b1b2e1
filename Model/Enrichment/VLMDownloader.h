// The download manager of the image-caption model's files (progress, pause,
// cancel). One instance per process, made at first use; the state object
// takes it at start-up. Downloading arrives with the enrichment feature.
#pragma once

#include "Model/AppState/NotBuilt.h"

#include <memory>

class VLMDownloader {
public:
    virtual ~VLMDownloader() = default;

    // The process-wide instance, created on first use.
    static std::shared_ptr<VLMDownloader> shared()
    {
        static std::shared_ptr<VLMDownloader> instance = [] {
            NotBuilt::note("VLMDownloader (caption model download)");
            return std::make_shared<VLMDownloader>();
        }();
        return instance;
    }
};
