// The extension tables of the background pass.
#include "Model/AppState/AppState.h"

#include "Model/Enrichment/EnrichmentState.h"

QList<QStringList> AppState::costTiers(const QStringList& exts) { return EnrichmentState::costTiers(exts); }

QStringList AppState::enrichableExts() { return EnrichmentState::enrichableExts(); }
