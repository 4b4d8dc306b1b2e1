// A message of a conversation as the engines write them, for scenes that
// show one.
#pragma once

#include "Model/Models/ChatRecords.h"

inline ChatMsg chatMessage(ChatMsg::Role role, const QString& text)
{
    ChatMsg m;
    m.role = role;
    m.text = text;
    return m;
}
