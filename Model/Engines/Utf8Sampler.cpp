#include "Model/Engines/Utf8Sampler.h"

#ifdef KORVANE_HAVE_LLAMA

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Where a UTF-8 decoder stands: how many continuation bytes are still due
// and the range the next one must fall in (tighter after E0, ED, F0, F4).
struct Utf8State {
    int pending = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;

    bool feed(unsigned char b)
    {
        if (pending > 0) {
            if (b < lo || b > hi)
                return false;
            --pending;
            lo = 0x80;
            hi = 0xBF;
            return true;
        }
        if (b < 0x80)
            return true;
        if (b >= 0xC2 && b <= 0xDF) {
            pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            pending = 2;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            pending = 3;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        return true;
    }

    bool feed(const std::string& bytes)
    {
        for (char c : bytes)
            if (!feed(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
};

struct Context {
    const llama_vocab* vocab = nullptr;
    std::vector<std::string> pieces; // each token's bytes as generated text shows them
    std::vector<bool> eog;
    std::vector<bool> fineFromStart; // valid when no character is half written
    Utf8State state;
};


Context* contextOf(llama_sampler* s) { return static_cast<Context*>(s->ctx); }
const Context* contextOf(const llama_sampler* s) { return static_cast<const Context*>(s->ctx); }

const char* nameOf(const llama_sampler*) { return "utf8-mask"; }

void accept(llama_sampler* s, llama_token token)
{
    Context* c = contextOf(s);
    if (token < 0 || size_t(token) >= c->pieces.size())
        return;
    Utf8State next = c->state;
    if (next.feed(c->pieces[size_t(token)]))
        c->state = next;
    else
        c->state = Utf8State{}; // cannot happen after apply(); start over rather than block every token
}

void apply(llama_sampler* s, llama_token_data_array* cur)
{
    const Context* c = contextOf(s);
    for (size_t i = 0; i < cur->size; ++i) {
        const llama_token id = cur->data[i].id;
        if (id < 0 || size_t(id) >= c->pieces.size())
            continue;
        bool fine;
        if (c->eog[size_t(id)]) {
            fine = c->state.pending == 0;
        } else if (c->state.pending == 0) {
            fine = c->fineFromStart[size_t(id)];
        } else {
            Utf8State next = c->state;
            fine = next.feed(c->pieces[size_t(id)]);
        }
        if (!fine)
            cur->data[i].logit = -INFINITY;
    }
}

void reset(llama_sampler* s) { contextOf(s)->state = Utf8State{}; }

llama_sampler_i& iface();

llama_sampler* clone(const llama_sampler* s)
{
    return llama_sampler_init(&iface(), new Context(*contextOf(s)));
}

void freeContext(llama_sampler* s) { delete contextOf(s); }

llama_sampler_i& iface()
{
    static llama_sampler_i i = [] {
        llama_sampler_i v{};
        v.name = nameOf;
        v.accept = accept;
        v.apply = apply;
        v.reset = reset;
        v.clone = clone;
        v.free = freeContext;
        return v;
    }();
    return i;
}

} // namespace

namespace Utf8Sampler {

std::string piece(const llama_vocab* vocab, llama_token token)
{
    char buf[256];
    int n = llama_token_to_piece(vocab, token, buf, sizeof buf, 0, false);
    if (n >= 0)
        return std::string(buf, size_t(n));
    std::string big(size_t(-n), '\0');
    n = llama_token_to_piece(vocab, token, big.data(), int(big.size()), 0, false);
    big.resize(size_t(std::max(n, 0)));
    return big;
}

llama_sampler* make(const llama_vocab* vocab)
{
    auto c = std::make_unique<Context>();
    c->vocab = vocab;
    const int n = llama_vocab_n_tokens(vocab);
    c->pieces.resize(size_t(n));
    c->eog.resize(size_t(n));
    c->fineFromStart.resize(size_t(n));
    for (int t = 0; t < n; ++t) {
        c->pieces[size_t(t)] = piece(vocab, t);
        c->eog[size_t(t)] = llama_vocab_is_eog(vocab, t);
        Utf8State fresh;
        c->fineFromStart[size_t(t)] = fresh.feed(c->pieces[size_t(t)]);
    }
    return llama_sampler_init(&iface(), c.release());
}

bool validPrefix(const std::string& bytes)
{
    Utf8State s;
    return s.feed(bytes);
}

} // namespace Utf8Sampler

#endif
