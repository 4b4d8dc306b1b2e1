// The turn's stages that have nothing to do yet: no source ingestion, no
// analysis, no layout governor.
#include "Model/Studio/StudioState.h"

void StudioState::ingestSources(const QString&, std::function<void()> done) { done(); }
