// What the document studio (StudioState) reaches of the rest of the
// application: the prompts, the engines usable here and the studio's media.
#include "Model/AppState/AppState.h"

#include "Model/Assistant/EngineChoice.h"
#include "Model/Models/NotBuilt.h"

StudioState* AppState::makeStudio()
{
    StudioState::Services s;
    s.prompter = m_prompts;
    s.engineAvailable = [this](ChatEngine engine) { return engineChoice().available(engine); };
    s.usableEngines = [this] { return engineChoice().usable(); };
    s.addMedia = [this](const QList<QUrl>& urls) {
        if (addStudioMediaFn)
            addStudioMediaFn(urls);
        else
            NotBuilt::note("AppState::addStudioMedia (studio: media)");
    };
    return new StudioState(featureContext(), std::move(s), this);
}
