// The actions of Find's selection panel on the ticked search results:
// adding to a file collection, tagging, copying into a folder, a password zip of each, packaging as one
// zip and archiving into Glacier archives beside the files. The prompts run
// on the main thread; the work runs in the background and reports back here.
#include "Model/FileActions/FileActions.h"

#include "Model/Collections/PromptHost.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Drive/CompressState.h"
#include "Model/FileActions/SelectionJobs.h"
#include "Model/Search/FindState.h"
#include "Model/Models/Format.h"
#include "Model/Models/IndexStatsRefresh.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Vault/VaultState.h"
#include "Model/Vault/ZipLock.h"
#include "Platform/Originals.h"
#include "Platform/Desktop/Trash.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// ⟨n⟩ ⟨noun⟩⟨s⟩
QString counted(qint64 n, const QString& noun)
{
    // Only exactly 1 is singular: 1 gives "1 file", 0 gives "0 files". The noun must form its
    // plural with a plain "s".
    return groupedNumber(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

QString quoted(const QString& text) { return QChar(0x201C) + text + QChar(0x201D); }

// Compared with QString::size(), which counts UTF-16 units. The refusal toast in
// promptSelectionPassword spells the number out, so the two must change together.
constexpr qsizetype kMinLockPassword = 4;

} // namespace

// Registers a running job and shows its line as the busy text. The caller must hand the returned
// number to endSelectionJob on each path by which the job finishes, or its line stays in the list.
int FileActions::beginSelectionJob(const QString& line)
{
    const int job = ++m_nextSelectionJob;
    m_selectionJobs.append({job, line});
    setSelectionBusy(line);
    return job;
}

// Removes the job by number, so jobs may end in any order, and the newest one left gives the busy
// text. With job 1 "Copying 3…" and job 2 "Locking 2…", ending 2 brings the copying line back,
// while ending 1 first leaves the locking line. An unknown number removes nothing.
void FileActions::endSelectionJob(int job)
{
    m_selectionJobs.removeIf([job](const QPair<int, QString>& j) { return j.first == job; });
    setSelectionBusy(m_selectionJobs.isEmpty() ? QString() : m_selectionJobs.last().second);
}

// Asks for a tag, stores it for each selected path on a worker, then reports and clears the
// selection on the main thread. The count taken here only words the prompt; the paths to tag are
// read when the answer arrives.
void FileActions::promptSelectionTag()
{
    const qint64 n = m_services.find->selectedResultPaths().size();
    if (n == 0)
        return;
    Prompt prompt = Prompt::text(QStringLiteral("Assign a tag"),
                                 QStringLiteral("Tag ") + counted(n, QStringLiteral("selected file"))
                                     + QStringLiteral(". The tag becomes searchable."),
                                 QString(), QStringLiteral("Apply"));
    // The prompt and the worker can both outlast this object, so the callbacks hold a guarded
    // pointer and test it before touching any member.
    QPointer<FileActions> self(this);
    m_services.prompts->ask(prompt, [self](const PromptAnswer& answer) {
        if (!self || !answer.confirmed())
            return;
        // An answer of spaces alone trims to nothing and ends here without a toast.
        const QString tag = answer.text.trimmed();
        if (tag.isEmpty())
            return;
        const QStringList paths = self->m_services.find->selectedResultPaths();
        // The worker shares ownership of the store, so the store stays alive for the loop even if
        // this object is destroyed meanwhile.
        const std::shared_ptr<SQLiteStore> store = self->m_context.sharedStore();
        self->inBackground([self, store, paths, tag]() -> std::function<void()> {
            for (const QString& path : paths)
                store->addUserTag(path, tag);
            return [self, paths, tag] {
                if (!self)
                    return;
                self->m_context.flashToast(QStringLiteral("Tagged ") + counted(paths.size(), QStringLiteral("file"))
                                 + QLatin1Char(' ') + quoted(tag));
                // Cleared only once the tags are stored, so a cancelled prompt or a blank tag
                // leaves the ticks in place.
                self->m_services.find->clearResultSelection();
            };
        });
    });
}

void FileActions::copySelectionToFolder()
{
    const qint64 n = m_services.find->selectedResultFiles().size();
    if (n == 0)
        return;
    Prompt panel = Prompt::open(QStringLiteral("Copy ") + counted(n, QStringLiteral("selected item"))
                                    + QStringLiteral(" to") + QChar(0x2026),
                                QString(), Prompt::Pick::folders, false);
    panel.buttons = QStringList{QStringLiteral("Copy here"), QStringLiteral("Cancel")};
    panel.createFolders = true;
    QPointer<FileActions> self(this);
    m_services.prompts->ask(panel, [self](const PromptAnswer& answer) {
        if (!self || !answer.confirmed() || answer.paths.isEmpty())
            return;
        const QString folder = answer.paths.first();
        const QFileInfo target(folder);
        if (!target.isDir() || !target.isWritable()) {
            self->m_context.flashFailure(QStringLiteral("Can't copy to ") + quoted(target.fileName().isEmpty() ? folder : target.fileName())
                               + QStringLiteral(": the folder is missing or can't be written to."));
            return;
        }
        QStringList sources;
        for (const ScannedFile& f : self->m_services.find->selectedResultFiles())
            sources << f.path;
        const int job = self->beginSelectionJob(QStringLiteral("Copying ") + groupedNumber(sources.size()) + QChar(0x2026));
        self->inBackground([self, sources, folder, job]() -> std::function<void()> {
            const SelectionJobs::CopyOutcome outcome = SelectionJobs::copyInto(sources, folder);
            return [self, outcome, job] {
                if (!self)
                    return;
                self->endSelectionJob(job);
                QString text = QStringLiteral("Copied ") + counted(outcome.copied, QStringLiteral("item"));
                if (outcome.failed > 0)
                    text += QStringLiteral(" — ") + groupedNumber(outcome.failed) + QStringLiteral(" couldn't be copied");
                self->m_context.flashToast(text, outcome.failed > 0 ? ToastKind::failure : ToastKind::note);
                self->m_services.find->clearResultSelection();
            };
        });
    });
}

void FileActions::promptSelectionPassword()
{
    const qint64 n = m_services.find->selectedResultFiles().size();
    if (n == 0)
        return;
    const Prompt prompt = Prompt::secretText(QStringLiteral("Password-protect"),
                                             QStringLiteral("Make a password-protected .zip of each of ")
                                                 + counted(n, QStringLiteral("selected item"))
                                                 + QStringLiteral(". You'll choose where to save them."),
                                             QStringLiteral("Continue"));
    QPointer<FileActions> self(this);
    m_services.prompts->ask(prompt, [self, n](const PromptAnswer& answer) {
        if (!self || !answer.confirmed())
            return;
        // Taken as typed: spaces are part of a password.
        const QString password = answer.text;
        if (password.size() < kMinLockPassword) {
            self->m_context.flashFailure(QStringLiteral("Password must be at least 4 characters."));
            return;
        }
        Prompt panel = Prompt::open(QStringLiteral("Choose where to save the password-protected .zip")
                                        + (n == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'),
                                    QString(), Prompt::Pick::folders, false);
        panel.buttons = QStringList{QStringLiteral("Save here"), QStringLiteral("Cancel")};
        panel.createFolders = true;
        self->m_services.prompts->ask(panel, [self, password](const PromptAnswer& chosen) {
            if (!self || !chosen.confirmed() || chosen.paths.isEmpty())
                return;
            const QString folder = chosen.paths.first();
            const QFileInfo target(folder);
            if (!target.isDir() || !target.isWritable()) {
                self->m_context.flashFailure(QStringLiteral("Can't save to ")
                                   + quoted(target.fileName().isEmpty() ? folder : target.fileName())
                                   + QStringLiteral(": the folder is missing or can't be written to."));
                return;
            }
            const Files files = self->m_services.find->selectedResultFiles();
            if (files.isEmpty())
                return;
            const int job = self->beginSelectionJob(QStringLiteral("Locking ") + groupedNumber(files.size()) + QChar(0x2026));
            // The zips, once the list can take their passwords.
            auto lock = [self, files, folder, password, job] {
                self->inBackground([self, files, folder, password, job]() -> std::function<void()> {
                    QList<ProtectedItem> made;
                    for (const ScannedFile& f : files) {
                        const QFileInfo source(f.path);
                        const QString to = VidaverEraru::uniqueZipURL(f.path, folder);
                        if (VidaverEraru::zipLock(source.absolutePath(), source.fileName(), password, to))
                            made << ProtectedItem{source.fileName(), f.path, to, f.isDir, QDateTime(), password};
                    }
                    return [self, made, job, tried = files.size()]() mutable {
                        if (!self)
                            return;
                        if (made.isEmpty()) {
                            self->endSelectionJob(job);
                            self->m_context.flashFailure(QStringLiteral("Couldn't make the password-protected .zip")
                                               + (tried == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.'));
                            return;
                        }
                        const QDateTime now = self->m_context.now();
                        for (ProtectedItem& item : made)
                            item.date = now;
                        const qint64 locked = made.size();
                        self->m_services.vault->recordProtected(made, [self, locked, job](bool saved) {
                            if (!self)
                                return;
                            self->endSelectionJob(job);
                            const QString zips = counted(locked, QStringLiteral("password-protected .zip"));
                            // Claimed only when the list really holds the passwords.
                            if (saved)
                                self->m_context.flashToast(
                                    QStringLiteral("Saved ") + zips
                                    + QStringLiteral(" — saved .zip passwords are stored in Korvane Encrypt."));
                            else
                                self->m_context.flashFailure(
                                    QStringLiteral("Made ") + zips
                                    + QStringLiteral(", but the password couldn't be saved to your list in "
                                                     "Korvane Encrypt."));
                            self->m_services.find->clearResultSelection();
                        });
                    };
                });
            };
            VaultState* vault = self->m_services.vault;
            if (vault->registryUnlocked()) {
                lock();
                return;
            }
            // The owner check comes before any zip is made: recording nothing
            // asks for the list's key, and a refusal leaves the list locked.
            vault->recordProtected({}, [self, lock, job](bool) {
                if (!self)
                    return;
                if (!self->m_services.vault->registryUnlocked()) {
                    self->endSelectionJob(job);
                    // Declined, or the keyring could not keep the list's key.
                    self->m_context.flashFailure(QStringLiteral("No .zip made — saving the password needs your fingerprint or "
                                                      "login password, and your login keyring."));
                    return;
                }
                lock();
            });
        });
    });
}

// Hands the selected files to the collections prompt. The selection is cleared only if something
// was added, and the guarded pointer covers a FindState destroyed while the prompt is open.
void FileActions::addSelectionToCollection()
{
    QPointer<FindState> find(m_services.find);
    m_services.collections->promptAddToCollection(m_services.find->selectedResultFiles(), [find](bool added) {
        if (added && find)
            find->clearResultSelection();
    });
}

// The packaging is left to packageFilesAsZip, which receives the clearing of the selection as a
// callback instead of having it done here right after the call.
void FileActions::zipResultSelection()
{
    QPointer<FindState> find(m_services.find);
    packageFilesAsZip(m_services.find->selectedResultFiles(), std::nullopt, [find] {
        if (find)
            find->clearResultSelection();
    });
}

void FileActions::glacierizeSelection()
{
    Files files;
    for (const ScannedFile& f : m_services.find->selectedResultFiles())
        if (!f.isDir)
            files << f;
    if (files.isEmpty()) {
        m_context.flashFailure(QStringLiteral("Select files (not folders) to archive."));
        return;
    }
    const qint64 n = files.size();
    const Prompt warning = Prompt::alert(
        QStringLiteral("Archive ") + counted(n, QStringLiteral("file")) + QStringLiteral(" to Glacier?"),
        QStringLiteral("Each is compressed into a verified archive in a ") + quoted(SelectionJobs::glacierFolderName)
            + QStringLiteral(" folder beside it. After the integrity check passes, the originals move to the Trash "
                             "to reclaim space — restore any of them later from the Glacier Archive tab."),
        {QStringLiteral("Archive"), QStringLiteral("Cancel")}, true);
    QPointer<FileActions> self(this);
    m_services.prompts->ask(warning, [self, files](const PromptAnswer& answer) {
        if (!self || !answer.confirmed())
            return;
        const int job =
            self->beginSelectionJob(QStringLiteral("Archiving ") + groupedNumber(files.size()) + QChar(0x2026));
        const std::shared_ptr<SQLiteStore> store = self->m_context.sharedStore();
        std::function<bool(const QString&)> trash = self->trashForGlacier;
        if (!trash)
            trash = [](const QString& path) { return Trash::moveItem(path); };
        self->inBackground([self, store, files, trash, job]() -> std::function<void()> {
            const SelectionJobs::GlacierOutcome outcome =
                SelectionJobs::archiveToGlacier(files, *store, trash, Compressor::Toolbox::system());
            return [self, outcome, job] {
                if (!self)
                    return;
                self->endSelectionJob(job);
                QString text = QStringLiteral("Archived ") + counted(outcome.archived, QStringLiteral("file"))
                    + QStringLiteral(" to Glacier — freed ")
                    + (outcome.freed >= 1 ? byteSizeOrDash(outcome.freed) : QString(QChar(0x2014)));
                if (outcome.notTrashed > 0)
                    text += QStringLiteral(" · ") + groupedNumber(outcome.notTrashed)
                        + QStringLiteral(" couldn't be moved to the Trash and stayed");
                if (outcome.changed.size() == 1)
                    text += QStringLiteral(" · kept “") + QFileInfo(outcome.changed.first()).fileName()
                        + QStringLiteral("”: it ") + Originals::changedReason();
                else if (outcome.changed.size() > 1)
                    text += QStringLiteral(" · kept ") + groupedNumber(outcome.changed.size())
                        + QStringLiteral(" that changed while they were being archived");
                if (outcome.notArchived > 0)
                    text += QStringLiteral(" · ") + groupedNumber(outcome.notArchived)
                        + QStringLiteral(" not archived (the archive failed its check)");
                const bool partly = outcome.notTrashed > 0 || !outcome.changed.isEmpty() || outcome.notArchived > 0;
                self->m_context.flashToast(text, partly ? ToastKind::failure : ToastKind::note);
                self->m_services.find->clearResultSelection();
                self->m_services.statistics->refreshIndexStats();
                // The trashed files' rows are gone: the results are read again.
                self->m_services.find->refreshResults();
                self->m_services.compression->refreshGlacier();
            };
        });
    });
}
