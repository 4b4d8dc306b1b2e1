// The on-device language model engine, as far as the state object's start-up
// needs it: whether a model can run here, and the three summary depths. The
// engine (llama.cpp with a user-installed GGUF model) arrives with the AI
// engines feature; until then no model is available.
#pragma once

#include "Model/Models/NotBuilt.h"

class OnDeviceLLM {
public:
    // From shortest to deepest.
    enum class SummaryDepth { off, brief, deep };

    virtual ~OnDeviceLLM() = default;

    // Whether the on-device model is installed and can run.
    virtual bool available() const
    {
        NotBuilt::note("OnDeviceLLM (on-device model)");
        return false;
    }
};
