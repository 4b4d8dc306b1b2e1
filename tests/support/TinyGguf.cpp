#include "tests/support/TinyGguf.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t nEmbd = 64;
constexpr uint32_t nLayers = 2;
constexpr uint32_t nHeads = 4;
constexpr uint32_t nFf = 128;
constexpr uint32_t alignment = 32;

enum ValueType : uint32_t { u32 = 4, i32 = 5, f32 = 6, boolean = 7, str = 8, arr = 9 };

class Writer {
public:
    void raw(const void* data, size_t size) { m_bytes.append(static_cast<const char*>(data), qsizetype(size)); }
    template <typename T> void put(T value) { raw(&value, sizeof value); }
    void text(const std::string& s)
    {
        put<uint64_t>(s.size());
        raw(s.data(), s.size());
    }
    void key(const std::string& k, ValueType type)
    {
        text(k);
        put<uint32_t>(type);
    }
    void header(uint64_t tensors, uint64_t keys)
    {
        raw("GGUF", 4);
        put<uint32_t>(3);
        put<uint64_t>(tensors);
        put<uint64_t>(keys);
    }
    void textKey(const std::string& k, const std::string& v)
    {
        key(k, str);
        text(v);
    }
    void u32Key(const std::string& k, uint32_t v)
    {
        key(k, u32);
        put(v);
    }
    void pad()
    {
        while (m_bytes.size() % alignment)
            m_bytes.append('\0');
    }
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

struct Tensor {
    std::string name;
    std::vector<uint64_t> dims; // ggml order: the fastest-moving dimension first
    std::vector<float> values;
};

// Byte tokens cover every input; a few hundred whole pieces make ordinary
// text tokenise into fewer tokens than bytes, as with a real vocabulary.
struct Vocab {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<int32_t> types;
};

Vocab makeVocab()
{
    Vocab v;
    auto add = [&](const std::string& t, float score, int32_t type) {
        v.tokens.push_back(t);
        v.scores.push_back(score);
        v.types.push_back(type);
    };
    add("<unk>", 0, 2);
    add("<s>", 0, 3);
    add("</s>", 0, 3);
    for (int b = 0; b < 256; ++b) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        add(name, 0, 6);
    }
    const std::string space = "\xe2\x96\x81"; // the sentencepiece word marker
    add(space, -1, 1);
    for (char c = 'a'; c <= 'z'; ++c) {
        add(std::string(1, c), -2, 1);
        add(space + c, -2, 1);
    }
    for (char c = '0'; c <= '9'; ++c)
        add(std::string(1, c), -2, 1);
    for (const char* p : {"{", "}", "[", "]", "\"", ":", ",", ".", "!", "?", "-", "_", "'", "\n", "(", ")"})
        add(p, -2, 1);
    const char* words[] = {"the", "and", "file", "folder", "photo", "answer", "tool", "name", "true", "false",
                           "null", "search", "find", "report", "tax", "year", "model", "text", "hello", "world",
                           "is", "in", "of", "to", "it", "on", "for", "with", "this", "that", "my", "you",
                           "what", "where", "when", "how", "re", "er", "an", "at", "es", "ed",
                           "ing", "ion", "th", "he", "st", "nd"};
    for (const char* w : words) {
        add(space + w, -3, 1);
        add(w, -4, 1);
    }
    return v;
}

struct RandomTensors {
    std::mt19937 rng;
    std::uniform_real_distribution<float> uniform{-0.5f, 0.5f};

    explicit RandomTensors(uint32_t seed) : rng(seed) {}
    Tensor random(std::string name, std::vector<uint64_t> dims, float scale)
    {
        Tensor t{std::move(name), std::move(dims), {}};
        uint64_t n = 1;
        for (uint64_t d : t.dims)
            n *= d;
        t.values.resize(n);
        for (float& x : t.values)
            x = uniform(rng) * scale;
        return t;
    }
    static Tensor filled(std::string name, uint64_t n, float value)
    {
        return Tensor{std::move(name), {n}, std::vector<float>(n, value)};
    }
};

// The tensor directory and the aligned f32 data, after the header and keys.
void putTensors(Writer& w, const std::vector<Tensor>& tensors)
{
    uint64_t offset = 0;
    for (const Tensor& t : tensors) {
        w.text(t.name);
        w.put<uint32_t>(uint32_t(t.dims.size()));
        for (uint64_t d : t.dims)
            w.put(d);
        w.put<uint32_t>(0); // f32
        w.put(offset);
        offset += t.values.size() * sizeof(float);
        offset = (offset + alignment - 1) / alignment * alignment;
    }
    w.pad();
    for (const Tensor& t : tensors) {
        w.raw(t.values.data(), t.values.size() * sizeof(float));
        w.pad();
    }
}

bool save(const QString& path, const Writer& w)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(w.bytes()) == w.size();
}

} // namespace

namespace TinyGguf {

bool write(const QString& path, const Options& options)
{
    const Vocab vocab = makeVocab();
    const uint64_t nVocab = vocab.tokens.size();
    RandomTensors gen(options.seed);
    auto randomTensor = [&](std::string name, std::vector<uint64_t> dims, float scale) {
        return gen.random(std::move(name), std::move(dims), scale);
    };
    auto ones = [](std::string name, uint64_t n) { return RandomTensors::filled(std::move(name), n, 1.0f); };

    std::vector<Tensor> tensors;
    tensors.push_back(randomTensor("token_embd.weight", {nEmbd, nVocab}, 1.0f));
    tensors.push_back(ones("output_norm.weight", nEmbd));
    tensors.push_back(randomTensor("output.weight", {nEmbd, nVocab}, 1.0f));
    for (uint32_t i = 0; i < nLayers; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        tensors.push_back(ones(p + "attn_norm.weight", nEmbd));
        tensors.push_back(randomTensor(p + "attn_q.weight", {nEmbd, nEmbd}, 0.25f));
        tensors.push_back(randomTensor(p + "attn_k.weight", {nEmbd, nEmbd}, 0.25f));
        tensors.push_back(randomTensor(p + "attn_v.weight", {nEmbd, nEmbd}, 0.25f));
        tensors.push_back(randomTensor(p + "attn_output.weight", {nEmbd, nEmbd}, 0.25f));
        tensors.push_back(ones(p + "ffn_norm.weight", nEmbd));
        tensors.push_back(randomTensor(p + "ffn_gate.weight", {nEmbd, nFf}, 0.25f));
        tensors.push_back(randomTensor(p + "ffn_up.weight", {nEmbd, nFf}, 0.25f));
        tensors.push_back(randomTensor(p + "ffn_down.weight", {nFf, nEmbd}, 0.25f));
    }

    Writer w;
    const bool withTemplate = !options.chatTemplate.isEmpty();
    w.header(tensors.size(), 18 + (withTemplate ? 1 : 0));

    w.textKey("general.architecture", "llama");
    w.textKey("general.name", "tiny-random");
    w.u32Key("llama.context_length", options.contextLength);
    w.u32Key("llama.embedding_length", nEmbd);
    w.u32Key("llama.block_count", nLayers);
    w.u32Key("llama.feed_forward_length", nFf);
    w.u32Key("llama.attention.head_count", nHeads);
    w.u32Key("llama.attention.head_count_kv", nHeads);
    w.u32Key("llama.rope.dimension_count", nEmbd / nHeads);
    w.key("llama.attention.layer_norm_rms_epsilon", f32);
    w.put<float>(1e-5f);
    w.textKey("tokenizer.ggml.model", "llama");
    w.key("tokenizer.ggml.tokens", arr);
    w.put<uint32_t>(str);
    w.put<uint64_t>(nVocab);
    for (const std::string& t : vocab.tokens)
        w.text(t);
    w.key("tokenizer.ggml.scores", arr);
    w.put<uint32_t>(f32);
    w.put<uint64_t>(nVocab);
    for (float s : vocab.scores)
        w.put(s);
    w.key("tokenizer.ggml.token_type", arr);
    w.put<uint32_t>(i32);
    w.put<uint64_t>(nVocab);
    for (int32_t t : vocab.types)
        w.put(t);
    w.u32Key("tokenizer.ggml.unknown_token_id", 0);
    w.u32Key("tokenizer.ggml.bos_token_id", 1);
    w.u32Key("tokenizer.ggml.eos_token_id", 2);
    w.u32Key("general.alignment", alignment);
    if (withTemplate)
        w.textKey("tokenizer.chat_template", options.chatTemplate.toStdString());

    putTensors(w, tensors);
    return save(path, w);
}

bool writeProjector(const QString& path, uint32_t seed)
{
    constexpr uint32_t width = 32, ff = 64, layers = 2, heads = 4, image = 32, patch = 8;
    constexpr uint64_t positions = (image / patch) * (image / patch);
    RandomTensors gen(seed);
    std::vector<Tensor> tensors;
    tensors.push_back(gen.random("v.patch_embd.weight", {patch, patch, 3, width}, 0.25f));
    tensors.push_back(RandomTensors::filled("v.patch_embd.bias", width, 0.0f));
    tensors.push_back(gen.random("v.position_embd.weight", {width, positions}, 0.25f));
    for (uint32_t i = 0; i < layers; ++i) {
        const std::string p = "v.blk." + std::to_string(i) + ".";
        for (const char* norm : {"ln1", "ln2"}) {
            tensors.push_back(RandomTensors::filled(p + norm + ".weight", width, 1.0f));
            tensors.push_back(RandomTensors::filled(p + norm + ".bias", width, 0.0f));
        }
        for (const char* attn : {"attn_q", "attn_k", "attn_v", "attn_out"}) {
            tensors.push_back(gen.random(p + attn + ".weight", {width, width}, 0.25f));
            tensors.push_back(RandomTensors::filled(p + attn + ".bias", width, 0.0f));
        }
        tensors.push_back(gen.random(p + "ffn_up.weight", {width, ff}, 0.25f));
        tensors.push_back(RandomTensors::filled(p + "ffn_up.bias", ff, 0.0f));
        tensors.push_back(gen.random(p + "ffn_down.weight", {ff, width}, 0.25f));
        tensors.push_back(RandomTensors::filled(p + "ffn_down.bias", width, 0.0f));
    }
    tensors.push_back(gen.random("mm.0.weight", {width, nEmbd}, 0.25f));
    tensors.push_back(RandomTensors::filled("mm.0.bias", nEmbd, 0.0f));
    tensors.push_back(gen.random("mm.2.weight", {nEmbd, nEmbd}, 0.25f));
    tensors.push_back(RandomTensors::filled("mm.2.bias", nEmbd, 0.0f));

    Writer w;
    w.header(tensors.size(), 15);
    auto kvFloats = [&](const std::string& k, std::initializer_list<float> values) {
        w.key(k, arr);
        w.put<uint32_t>(f32);
        w.put<uint64_t>(values.size());
        for (float v : values)
            w.put(v);
    };
    w.textKey("general.architecture", "clip");
    w.textKey("general.name", "tiny-random-projector");
    w.key("clip.has_vision_encoder", boolean);
    w.put<uint8_t>(1);
    w.textKey("clip.projector_type", "mlp");
    w.u32Key("clip.vision.image_size", image);
    w.u32Key("clip.vision.patch_size", patch);
    w.u32Key("clip.vision.embedding_length", width);
    w.u32Key("clip.vision.feed_forward_length", ff);
    w.u32Key("clip.vision.block_count", layers);
    w.u32Key("clip.vision.projection_dim", nEmbd);
    w.u32Key("clip.vision.attention.head_count", heads);
    w.key("clip.vision.attention.layer_norm_epsilon", f32);
    w.put<float>(1e-6f);
    kvFloats("clip.vision.image_mean", {0.5f, 0.5f, 0.5f});
    kvFloats("clip.vision.image_std", {0.5f, 0.5f, 0.5f});
    w.u32Key("general.alignment", alignment);
    putTensors(w, tensors);
    return save(path, w);
}

QByteArray header(uint32_t version, int64_t tensors, int64_t keys)
{
    Writer w;
    w.raw("GGUF", 4);
    w.put<uint32_t>(version);
    w.put<int64_t>(tensors);
    w.put<int64_t>(keys);
    return w.bytes();
}

} // namespace TinyGguf
