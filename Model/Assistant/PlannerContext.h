// The snapshot of the assistant's state that every planning step of a turn
// reads: the working set, the chosen sources, the folder the conversation is
// about, the follow-ups on offer and the last few messages.
#pragma once

#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/TurnPlan.h"

AssistantPlannerContext assistantPlannerContext(const AssistantChat& chat, const AssistantWorld& world);
