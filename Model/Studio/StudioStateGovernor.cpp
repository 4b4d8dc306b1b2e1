// The layout governor: after a turn stored a version, the document is laid
// out offscreen and body content that runs into a page's bottom margin band
// is moved to a new page by one fix request to the engine that wrote the
// turn. A single graze in a scaffolded document is only reported. After the
// fix the document is audited once more and what remains is reported; the
// governor never loops.
//
// Every wait ends: an audit that does not answer within the time-out counts
// as clean, and every way out clears the progress line and hands the turn
// back.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/LayoutAuditor.h"
#include "Model/Studio/LayoutGovernorTexts.h"
#include "Model/Studio/StudioDrafts.h"
#include "Model/Studio/StudioEditBlocks.h"
#include "Model/Studio/StudioPrompts.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// The folders the document's local assets resolve against: the brand kit's
// folder, then the project folder.
QStringList assetFolders(const std::optional<BrandKit>& kit, const QString& projectFolder)
{
    QStringList roots;
    if (kit && !kit->folder.isEmpty())
        roots << kit->folder;
    if (!projectFolder.isEmpty())
        roots << projectFolder;
    return roots;
}

} // namespace

void StudioState::runLayoutGovernor(ChatEngine engine, std::function<void()> done)
{
    namespace T = LayoutGovernorTexts;
    const QString current = html();
    if (current.isEmpty()) {
        done();
        return;
    }
    setProgress(T::checkingProgress);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();

    QPointer<StudioState> self(this);
    // Audits the document on show (its assets resolved); `then` gets the
    // findings on the main thread, exactly once, also when the auditor never
    // answers.
    const auto auditShown = [self](std::function<void(QStringList)> then) {
        const QString resolved = self->m_services.inlineAssets
                                     ? self->m_services.inlineAssets(
                                           self->html(), assetFolders(self->brand(), self->projectFolder()))
                                     : self->html();
        auto answered = std::make_shared<bool>(false);
        auto once = [self, answered, then](const QStringList& findings) {
            if (*answered || !self)
                return;
            *answered = true;
            then(findings);
        };
        QTimer::singleShot(self->m_services.auditTimeout, self.data(), [once] { once({}); });
        if (self->m_services.audit)
            self->m_services.audit(resolved, once);
        else
            LayoutAuditor::shared().audit(resolved, once);
    };
    const auto finish = [self, done] {
        if (self)
            self->setProgress({});
        done();
    };

    auditShown([self, current, engine, clock, auditShown, finish, done](const QStringList& violations) {
        if (violations.isEmpty() || self->stopRequested()) {
            finish();
            return;
        }
        if (violations.size() == 1 && current.contains(T::baseStyleMarker)) {
            self->appendMessage(ChatMsg::Role::assistant, T::minorGrazeMessage(), {});
            self->persist();
            finish();
            return;
        }
        const int n = int(violations.size());
        self->appendMessage(ChatMsg::Role::assistant, T::overflowMessage(n), {});
        self->setProgress(T::fixingProgress(n));

        StudioPrompts::SystemInput system;
        system.scaffold = false;
        system.page = self->m_page;
        system.docName = self->m_docName;
        system.brand = self->brand();
        system.media = self->m_media;
        system.secrets = self->m_services.secrets ? self->m_services.secrets() : QStringList();
        self->m_draftFeed.restart();
        self->runEngine(
            engine, StudioPrompts::systemPrompt(system), T::fixPrompt(current, violations), {}, {},
            [self](const QString& answer) {
                if (self)
                    self->handlePartial(answer);
            },
            [self, current, clock, auditShown, finish, done](const StudioEngineRunner::Outcome& outcome) {
                if (!self)
                    return;
                // A stop leaves the turn's version standing and nothing of the fix.
                if (outcome.stopped || self->stopRequested()) {
                    self->setLiveHTML({});
                    self->setProgress({});
                    done();
                    return;
                }
                if (!outcome.error.isEmpty()) {
                    self->setLiveHTML({});
                    finish();
                    return;
                }
                self->setLiveHTML({});
                const qint64 seconds = clock->elapsed() / 1000;
                const int number = self->nextVersionNumber();
                if (StudioEditBlocks::hasEditMarker(outcome.answer)) {
                    const StudioEditBlocks::Result edited = StudioEditBlocks::apply(outcome.answer, current);
                    if (edited.applied > 0)
                        self->pushVersion(edited.html, T::movedNote(number, seconds));
                } else if (const std::optional<QString> document = StudioDrafts::extractHTMLDocument(outcome.answer);
                           document && document->size() > 100) {
                    self->pushVersion(*document, T::repaginatedNote(number, seconds));
                }
                auditShown([self, finish](const QStringList& remaining) {
                    if (!remaining.isEmpty()) {
                        self->appendMessage(ChatMsg::Role::assistant, T::remainingMessage(int(remaining.size())),
                                            {});
                        self->persist();
                    }
                    finish();
                });
            });
    });
}
