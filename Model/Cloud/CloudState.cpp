// Cloud drives: what is configured and mounted, rclone's set-up, the
// add-connection form, removing a connection and the mounts at start.
// Mounting and ejecting are in CloudStateMount.cpp.
#include "Model/Cloud/CloudState.h"

#include "Model/Cloud/RcloneSetup.h"
#include "Model/Models/PostBack.h"
#include "Platform/Settings.h"

#include <QDir>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

QStringList CloudState::cloudMountPaths() const
{
    QStringList out;
    for (const QString& name : cloudMounted())
        out << CloudMount::drivesFolder() + QLatin1Char('/') + name;
    return out;
}

CloudState::CloudState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_remoteRows(new CloudRemoteRows(this))
    , m_providerRows(new CloudProviderRows(this))
{
    if (SourceRoots* sources = m_services.sources) {
        if (!m_services.roots)
            m_services.roots = [sources] { return sources->roots(); };
        if (!m_services.setRoots)
            m_services.setRoots = [sources](const QList<SuggestedRoot>& roots) { sources->setRoots(roots); };
    }
    connect(this, &CloudState::cloudRemotesChanged, this, &CloudState::rowsChanged);
    connect(this, &CloudState::cloudMountedChanged, this, &CloudState::rowsChanged);
    connect(this, &CloudState::cloudBusyChanged, this, &CloudState::rowsChanged);
}

CloudState::~CloudState()
{
    // Work still running in the background gives up, and a browser sign-in
    // ends. The mount children outlive this object on purpose: quitting
    // leaves the drives mounted (the next start finds them in the mount
    // table), and only the restart unmounts them first (unmountAll).
    m_alive->store(false);
    if (m_signIn)
        m_signIn->store(true);
    for (const QPointer<QProcess>& proc : std::as_const(m_mountProcs)) {
        if (!proc)
            continue;
        proc->disconnect(this);
        if (proc->state() != QProcess::NotRunning)
            proc->setParent(nullptr);
    }
}

void CloudState::rowsChanged() { m_remoteRows->refresh(*this); }

// ---- Refresh and set-up ----

void CloudState::refreshCloud()
{
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self] {
        const bool rclone = CloudMount::rclonePath().has_value();
        const bool fuse = CloudMount::fuseAvailable();
        const QList<CloudMount::Remote> remotes = rclone ? CloudMount::listRemotes() : QList<CloudMount::Remote>{};
        const QList<MountTable::Mount> table = MountTable::current();
        QStringList mounted;
        for (const CloudMount::Remote& r : remotes)
            if (CloudMount::isMountedIn(table, r.name))
                mounted << r.name;
        postBack<CloudState>(self, [=](CloudState& s) {
            s.setRcloneReady(rclone);
            s.setFuseReady(fuse);
            s.setCloudRemotes(remotes);
            s.setCloudMounted(mounted);
            Q_EMIT s.refreshed();
        });
    });
}

void CloudState::prepareRclone()
{
    if (depInstalling())
        return;
    setDepInstalling(true);
    setDepLog({QStringLiteral("Checking for rclone…")});
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self] {
        const std::optional<QString> error = RcloneSetup::ensureRclone([self](const QString& line) {
            postBack<CloudState>(self, [line](CloudState& s) { s.setDepLog(s.depLog() + QStringList{line}); });
        });
        postBack<CloudState>(self, [error](CloudState& s) {
            s.setDepInstalling(false);
            if (error) {
                s.setDepLog(s.depLog() + QStringList{QStringLiteral("⚠︎ ") + *error});
                s.m_context.flashFailure(QStringLiteral("Couldn't set up rclone — see the log."));
            } else {
                s.m_context.flashToast(QStringLiteral("Cloud Drives is ready"));
            }
            s.refreshCloud();
        });
    });
}

// ---- The add-connection form ----

void CloudState::startAddConnection(const QString& providerType)
{
    const std::optional<CloudMount::Provider> provider = CloudMount::provider(providerType);
    if (!provider)
        return;
    QVariantMap fields;
    for (const CloudMount::Field& f : provider->fields)
        fields.insert(f.key, QString());
    setCloudAddName(QString(provider->name).remove(QLatin1Char(' ')));
    setCloudAddFields(fields);
    setCloudAddError({});
    setCloudAddProviderType(provider->type);
}

void CloudState::cancelAddConnection()
{
    // A browser sign-in that is still waiting ends with the form.
    if (m_signIn)
        m_signIn->store(true);
    m_signIn.reset();
    ++m_addGeneration;
    setCloudAddProviderType({});
    setCloudAdding(false);
    setCloudAddError({});
    setCloudAddFields({});
}

void CloudState::setCloudAddField(const QString& key, const QString& value)
{
    QVariantMap fields = cloudAddFields();
    fields.insert(key, value);
    setCloudAddFields(fields);
}

QString CloudState::trimmedName(const QString& name)
{
    qsizetype b = 0, e = name.size();
    while (b < e && (name[b] == QLatin1Char(' ') || name[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (name[e - 1] == QLatin1Char(' ') || name[e - 1] == QLatin1Char('\t')))
        --e;
    return name.mid(b, e - b);
}

void CloudState::submitAddConnection()
{
    if (cloudAddProviderType().isEmpty() || cloudAdding())
        return;
    const std::optional<CloudMount::Provider> provider = CloudMount::provider(cloudAddProviderType());
    if (!provider)
        return;
    // The name becomes a folder and an rclone argument, and the listing only
    // shows plain ASCII names: anything else would make a connection that
    // could not be seen or removed here.
    const QString name = trimmedName(cloudAddName());
    if (!CloudMount::isValidName(name)) {
        setCloudAddError(QStringLiteral("Use a short name with only letters, numbers, - or _."));
        return;
    }
    for (const CloudMount::Remote& r : cloudRemotes())
        if (r.name == name) {
            setCloudAddError(QStringLiteral("A connection called “%1” already exists.").arg(name));
            return;
        }
    QMap<QString, QString> params;
    const QVariantMap fields = cloudAddFields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        params.insert(it.key(), it.value().toString());
    setCloudAdding(true);
    setCloudAddError({});

    const int generation = ++m_addGeneration;
    const bool oauth = provider->oauth;
    const QString type = provider->type;
    std::shared_ptr<std::atomic_bool> cancel;
    if (oauth) {
        cancel = std::make_shared<std::atomic_bool>(false);
        m_signIn = cancel;
    }
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, name, type, params, oauth, cancel, generation] {
        const std::optional<QString> error =
            oauth ? CloudMount::createOAuthRemote(name, type, cancel) : CloudMount::createRemote(name, type, params);
        postBack<CloudState>(self, [=](CloudState& s) {
            // A form closed meanwhile (or opened anew) is not touched.
            if (generation != s.m_addGeneration)
                return;
            s.m_signIn.reset();
            s.setCloudAdding(false);
            if (error) {
                s.setCloudAddError(*error);
                return;
            }
            s.setCloudAddProviderType({});
            s.setCloudAddFields({});
            s.refreshCloud();
            s.m_context.flashToast(
                QStringLiteral("Added “%1” — mount it to see it as a folder in your home folder").arg(name));
        });
    });
}

// ---- Removing a connection ----

void CloudState::removeCloudRemote(const QString& name)
{
    if (name.isEmpty())
        return;
    const bool mounted = cloudMounted().contains(name) || m_mountProcs.contains(name);
    if (!mounted) {
        deleteConnection(name);
        return;
    }
    // It is mounted: ask first, then eject it and delete it.
    if (!cloudBusy().isEmpty())
        return;
    QPointer<CloudState> self(this);
    auto go = [self, name](const PromptAnswer& answer) {
        if (!self || !answer.confirmed() || !self->cloudBusy().isEmpty())
            return;
        self->eject(name, false, [self, name](bool ejected) {
            if (self && ejected)
                self->deleteConnection(name);
        });
    };
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Remove “%1”?").arg(name),
        QStringLiteral("It's mounted now. Korvane ejects it first, then removes the connection and the sign-in "
                       "details rclone keeps for it. The files in the cloud stay where they are."),
        {QStringLiteral("Remove"), QStringLiteral("Cancel")}, true);
    if (m_services.prompter)
        m_services.prompter->ask(prompt, go);
}

void CloudState::deleteConnection(const QString& name)
{
    forgetMount(name);
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, name] {
        const bool removed = CloudMount::deleteRemote(name);
        postBack<CloudState>(self, [name, removed](CloudState& s) {
            QStringList mounted = s.cloudMounted();
            mounted.removeAll(name);
            s.setCloudMounted(mounted);
            if (!removed)
                s.m_context.flashFailure(QStringLiteral("Couldn't remove “%1”.").arg(name));
            s.refreshCloud();
        });
    });
}

// ---- Remembered mounts ----

QStringList CloudState::rememberedMounts() const
{
    if (!m_context.settings)
        return {};
    return m_context.settings->textList(QString::fromLatin1(cloudMountsKey)).value_or(QStringList{});
}

namespace {

QStringList asSet(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        if (!out.contains(n))
            out << n;
    return out;
}

} // namespace

void CloudState::rememberMount(const QString& name)
{
    if (!m_context.settings)
        return;
    const QStringList old = rememberedMounts();
    if (old.contains(name))
        return;
    m_context.settings->setTextList(QString::fromLatin1(cloudMountsKey), asSet(old + QStringList{name}));
}

void CloudState::forgetMount(const QString& name)
{
    if (!m_context.settings)
        return;
    QStringList names = rememberedMounts();
    names.removeAll(name);
    m_context.settings->setTextList(QString::fromLatin1(cloudMountsKey), asSet(names));
}

// ---- Mounting at start ----

void CloudState::automountSaved()
{
    const QStringList remembered = rememberedMounts();
    if (remembered.isEmpty() || !CloudMount::rclonePath())
        return;
    QPointer<CloudState> self(this);
    (void)QtConcurrent::run([self, remembered] {
        QSet<QString> configured;
        for (const CloudMount::Remote& r : CloudMount::listRemotes())
            configured.insert(r.name);
        const QList<MountTable::Mount> table = MountTable::current();
        QStringList toMount, already;
        for (const QString& name : remembered) {
            // Names no longer configured stay remembered but are skipped.
            if (!configured.contains(name) || !CloudMount::isValidName(name))
                continue;
            (CloudMount::isMountedIn(table, name) ? already : toMount) << name;
        }
        postBack<CloudState>(self, [toMount, already](CloudState& s) {
            // Still mounted from the last run: taken as mounted, not mounted again.
            QStringList mounted = s.cloudMounted();
            for (const QString& name : already)
                if (!mounted.contains(name))
                    mounted << name;
            s.setCloudMounted(mounted);
            // One count for the loop itself, so mounts that give up at once
            // cannot end the batch early.
            auto pending = std::make_shared<int>(1);
            QPointer<CloudState> self(&s);
            auto oneDone = [self, pending](bool) {
                if (--*pending == 0 && self) {
                    // The batch is over: what the mount table says wins.
                    self->refreshCloud();
                    Q_EMIT self->automountFinished();
                }
            };
            for (const QString& name : toMount)
                if (!s.m_mountProcs.contains(name)) {
                    ++*pending;
                    s.beginMount(name, false, oneDone);
                }
            oneDone(true);
        });
    });
}
