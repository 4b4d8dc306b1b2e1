// korvane-extract: reads the text of PDF documents for Korvane and korvane-mcp,
// one document at a time, with a memory budget for each (see
// Platform/ExtractionWorkers.h). Started by them, never by hand.
#include "Platform/ExtractionWorkers.h"

#include <cstdlib>

// The one argument: how long to wait for the next document, in ms.
int main(int argc, char** argv) { return ExtractionWorkers::serve(argc > 1 ? std::atoi(argv[1]) : 0); }
