// Operations of features that later work builds, which start-up and
// navigation already call. Each does nothing and says so once in the log.
// A feature that builds one of them moves it into its own AppState<Feature>.cpp
// and deletes it here.
#include "Model/AppState/AppState.h"

#include "Model/Models/NotBuilt.h"

void AppState::prepareStudio()
{
    NotBuilt::note("AppState::prepareStudio (studio: brand kits and projects)");
}


