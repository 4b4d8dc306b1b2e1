// Writes a tiny llama-architecture GGUF model with random weights: 64-wide
// embeddings, two layers and a byte-fallback sentencepiece vocabulary of a
// few hundred tokens. It loads, tokenises and generates (nonsense) like a real
// chat model, in well under a megabyte, so the runtime can be exercised
// without any downloaded weights.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace TinyGguf {

struct Options {
    uint32_t seed = 7;
    uint32_t contextLength = 2048; // the context the model says it was trained for
    QString chatTemplate;          // stored as tokenizer.chat_template when set
};

// Writes the model to `path`; false when the file cannot be written.
bool write(const QString& path, const Options& options = {});

// Writes a matching image projector (an "mmproj" file): a two-layer CLIP
// vision encoder on 32-pixel images in 8-pixel patches with a LLaVA-style
// MLP projector into the model's 64-wide embeddings, random weights. The
// multimodal runtime loads it with the model above and turns any picture
// into 16 embedding positions.
bool writeProjector(const QString& path, uint32_t seed = 7);

// The fixed start of a GGUF file alone (magic, version and the two counts),
// for files that only have to look like a model up to where they are read.
QByteArray header(uint32_t version = 3, int64_t tensors = 0, int64_t keys = 0);

} // namespace TinyGguf
