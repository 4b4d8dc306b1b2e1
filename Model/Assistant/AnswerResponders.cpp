#include "Model/Assistant/AnswerResponders.h"

#include "Model/Engines/AgentTools.h"
#include "Model/Engines/OnDeviceChat.h"

#include <QMetaObject>
#include <QThreadPool>

namespace AnswerResponders {

const QString cloudNotSetUp =
    QStringLiteral("Cloud AI isn't set up — add an endpoint, model and API key under Settings → Cloud AI.");
const QString emptyResponse = QStringLiteral("The model returned an empty response.");
const QString contextWindowFull = QStringLiteral(
    "That's more than the on-device model's context window can hold. Pick fewer documents, or switch to a cloud "
    "engine or an installed agent CLI (they take far larger contexts).");
const QString cloudSystem = QStringLiteral(
    "You are a helpful assistant answering questions about the user's own files.\n"
    "Each message includes PASSAGES retrieved from those files. Answer using ONLY those passages.\n"
    "Cite the source filename(s) in square brackets. If the passages don't contain the answer,\n"
    "say you couldn't find it in the indexed files. Be concise.");
const QString cloudToolsSystem = cloudSystem
    + QStringLiteral("\nYou also have tools to search the user's file index, retrieve passages, read file text, and "
                     "run read-only SQL over tabular files. Use them whenever the provided passages aren't enough.");
const QString agentPreamble = QStringLiteral(
    "You are analyzing a user's local files on their behalf. Documents and retrieved passages are provided below; "
    "you may also READ the files at the given absolute paths with your own tools to go deeper. Answer only from "
    "this evidence and cite the source filename(s) in square brackets. Be concise. Do not modify anything.");

namespace {

ChatMsg answerMessage(const QString& text, const QList<ScannedFile>& files, const QStringList& activity)
{
    ChatMsg m;
    m.role = ChatMsg::Role::assistant;
    m.text = text;
    m.files = files;
    m.activity = activity;
    return m;
}

// The activity lines of the turn, taken out of the conversation.
QStringList takeActivity(AssistantChat& chat)
{
    QStringList lines;
    lines.swap(chat.activity);
    return lines;
}

void finish(const Done& done)
{
    if (done)
        done();
}

} // namespace

void onMain(const AnswerTarget& target, std::function<void()> step)
{
    QPointer<QObject> context = target.context;
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context.data(), [context, step = std::move(step)] { if (context) step(); }, Qt::QueuedConnection);
}

QString agentTitle(AgentCLI::Provider provider)
{
    switch (provider) {
    case AgentCLI::Provider::ClaudeCode:
        return QStringLiteral("Claude Code");
    case AgentCLI::Provider::Codex:
        return QStringLiteral("Codex CLI");
    case AgentCLI::Provider::Cursor:
        return QStringLiteral("Cursor CLI");
    }
    return {};
}

QString agentAccount(AgentCLI::Provider provider)
{
    switch (provider) {
    case AgentCLI::Provider::ClaudeCode:
        return QStringLiteral("Claude");
    case AgentCLI::Provider::Codex:
        return QStringLiteral("ChatGPT");
    case AgentCLI::Provider::Cursor:
        return QStringLiteral("Cursor");
    }
    return {};
}

QString agentInput(const QString& prompt, const QList<CloudLLM::Message>& history)
{
    QString out = agentPreamble;
    if (!history.isEmpty()) {
        QStringList lines;
        for (const CloudLLM::Message& m : history)
            lines << (m.role == QLatin1String("user") ? QStringLiteral("User") : QStringLiteral("Assistant"))
                    + QStringLiteral(": ") + m.content;
        out += QStringLiteral("\n\nCONVERSATION SO FAR:\n") + lines.join(QLatin1Char('\n'));
    }
    return out + QStringLiteral("\n\n") + prompt;
}

void respondOnDevice(const AnswerTarget& target, const AnswerEngines& engines, std::shared_ptr<LocalSession> session,
                     const QString& prompt, const QList<ScannedFile>& attached, bool retry, Done done)
{
    std::shared_ptr<LocalModel> model = engines.onDeviceModel;
    auto deliver = [target, attached, done](const QString& text) {
        onMain(target, [target, attached, done, text] {
            target.apply([&](AssistantChat& chat) {
                chat.messages << answerMessage(text, attached, takeActivity(chat));
            });
            finish(done);
        });
    };
    if (!model) {
        onMain(target, [deliver] { deliver(LocalModel::message(LocalModel::Availability::noModel)); });
        return;
    }
    // The second try, in a new session made on the main thread (the reading
    // tools belong to it) and kept as the conversation's session.
    auto second = [target, model, prompt, deliver] {
        const QString line = target.insights
            ? QStringLiteral("On-device context filled up — retrying in a fresh session")
            : QStringLiteral("On-device context filled up — retrying in a fresh agent session");
        target.apply([&](AssistantChat& chat) { chat.activity << line; });
        std::shared_ptr<LocalSession> fresh = target.freshSession ? target.freshSession() : nullptr;
        QThreadPool::globalInstance()->start([model, fresh, prompt, deliver] {
            const OnDeviceChat::ChatReply reply = OnDeviceChat::chatRespond(*model, fresh.get(), prompt);
            deliver(reply.overflow ? contextWindowFull : reply.text);
        });
    };
    QThreadPool::globalInstance()->start([target, model, session, prompt, retry, deliver, second] {
        const OnDeviceChat::ChatReply reply = OnDeviceChat::chatRespond(*model, session.get(), prompt);
        if (!reply.overflow)
            deliver(reply.text);
        else if (retry)
            onMain(target, second);
        else
            deliver(contextWindowFull);
    });
}

void respondViaCloudAgent(const AnswerTarget& target, const AnswerEngines& engines, const QString& prompt,
                          const QString& question, const QList<ScannedFile>& attached, Done done)
{
    const std::optional<CloudLLM::Config> config = engines.cloudConfig ? engines.cloudConfig() : std::nullopt;
    if (!config) {
        target.apply([](AssistantChat& chat) { chat.messages << answerMessage(cloudNotSetUp, {}, {}); });
        return finish(done);
    }
    const QList<CloudLLM::Message> history = target.history ? target.history->messages() : QList<CloudLLM::Message>();
    const CloudLLM::ToolSet tools = engines.cloudTools;
    const int steps = engines.cloudToolSteps;
    QThreadPool::globalInstance()->start([=] {
        const CloudLLM::Outcome<QString> outcome =
            CloudLLM::agentRespond(*config, cloudToolsSystem, history, prompt, tools, steps, target.activity);
        onMain(target, [=] {
            target.apply([&](AssistantChat& chat) {
                if (outcome.ok()) {
                    chat.messages << answerMessage(*outcome.value, attached, takeActivity(chat));
                    if (target.history)
                        target.history->record(question, *outcome.value);
                } else {
                    chat.messages << answerMessage(QStringLiteral("Cloud AI error: ") + outcome.error.message, {},
                                                   takeActivity(chat));
                }
            });
            finish(done);
        });
    });
}

void respondViaCloud(const AnswerTarget& target, const AnswerEngines& engines, const QString& prompt,
                     const QString& question, const QList<ScannedFile>& attached, Done done)
{
    const std::optional<CloudLLM::Config> config = engines.cloudConfig ? engines.cloudConfig() : std::nullopt;
    if (!config) {
        target.apply([](AssistantChat& chat) { chat.messages << answerMessage(cloudNotSetUp, {}, {}); });
        return finish(done);
    }
    QList<CloudLLM::Message> messages{{QStringLiteral("system"), cloudSystem, {}}};
    if (target.history)
        messages += target.history->messages();
    messages << CloudLLM::Message{QStringLiteral("user"), prompt, {}};

    // The answer is in the conversation from the start and grows in place; a
    // conversation cleared meanwhile no longer has it, and nothing changes.
    const ChatMsg shown = answerMessage(QString(), attached, {});
    const QUuid id = shown.id;
    target.apply([&](AssistantChat& chat) { chat.messages << shown; });
    auto rewrite = [target, id](const QString& text) {
        target.apply([&](AssistantChat& chat) {
            for (ChatMsg& m : chat.messages)
                if (m.id == id)
                    m.text = text;
        });
    };
    auto text = std::make_shared<QString>();
    auto ended = std::make_shared<bool>(false);
    CloudLLM::stream(
        target.context.data(), *config, messages, QString(),
        [text, rewrite](const QString& piece) {
            *text += piece;
            rewrite(*text);
        },
        [target, text, ended, rewrite, question, done](const std::optional<CloudLLM::CloudError>& error) {
            if (*ended)
                return;
            *ended = true;
            if (error) {
                rewrite(text->isEmpty() ? QStringLiteral("Cloud AI error: ") + error->message
                                        : *text + QStringLiteral("\n\n_(interrupted: ") + error->message
                                              + QStringLiteral(")_"));
            } else {
                if (text->isEmpty())
                    rewrite(emptyResponse);
                target.apply([&](AssistantChat&) {
                    if (target.history)
                        target.history->record(question, *text);
                });
            }
            finish(done);
        });
}

void respondViaAgentCLI(const AnswerTarget& target, const AnswerEngines& engines, AgentCLI::Provider provider,
                        const QString& prompt, const QString& question, const QList<ScannedFile>& attached,
                        Done done)
{
    const QString title = agentTitle(provider);
    if (target.insights) {
        target.apply([&](AssistantChat& chat) {
            chat.activity << QStringLiteral("Analyzing via ") + title + QStringLiteral(" — your ")
                    + agentAccount(provider) + QStringLiteral(" subscription");
        });
    }
    const QString input =
        agentInput(prompt, target.history ? target.history->messages() : QList<CloudLLM::Message>());
    AgentCLI::respondAsync(provider, input, engines.agentLimits, {}, [=](const AgentCLI::Reply& reply) {
        onMain(target, [=] {
            target.apply([&](AssistantChat& chat) {
                // On the chat panel the tool's answer keeps no activity lines
                // and leaves the panel's list for the next answer.
                const QStringList activity = target.insights ? takeActivity(chat) : QStringList();
                if (reply.ok) {
                    chat.messages << answerMessage(reply.text, attached, activity);
                    if (target.history)
                        target.history->record(question, reply.text);
                } else {
                    chat.messages << answerMessage(title + QStringLiteral(" error: ") + reply.text, {}, activity);
                }
            });
            finish(done);
        });
    });
}

} // namespace AnswerResponders
