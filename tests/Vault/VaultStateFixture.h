// A vault state over a temporary home: an in-memory keyring, a scripted
// fingerprint and owner check, scripted panels and alerts, the real Trash of
// that home, manual timers, and recorded toasts, reveals and clipboard.
#pragma once

#include "Model/Bundles/BundleFormat.h"
#include "Model/Vault/ProtectedRegistry.h"
#include "Model/Vault/VaultState.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/Settings.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Drive/ScriptedPrompter.h"
#include "tests/Vault/FakeVaultKeys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Open panels answer `chosen` when it is set (several items), else as the
// scripted prompter does (one folder, or cancelled).
class PanelPrompter : public ScriptedPrompter {
public:
    QStringList chosen;
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        if (prompt.kind == Prompt::Kind::open && !chosen.isEmpty()) {
            asked << prompt;
            PromptAnswer a;
            a.button = 0;
            a.paths = chosen;
            answered(a);
            return;
        }
        ScriptedPrompter::ask(prompt, std::move(answered));
    }
    int panels() const
    {
        return int(std::count_if(asked.cbegin(), asked.cend(),
                                 [](const Prompt& p) { return p.kind == Prompt::Kind::open; }));
    }
};

class VaultStateTest : public ::testing::Test {
protected:
    QString work() const { return home.root() + QStringLiteral("/work"); }
    QString vaultDir() const { return home.korvaneData() + QStringLiteral("/Vaults"); }
    QString registry() const
    {
        return registryFile.isEmpty() ? home.korvaneData() + QStringLiteral("/protected.registry") : registryFile;
    }
    QString trashDir() const { return home.dataHome() + QStringLiteral("/Trash"); }

    VaultState& make()
    {
        FeatureContext context;
        context.settings = &settings;
        context.timers = timers.get();
        context.clock = [this] { return now; };
        context.toast = [this](const QString& m) { toasts << m; };
        VaultState::Services s;
        s.prompter = &prompter;
        s.keys = keys;
        s.presence = presence;
        s.vaultDir = vaultDir();
        s.registryFile = registry();
        s.folderStats = [](const QString& folder) {
            qint64 bytes = 0, files = 0;
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                bytes += QFileInfo(it.next()).size();
                ++files;
            }
            return qMakePair(bytes, files);
        };
        s.stripPrefix = [](const QStringList& paths) { return BundleFormat::stripPrefix(paths); };
        s.trash = [this](const QString& path) { return trashWorks && Trash::moveItem(path); };
        s.reveal = [this](const QString& path) { revealed << path; };
        s.copySecret = [this](const QString& secret) { clipboard = secret; };
        s.clearSecret = [this] {
            ++clears;
            clipboard.clear();
        };
        state = std::make_unique<VaultState>(context, s);
        QObject::connect(state.get(), &VaultState::vaultsChanged, [this] { ++vaultLists; });
        return *state;
    }

    // Adds items and waits until they are listed.
    void add(const QStringList& paths)
    {
        const int before = state->encCount();
        state->addEncPaths(paths);
        ASSERT_TRUE(waitUntil([&] { return state->encCount() > before; }));
    }

    // Waits for the next toast (after those seen so far).
    bool nextToast()
    {
        const qsizetype seen = toasts.size();
        return waitUntil([&] { return toasts.size() > seen; }, 60000);
    }

    // Builds a vault of `paths` with three passwords (or the fingerprint) and
    // waits for the build to end.
    void build(const QStringList& paths, const QStringList& passwords = {"alpha", "bravo", "charlie"})
    {
        add(paths);
        if (passwords.isEmpty()) {
            state->setEncMethod(QStringLiteral("touchID"));
        } else {
            state->setEncMethod(QStringLiteral("passwords"));
            state->setEncPasswords(passwords);
        }
        const qsizetype seen = toasts.size();
        const int lists = vaultLists;
        state->buildVault();
        ASSERT_TRUE(waitUntil([&] { return !state->encrypting() && toasts.size() > seen; }, 60000));
        // A vault built relists the folder.
        if (state->encStatus().startsWith(QStringLiteral("Encrypted")))
            ASSERT_TRUE(waitUntil([&] { return vaultLists > lists; }));
    }

    // Relists the vault folder and waits for the list.
    void refresh()
    {
        const int before = vaultLists;
        state->refreshVaults();
        ASSERT_TRUE(waitUntil([&] { return vaultLists > before; }));
    }

    QStringList vaultNames() const
    {
        QStringList names;
        for (const VaultInfo& v : state->vaultModel()->rows())
            names << v.name;
        return names;
    }

    QList<ProtectedItem> shownItems() const { return state->protectedModel()->rows(); }

    // What the list's file holds under the list's key.
    QList<ProtectedItem> stored()
    {
        const auto key = keys->read(QString::fromLatin1(ProtectedRegistry::keyAccount));
        return key ? ProtectedRegistry::load(*key, registry()).items : QList<ProtectedItem>();
    }

    // Opens the list (owner check passes) and waits for it.
    void unlockList()
    {
        state->unlockRegistry();
        ASSERT_TRUE(waitUntil([&] { return state->registryUnlocked(); }));
    }

    // Records `items` as another feature would, with the owner check passing.
    void recordFirst(const QList<ProtectedItem>& items)
    {
        std::optional<bool> saved;
        state->recordProtected(items, [&](bool ok) { saved = ok; });
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        ASSERT_TRUE(*saved);
    }

    static QStringList lockPaths(const QList<ProtectedItem>& items)
    {
        QStringList paths;
        for (const ProtectedItem& item : items)
            paths << item.lockPath;
        return paths;
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempHome home;
    Settings settings;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
    std::shared_ptr<ScriptedPresence> presence = std::make_shared<ScriptedPresence>();
    PanelPrompter prompter;
    QStringList toasts;
    QStringList revealed;
    QString clipboard;
    int clears = 0;
    int vaultLists = 0;
    bool trashWorks = true;
    QString registryFile; // the list's file, when not the usual one
    std::unique_ptr<VaultState> state;
};
