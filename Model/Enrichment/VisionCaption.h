// What the state object asks of the local image-caption model at start-up:
// how much disk its files take and whether its weights are present. The model
// itself (loading, captions, tags) arrives with the enrichment feature; until
// then there is no model on disk.
#pragma once

#include "Model/AppState/NotBuilt.h"

#include <QtGlobal>

class VisionCaption {
public:
    virtual ~VisionCaption() = default;

    // Total bytes of the files in the model's folder; 0 when there is none.
    virtual qint64 sizeBytes() const
    {
        NotBuilt::note("VisionCaption (image-caption model)");
        return 0;
    }

    // Whether the model's weights are on disk.
    virtual bool isDownloaded() const
    {
        NotBuilt::note("VisionCaption (image-caption model)");
        return false;
    }
};
