// The index calls of the assistant's file tools, made on the app's store.
#pragma once

#include "Model/AssistantTools/FileAssistantTools.h"

class SQLiteStore;

#include <functional>

// The store must outlive the tools. `sources`: the folders of the library,
// outside which a moved item's rows are removed rather than moved (none: every
// place is inside).
FileAssistantTools::Index storeActionIndex(SQLiteStore& store, std::function<QStringList()> sources = {});
