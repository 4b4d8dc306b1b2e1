// The index calls of the assistant's file tools, made on the app's store.
#pragma once

#include "Model/AssistantTools/FileAssistantTools.h"

class SQLiteStore;

// The store must outlive the tools.
FileAssistantTools::Index storeActionIndex(SQLiteStore& store);
