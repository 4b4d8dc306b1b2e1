// korvane-extract: reads the text of PDF documents for Korvane and korvane-mcp,
// one document at a time, with a memory budget for each (see
// Platform/ExtractionWorkers.h). Started by them, never by hand.
#include "Platform/ExtractionWorkers.h"

int main() { return ExtractionWorkers::serve(); }
