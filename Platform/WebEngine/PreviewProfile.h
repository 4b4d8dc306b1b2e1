// The live preview's profiles, made inside the web module.
#pragma once

#include "Platform/Web/WebEngineModule.h"

namespace WebEngineModule {

QObject* newPreviewProfile(PreviewLookup lookup);
void servePreviewOn(QWebEngineProfile* profile, PreviewLookup lookup);

} // namespace WebEngineModule
