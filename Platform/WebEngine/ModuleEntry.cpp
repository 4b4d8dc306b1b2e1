// The web module's one exported function (WebEngineModule::kEntryName).
#include "Platform/WebEngine/EnginePage.h"
#include "Platform/WebEngine/PreviewProfile.h"

namespace {

WebEngineModule::PageEngine* newPage(const OffscreenWeb::Options& options)
{
    // The caller owns the page and deletes it through PageEngine's virtual destructor.
    return new WebEngineModule::EnginePage(options);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const WebEngineModule::Functions* korvane_web_module()
{
    // Static, because callers keep the returned pointer. The entries must stay in the order of the
    // fields of Functions.
    static const WebEngineModule::Functions functions {
        &WebEngineModule::registerScheme,
        &newPage,
        &WebEngineModule::newPreviewProfile,
        &WebEngineModule::servePreviewOn,
    };
    return &functions;
}
