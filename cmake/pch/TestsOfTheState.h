// The test programs of the state objects and the screens: most of their
// sources include the root state's header and its whole tree of features.
#pragma once

#include "cmake/pch/Tests.h"

#include "Model/AppState/AppState.h"
