// The turn's stages that have nothing to do yet: no source ingestion, no
// analysis, no layout governor.
#include "Model/Studio/StudioState.h"

bool StudioState::wantsScriptEngine(const QString&) const { return false; }

void StudioState::runScriptEngine(const QString&, std::function<void(const QString&)> done) { done({}); }

bool StudioState::wantsAnalysis(const QString&) const { return false; }

void StudioState::runAnalysis(const QString&, std::function<void(const QString&)> done) { done({}); }

void StudioState::runLayoutGovernor(ChatEngine, std::function<void()> done) { done(); }
