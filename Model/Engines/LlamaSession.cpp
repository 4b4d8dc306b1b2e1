#include "Model/Engines/LlamaSession.h"

#include "Model/Engines/LlamaCore.h"
#include "Model/Engines/SchemaGrammar.h"
#include "Model/Engines/Utf8Sampler.h"

#ifdef KORVANE_HAVE_LLAMA
#include <llama.h>
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <optional>
#include <vector>

namespace {

using Message = LlamaSession::Message;

struct Generated {
    LocalReply::Outcome outcome = LocalReply::Outcome::failed;
    QByteArray bytes;
    QString error;
};

LocalReply replyOf(const Generated& g)
{
    LocalReply r;
    r.outcome = g.outcome;
    r.error = g.error;
    return r;
}

[[maybe_unused]] bool cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// Drops a character whose bytes have not all been generated yet.
QByteArray completeCharacters(const QByteArray& b)
{
    qsizetype i = b.size() - 1;
    int continuation = 0;
    while (i >= 0 && continuation < 4 && (uchar(b[i]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i < 0)
        return b;
    const uchar lead = uchar(b[i]);
    const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return needed > continuation ? b.left(i) : b;
}

QString compactJson(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A tool's argument object as the model may write it: no properties beyond
// the declared ones unless the tool says otherwise.
QJsonObject argumentSchema(const LocalTool& tool)
{
    QJsonObject schema = tool.parameters;
    if (schema.isEmpty())
        schema = QJsonObject{{"type", "object"}, {"properties", QJsonObject{}}};
    if (schema.value("type").toString() == QLatin1String("object") && !schema.contains("additionalProperties"))
        schema.insert("additionalProperties", false);
    return schema;
}

QString systemText(const QString& instructions, const QList<LocalTool>& tools)
{
    QString text = instructions;
    if (tools.isEmpty())
        return text;
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += QStringLiteral("Reply with one JSON object only. To use a tool, write "
                           "{\"tool\": \"<name>\", \"arguments\": {…}}; its result comes back as the next message. "
                           "When you can answer, write {\"answer\": \"<your answer>\"}.\nTools:");
    for (const LocalTool& t : tools)
        text += QStringLiteral("\n- %1: %2 Arguments: %3").arg(t.name, t.description, compactJson(argumentSchema(t)));
    return text;
}

// Whether `text` is one JSON value (the reader takes objects and arrays only).
bool parsesAsJson(const QByteArray& text)
{
    QJsonParseError error{};
    QJsonDocument::fromJson("[" + text + "]", &error);
    return error.error == QJsonParseError::NoError;
}

#ifdef KORVANE_HAVE_LLAMA
// One reply of the model to `messages`: the bytes it wrote, constrained to
// `grammar` when one is given. `onBytes` sees all bytes so far after each token.
Generated generate(LlamaModel::Core& core, const QList<Message>& messages, const QString& grammar,
                   const std::function<void(const QByteArray&)>& onBytes, const std::atomic_bool* cancel)
{
    Generated out;
    const std::shared_ptr<LoadedLlama> loaded = core.acquire(&out.error);
    if (!loaded)
        return out;
    struct Release {
        LlamaModel::Core& core;
        ~Release() { core.replyEnded(); }
    } release{core};
    const LlamaModel::Config& config = core.config;

    const std::string prompt = renderChat(*loaded, messages);
    std::vector<llama_token> tokens(prompt.size() + 16);
    int n = llama_tokenize(loaded->vocab, prompt.data(), int(prompt.size()), tokens.data(), int(tokens.size()), true,
                           true);
    if (n < 0) {
        tokens.resize(size_t(-n));
        n = llama_tokenize(loaded->vocab, prompt.data(), int(prompt.size()), tokens.data(), int(tokens.size()), true,
                           true);
    }
    if (n < 0) {
        out.error = QStringLiteral("The conversation could not be read by the on-device model.");
        return out;
    }
    tokens.resize(size_t(n));

    int contextSize = std::max(config.contextTokens, 64);
    if (loaded->trainedContext > 0)
        contextSize = std::min(contextSize, loaded->trainedContext);
    if (int(tokens.size()) + 1 >= contextSize) {
        out.outcome = LocalReply::Outcome::overflow;
        return out;
    }

    llama_context_params params = llama_context_default_params();
    params.n_ctx = uint32_t(contextSize);
    params.n_batch = uint32_t(std::min(contextSize, 512));
    params.n_ubatch = params.n_batch;
    const int threads = config.threads > 0 ? config.threads : std::max(QThread::idealThreadCount(), 1);
    params.n_threads = threads;
    params.n_threads_batch = threads;
    params.no_perf = true;
    std::unique_ptr<llama_context, decltype(&llama_free)> ctx(llama_init_from_model(loaded->model, params),
                                                              llama_free);
    if (!ctx) {
        out.error = QStringLiteral("The on-device model could not start a reply.");
        return out;
    }

    std::unique_ptr<llama_sampler, decltype(&llama_sampler_free)> chain(
        llama_sampler_chain_init(llama_sampler_chain_default_params()), llama_sampler_free);
    llama_sampler_chain_add(chain.get(), Utf8Sampler::make(loaded->vocab));
    if (!grammar.isEmpty()) {
        const std::string g = grammar.toStdString();
        llama_sampler* constrained = llama_sampler_init_grammar(loaded->vocab, g.c_str(), "root");
        if (!constrained) {
            out.error = QStringLiteral("The reply's format could not be set up.");
            return out;
        }
        llama_sampler_chain_add(chain.get(), constrained);
    }
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_k(40));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(0.95f, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(0.8f));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(config.seed ? config.seed : LLAMA_DEFAULT_SEED));

    const int batch = int(params.n_batch);
    for (int i = 0; i < int(tokens.size()); i += batch) {
        if (cancelled(cancel)) {
            out.outcome = LocalReply::Outcome::cancelled;
            return out;
        }
        const int count = std::min(batch, int(tokens.size()) - i);
        if (llama_decode(ctx.get(), llama_batch_get_one(tokens.data() + i, count)) != 0) {
            out.error = QStringLiteral("The on-device model stopped while reading the conversation.");
            return out;
        }
    }

    int position = int(tokens.size());
    for (int step = 0; step < config.maxReplyTokens; ++step) {
        if (cancelled(cancel)) {
            out.outcome = LocalReply::Outcome::cancelled;
            return out;
        }
        llama_token token = llama_sampler_sample(chain.get(), ctx.get(), -1);
        if (llama_vocab_is_eog(loaded->vocab, token)) {
            out.outcome = LocalReply::Outcome::ok;
            return out;
        }
        const std::string piece = Utf8Sampler::piece(loaded->vocab, token);
        out.bytes.append(piece.data(), qsizetype(piece.size()));
        if (onBytes)
            onBytes(out.bytes);
        if (position + 1 >= contextSize) {
            out.outcome = LocalReply::Outcome::overflow;
            return out;
        }
        if (llama_decode(ctx.get(), llama_batch_get_one(&token, 1)) != 0) {
            out.error = QStringLiteral("The on-device model stopped in the middle of its reply.");
            return out;
        }
        ++position;
    }
    if (!grammar.isEmpty()) {
        out.error = QStringLiteral("The on-device model's reply did not finish within its length limit.");
        return out;
    }
    out.outcome = LocalReply::Outcome::ok;
    return out;
}

#else

Generated generate(LlamaModel::Core& core, const QList<Message>&, const QString&,
                   const std::function<void(const QByteArray&)>&, const std::atomic_bool*)
{
    Generated out;
    core.acquire(&out.error);
    return out;
}

#endif

} // namespace

#ifdef KORVANE_HAVE_LLAMA
std::string renderChat(const LoadedLlama& m, const QList<Message>& messages)
{
    std::vector<std::string> roles, contents;
    for (const Message& msg : messages) {
        roles.push_back(msg.role.toStdString());
        contents.push_back(msg.content.toStdString());
    }
    std::vector<llama_chat_message> chat;
    size_t total = 0;
    for (size_t i = 0; i < roles.size(); ++i) {
        chat.push_back({roles[i].c_str(), contents[i].c_str()});
        total += contents[i].size();
    }
    auto apply = [&](const char* tmpl) -> std::optional<std::string> {
        std::string buf(total * 2 + 512, '\0');
        int n = llama_chat_apply_template(tmpl, chat.data(), chat.size(), true, buf.data(), int(buf.size()));
        if (n < 0)
            return std::nullopt;
        if (size_t(n) > buf.size()) {
            buf.resize(size_t(n));
            n = llama_chat_apply_template(tmpl, chat.data(), chat.size(), true, buf.data(), int(buf.size()));
            if (n < 0)
                return std::nullopt;
        }
        buf.resize(size_t(n));
        return buf;
    };
    if (!m.chatTemplate.empty())
        if (auto out = apply(m.chatTemplate.c_str()))
            return *out;
    // Templates only a Jinja engine can render fall back to ChatML, which
    // most chat models understand.
    return apply("chatml").value_or(std::string());
}
#endif

LlamaSession::LlamaSession(std::shared_ptr<LlamaModel::Core> core, QString instructions, QList<LocalTool> tools,
                           int maxToolSteps)
    : m_core(std::move(core)), m_tools(std::move(tools)), m_maxToolSteps(std::max(maxToolSteps, 0))
{
    const QString system = systemText(instructions, m_tools);
    if (!system.isEmpty())
        m_transcript.append({QStringLiteral("system"), system});
}

LocalReply LlamaSession::respond(const QString& prompt, const std::function<void(const QString&)>& onSnapshot,
                                 const std::atomic_bool* cancel)
{
    QList<Message> working = m_transcript;
    working.append({QStringLiteral("user"), prompt});

    if (m_tools.isEmpty()) {
        auto snapshot = [&](const QByteArray& bytes) {
            if (onSnapshot)
                onSnapshot(QString::fromUtf8(completeCharacters(bytes)));
        };
        const Generated g = generate(*m_core, working, {}, snapshot, cancel);
        if (g.outcome != LocalReply::Outcome::ok)
            return replyOf(g);
        LocalReply reply = replyOf(g);
        reply.text = QString::fromUtf8(completeCharacters(g.bytes));
        working.append({QStringLiteral("assistant"), reply.text});
        m_transcript = working;
        return reply;
    }

    for (int steps = 0;; ++steps) {
        QList<QPair<QString, QJsonObject>> forms;
        if (steps < m_maxToolSteps)
            for (const LocalTool& t : m_tools)
                forms.append({t.name, argumentSchema(t)});
        QString error;
        const QString grammar = SchemaGrammar::fromSchema(SchemaGrammar::toolStepSchema(forms), &error);
        if (grammar.isEmpty())
            return LocalReply{LocalReply::Outcome::failed, {}, QStringLiteral("The tools could not be offered: ") + error};

        QString shown;
        auto snapshot = [&](const QByteArray& bytes) {
            const QString answer = partialAnswer(bytes);
            if (onSnapshot && answer != shown) {
                shown = answer;
                onSnapshot(answer);
            }
        };
        const Generated g = generate(*m_core, working, grammar, snapshot, cancel);
        if (g.outcome != LocalReply::Outcome::ok)
            return replyOf(g);
        const QJsonObject step = QJsonDocument::fromJson(g.bytes).object();
        const QString raw = QString::fromUtf8(g.bytes);
        working.append({QStringLiteral("assistant"), raw});
        if (step.contains(QLatin1String("tool"))) {
            const QString name = step.value(QLatin1String("tool")).toString();
            QString output = QStringLiteral("Unknown tool '%1'.").arg(name);
            for (const LocalTool& t : m_tools)
                if (t.name == name && t.call)
                    output = t.call(step.value(QLatin1String("arguments")).toObject());
            working.append({QStringLiteral("user"), QStringLiteral("Result of %1:\n%2").arg(name, output)});
            continue;
        }
        if (!step.contains(QLatin1String("answer")))
            return LocalReply{LocalReply::Outcome::failed, {}, QStringLiteral("The on-device model's reply could not be read.")};
        m_transcript = working;
        return LocalReply{LocalReply::Outcome::ok, step.value(QLatin1String("answer")).toString(), {}};
    }
}

LocalReply LlamaSession::respondStructured(const QString& prompt, const QJsonObject& schema,
                                           const std::atomic_bool* cancel)
{
    QString error;
    const QString grammar = SchemaGrammar::fromSchema(schema, &error);
    if (grammar.isEmpty())
        return LocalReply{LocalReply::Outcome::failed, {}, QStringLiteral("The answer's format could not be set up: ") + error};
    QList<Message> working = m_transcript;
    working.append({QStringLiteral("user"),
                    prompt + QStringLiteral("\n\nAnswer with JSON that matches this schema:\n") + compactJson(schema)});
    const Generated g = generate(*m_core, working, grammar, {}, cancel);
    if (g.outcome != LocalReply::Outcome::ok)
        return replyOf(g);
    if (!parsesAsJson(g.bytes))
        return LocalReply{LocalReply::Outcome::failed, {}, QStringLiteral("The on-device model's reply could not be read.")};
    LocalReply reply{LocalReply::Outcome::ok, QString::fromUtf8(g.bytes), {}};
    working.append({QStringLiteral("assistant"), reply.text});
    m_transcript = working;
    return reply;
}

QString LlamaSession::partialAnswer(const QByteArray& json)
{
    const QByteArray b = completeCharacters(json);
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < b.size() && (b[i] == ' ' || b[i] == '\n' || b[i] == '\t' || b[i] == '\r'))
            ++i;
    };
    auto expect = [&](QByteArrayView literal) {
        skipSpace();
        if (b.mid(i, literal.size()) != literal)
            return false;
        i += literal.size();
        return true;
    };
    if (!expect("{") || !expect("\"answer\"") || !expect(":") || !expect("\""))
        return {};
    QByteArray text;
    while (i < b.size()) {
        const char c = b[i];
        if (c == '"')
            break;
        if (c != '\\') {
            text.append(c);
            ++i;
            continue;
        }
        if (i + 1 >= b.size())
            break;
        const char e = b[i + 1];
        if (e == 'u') {
            if (i + 6 > b.size())
                break;
            bool ok = false;
            const ushort code = b.mid(i + 2, 4).toUShort(&ok, 16);
            if (!ok)
                break;
            text.append(QString(QChar(code)).toUtf8());
            i += 6;
            continue;
        }
        static const QByteArray from = "nrtbf\"\\/", to = "\n\r\t\b\f\"\\/";
        const qsizetype k = from.indexOf(e);
        text.append(k >= 0 ? to[k] : e);
        i += 2;
    }
    return QString::fromUtf8(text);
}
