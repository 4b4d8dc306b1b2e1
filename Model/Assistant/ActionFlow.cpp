// Confirming, dismissing, stopping and undoing a file action, and what the
// chat shows of the outcome: the receipt card, a message, the newest receipts
// and, after a share, the hand-off to an outside assistant.
#include "Model/Assistant/ActionFlow.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

AssistantActionFlow::AssistantActionFlow(AssistantChat& chat, std::shared_ptr<FileAssistantTools> tools,
                                         AssistantPrompter& prompter, Services services)
    : m_chat(chat)
    , m_tools(std::move(tools))
    , m_prompter(prompter)
    , m_services(std::move(services))
    , m_receiver(std::make_unique<QObject>())
{
    refreshReceipts();
}

AssistantActionFlow::~AssistantActionFlow() = default;

template <class T>
void AssistantActionFlow::inBackground(std::function<T()> work, std::function<void(const T&)> then)
{
    QPointer<QObject> receiver = m_receiver.get();
    QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then), receiver] {
        T result = work();
        // Queued to the flow's thread; dropped when the receiver is gone.
        if (receiver)
            QMetaObject::invokeMethod(
                receiver.data(), [then, result] { then(result); }, Qt::QueuedConnection);
    });
}

void AssistantActionFlow::changed()
{
    if (m_services.changed)
        m_services.changed();
}

void AssistantActionFlow::restingPhase()
{
    m_chat.session.phase = m_chat.resultSet ? AssistantPhase::workingSetReady : AssistantPhase::idle;
}

void AssistantActionFlow::refreshReceipts() { m_state.receipts = m_tools->newestReceipts(receiptLimit); }

void AssistantActionFlow::confirm()
{
    if (!m_state.plan || m_state.busy)
        return;
    const AssistantActionPlan plan = *m_state.plan;
    if (!plan.requiresPassword) {
        start(plan, std::nullopt);
        return;
    }
    const TextQuestion question{QStringLiteral("Protect this ZIP"),
                                QStringLiteral("Enter a password of at least four characters. It stays in native UI "
                                               "and is never sent to the AI model."),
                                QStringLiteral("Create ZIP"),
                                QStringLiteral("Cancel"),
                                QStringLiteral("Password"),
                                {}};
    std::weak_ptr<bool> alive = m_alive;
    m_prompter.askSecret(question, [this, alive, plan](const std::optional<QString>& password) {
        if (alive.expired() || !password)
            return;
        if (password->toUcs4().size() < FileAssistantTools::minimumPasswordLength) {
            m_services.toast(QStringLiteral("Password must be at least four characters."), ToastKind::failure);
            return;
        }
        // The preview may have been dismissed or replaced while the prompt was open.
        if (!m_state.plan || m_state.plan->id != plan.id || m_state.busy)
            return;
        start(plan, password);
    });
}

void AssistantActionFlow::start(const AssistantActionPlan& plan, const std::optional<QString>& password)
{
    m_state.busy = true;
    m_chat.session.phase = AssistantPhase::executing;
    m_state.executingPlanID = plan.id;
    m_state.plan.reset();
    changed();
    std::shared_ptr<FileAssistantTools> tools = m_tools;
    std::weak_ptr<bool> alive = m_alive;
    const QUuid id = plan.id;
    inBackground<ToolResult<AssistantOperationReceipt>>(
        [tools, id, password] { return tools->execute(id, password); },
        [this, alive, plan](const ToolResult<AssistantOperationReceipt>& result) {
            if (!alive.expired())
                finishAction(plan, result);
        });
}

void AssistantActionFlow::finishAction(const AssistantActionPlan& plan,
                                       const ToolResult<AssistantOperationReceipt>& result)
{
    m_state.busy = false;
    m_state.executingPlanID.reset();
    if (!result) {
        restingPhase();
        m_chat.reply(QStringLiteral("The action failed safely: ") + result.error().description());
        changed();
        return;
    }
    const AssistantOperationReceipt& receipt = result.value();
    refreshReceipts();
    m_chat.session.phase = AssistantPhase::completed;

    AssistantArtifact card;
    card.kind = AssistantArtifactKind::receipt;
    card.title = title(receipt.kind);
    card.summary = receipt.message;
    for (const QString& output : receipt.outputs.mid(0, cardRowLimit)) {
        AssistantArtifactRow row;
        row.id = output;
        row.title = QFileInfo(output).fileName();
        row.detail = output;
        row.path = output;
        card.rows << row;
    }
    card.totalRows = int(receipt.outputs.size());
    card.truncated = receipt.outputs.size() > cardRowLimit;
    m_chat.session.artifact = card;

    m_chat.reply(receipt.message);
    if (plan.kind == AssistantActionKind::shareAI)
        handOff(plan);
    if (m_services.refreshIndexStats)
        m_services.refreshIndexStats();
    changed();
}

QUrl AssistantActionFlow::shareTargetUrl(const QString& target)
{
    if (target == QStringLiteral("ChatGPT"))
        return QUrl(QStringLiteral("https://chatgpt.com/"));
    if (target == QStringLiteral("Gemini"))
        return QUrl(QStringLiteral("https://gemini.google.com/app"));
    return QUrl(QStringLiteral("https://claude.ai/new"));
}

void AssistantActionFlow::handOff(const AssistantActionPlan& plan)
{
    QStringList names;
    for (const QString& source : plan.sources.mid(0, shareNameLimit))
        names << QFileInfo(source).fileName();
    const QString target = m_chat.shareTarget.isEmpty() ? QStringLiteral("Claude") : m_chat.shareTarget;
    if (m_services.copyText)
        m_services.copyText(QStringLiteral("Use Korvane to read and analyze these files: ")
                            + names.join(QStringLiteral(", "))
                            + QStringLiteral(". Compare them, identify key findings, and cite filenames."));
    m_services.toast(QStringLiteral("Scoped access granted · analysis prompt copied for ") + target
                         + QStringLiteral(" · Undo revokes access"),
                     ToastKind::note);
    if (m_services.openUrl)
        m_services.openUrl(shareTargetUrl(target));
}

void AssistantActionFlow::dismiss()
{
    m_state.plan.reset();
    restingPhase();
    changed();
}

void AssistantActionFlow::stop()
{
    if (m_state.executingPlanID)
        m_tools->requestCancel(*m_state.executingPlanID);
}

void AssistantActionFlow::undo(const QUuid& receiptID)
{
    if (m_state.busy)
        return;
    m_state.busy = true;
    changed();
    std::shared_ptr<FileAssistantTools> tools = m_tools;
    std::weak_ptr<bool> alive = m_alive;
    using Outcome = ToolResult<FileAssistantTools::UndoOutcome>;
    inBackground<Outcome>([tools, receiptID] { return tools->undo(receiptID); },
                          [this, alive](const Outcome& result) {
                              if (alive.expired())
                                  return;
                              if (result) {
                                  refreshReceipts();
                                  m_chat.reply(result->receipt.message);
                                  if (!result->trashedInstead.isEmpty()) {
                                      QStringList names;
                                      for (const QString& p : result->trashedInstead)
                                          names << QFileInfo(p).fileName();
                                      m_chat.reply(QStringLiteral("These had changed since the action, so they "
                                                                  "went to the Trash instead of being deleted: ")
                                                   + names.join(QStringLiteral(", ")) + QLatin1Char('.'));
                                  }
                                  if (m_services.refreshIndexStats)
                                      m_services.refreshIndexStats();
                              } else {
                                  m_chat.reply(QStringLiteral("I couldn't undo that operation: ")
                                               + result.error().description());
                              }
                              m_state.busy = false;
                              changed();
                          });
}
