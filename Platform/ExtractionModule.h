// Poppler and Tesseract bring some sixty shared libraries with them; loading
// them at every start would cost korvane-mcp most of its start-up time. Their
// use therefore lives in a small module, libkorvane_extraction.so, beside the
// executables (or in <prefix>/lib/korvane), loaded at the first PDF or image.
// PdfText and TextRecognition reach it through here.
#pragma once

namespace ExtractionModule {

// The address of an exported function of the module, or nullptr when the
// module is missing or lacks it. Loads the module at the first call; thread-safe.
void* symbol(const char* name);

} // namespace ExtractionModule
