#include "Model/Cloud/CloudMount.h"

#include "Platform/MountTable.h"
#include "Platform/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace CloudMount {

namespace {

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The first of `names` that is an executable in the fixed system folders.
std::optional<QString> binary(const QStringList& names)
{
    static const QStringList folders = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
                                        QStringLiteral("/bin")};
    for (const QString& folder : folders)
        for (const QString& name : names)
            if (const QString path = folder + QLatin1Char('/') + name; isExecutableFile(path))
                return path;
    return std::nullopt;
}

QString decodeUtf8(const QByteArray& bytes, bool* ok = nullptr)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return text;
}

QString trimSpacesTabs(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

struct Child {
    bool started = false;
    bool finished = false;
    bool timedOut = false;
    int exitCode = -1;
    QString error;
};

// Runs `program` to its end (or its time-out, or `cancel`); the caller has
// set up the channels of `p`.
Child runChild(QProcess& p, const QString& program, const QStringList& arguments,
               const QMap<QString, QString>& environment, int timeoutMs, const QByteArray& input,
               const std::shared_ptr<std::atomic_bool>& cancel)
{
    Child c;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    if (!p.waitForStarted(10'000)) {
        c.error = p.errorString();
        return c;
    }
    c.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        if (p.waitForFinished(100) || p.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired() || (cancel && cancel->load())) {
            c.timedOut = true;
            p.kill();
            p.waitForFinished(5'000);
            return c;
        }
    }
    c.finished = p.exitStatus() == QProcess::NormalExit;
    c.exitCode = p.exitCode();
    return c;
}

QString rcloneMissing() { return QStringLiteral("rclone isn't installed."); }

// The options rclone keeps obscured in its configuration file (its
// "IsPassword" options) for a backend type, from rclone's own description
// of its backends.
QSet<QString> obscuredOptions(const QString& rclone, const QString& type)
{
    QSet<QString> out;
    const std::optional<QString> json = runOut(rclone, {QStringLiteral("config"), QStringLiteral("providers")});
    if (!json)
        return out;
    const QJsonArray backends = QJsonDocument::fromJson(json->toUtf8()).array();
    for (const QJsonValue& b : backends) {
        const QJsonObject backend = b.toObject();
        if (backend.value(QLatin1String("Name")).toString() != type)
            continue;
        for (const QJsonValue& o : backend.value(QLatin1String("Options")).toArray()) {
            const QJsonObject option = o.toObject();
            if (option.value(QLatin1String("IsPassword")).toBool())
                out.insert(option.value(QLatin1String("Name")).toString());
        }
    }
    return out;
}

// The keys whose values are credentials, whatever the catalogue says.
bool looksSecret(const QString& key)
{
    static const QSet<QString> keys = {QStringLiteral("pass"),          QStringLiteral("password"),
                                       QStringLiteral("key"),           QStringLiteral("secret_access_key"),
                                       QStringLiteral("client_secret"), QStringLiteral("token"),
                                       QStringLiteral("bearer_token"),  QStringLiteral("key_file_pass")};
    return keys.contains(key) || key.contains(QLatin1String("secret")) || key.contains(QLatin1String("pass"));
}

// A value as rclone's configuration file reads it back unchanged.
std::optional<QString> iniValue(const QString& value)
{
    for (const QChar ch : value)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return std::nullopt;
    if (!value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('`')) && value.trimmed() == value)
        return value;
    if (!value.contains(QLatin1Char('`')))
        return QLatin1Char('`') + value + QLatin1Char('`');
    if (!value.contains(QLatin1String("\"\"\"")))
        return QStringLiteral("\"\"\"") + value + QStringLiteral("\"\"\"");
    return std::nullopt;
}

} // namespace

std::optional<QString> rclonePath()
{
    const QString fromEnv = qEnvironmentVariable("KORVANE_RCLONE");
    if (!fromEnv.isEmpty() && QFileInfo(fromEnv).isAbsolute() && isExecutableFile(fromEnv))
        return fromEnv;
    if (const QString installed = appSupportBin() + QStringLiteral("/rclone"); isExecutableFile(installed))
        return installed;
    return binary({QStringLiteral("rclone")});
}

QString appSupportBin() { return Paths::dataFolder() + QStringLiteral("/bin"); }

QString drivesFolder() { return Paths::homeFolder() + QStringLiteral("/Korvane Drives"); }

QString connectionFolder(const QString& name) { return drivesFolder() + QLatin1Char('/') + name; }

QString connectionCache(const QString& name)
{
    return Paths::cacheFolder() + QStringLiteral("/rclone/") + name;
}

bool isValidName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}

RunResult runStatus(const QString& program, const QStringList& arguments, const QMap<QString, QString>& environment,
                    int timeoutMs, const QByteArray& input, std::shared_ptr<std::atomic_bool> cancel)
{
    RunResult r;
    if (!isExecutableFile(program)) {
        r.output = QStringLiteral("tool not found");
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const Child c = runChild(p, program, arguments, environment, timeoutMs, input, cancel);
    if (!c.started) {
        r.output = c.error;
        return r;
    }
    r.output = decodeUtf8(p.readAll());
    r.timedOut = c.timedOut;
    r.ok = !c.timedOut && c.finished && c.exitCode == 0;
    return r;
}

std::optional<QString> runOut(const QString& program, const QStringList& arguments, int timeoutMs)
{
    if (!isExecutableFile(program))
        return std::nullopt;
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    const Child c = runChild(p, program, arguments, {}, timeoutMs, {}, {});
    if (!c.started || c.timedOut)
        return std::nullopt;
    bool ok = false;
    const QString text = decodeUtf8(p.readAllStandardOutput(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QList<Remote> parseRemotes(const QString& listing)
{
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.+-");
    QList<Remote> out;
    for (const QString& raw : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = trimSpacesTabs(raw);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = line.left(colon);
        if (name.isEmpty() || std::any_of(name.begin(), name.end(), [](QChar c) { return !allowed.contains(c); }))
            continue;
        out.append(Remote{name, trimSpacesTabs(line.mid(colon + 1))});
    }
    return out;
}

QList<Remote> listRemotes()
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return {};
    const std::optional<QString> out = runOut(*rclone, {QStringLiteral("listremotes"), QStringLiteral("--long")});
    return out ? parseRemotes(*out) : QList<Remote>{};
}

std::optional<QString> configFile()
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return std::nullopt;
    const std::optional<QString> out = runOut(*rclone, {QStringLiteral("config"), QStringLiteral("file")});
    if (!out)
        return std::nullopt;
    // "Configuration file is stored at:" then the path.
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const QString path = lines.last().trimmed();
    if (!QFileInfo(path).isAbsolute())
        return std::nullopt;
    return path;
}

std::optional<QString> writeSection(const QString& configPath, const QString& name,
                                    const QList<std::pair<QString, QString>>& entries)
{
    const QString failed = QStringLiteral("Couldn't store the connection's credentials.");
    QFile in(configPath);
    if (!in.open(QIODevice::ReadOnly))
        return failed;
    const QString text = decodeUtf8(in.readAll());
    in.close();
    if (text.startsWith(QLatin1String("# Encrypted rclone configuration File")))
        return QStringLiteral("rclone's configuration file is encrypted; add this connection with rclone itself.");

    QStringList lines = text.split(QLatin1Char('\n'));
    const QString header = QLatin1Char('[') + name + QLatin1Char(']');
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == header) {
            start = i;
            break;
        }
    if (start < 0)
        return failed;
    qsizetype end = start + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')))
        ++end;
    QSet<QString> keys;
    for (const auto& [key, value] : entries)
        keys.insert(key);
    // Drop earlier values of the same keys, then add after the section's last line.
    for (qsizetype i = end - 1; i > start; --i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && keys.contains(lines[i].left(eq).trimmed())) {
            lines.removeAt(i);
            --end;
        }
    }
    qsizetype at = end;
    while (at > start + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    QStringList added;
    for (const auto& [key, value] : entries) {
        const std::optional<QString> v = iniValue(value);
        if (!v)
            return QStringLiteral("A credential holds characters rclone can't store.");
        added << key + QStringLiteral(" = ") + *v;
    }
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(at + i, added[i]);

    QSaveFile out(configPath);
    if (!out.open(QIODevice::WriteOnly))
        return failed;
    Paths::restrictToOwner(out.handle());
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return failed;
    Paths::restrictToOwner(configPath);
    return std::nullopt;
}

std::optional<QString> createRemote(const QString& name, const QString& type, const QMap<QString, QString>& params)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return rcloneMissing();
    if (!isValidName(name))
        return QStringLiteral("Use a short name with only letters, numbers, - or _.");

    // Plain values go on the command line; credentials never do: they are
    // added to the connection's section of rclone's (owner-only)
    // configuration file afterwards, obscured through standard input where
    // rclone keeps them obscured.
    const std::optional<Provider> entry = provider(type);
    auto isSecret = [&](const QString& key) {
        if (entry)
            for (const Field& f : entry->fields)
                if (f.key == key && f.secret)
                    return true;
        return looksSecret(key);
    };
    QStringList args = {QStringLiteral("config"), QStringLiteral("create"), QStringLiteral("--non-interactive"),
                        QStringLiteral("--obscure"), QStringLiteral("--"), name, type};
    QList<std::pair<QString, QString>> secrets;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        if (isSecret(it.key()))
            secrets.append({it.key(), it.value()});
        else
            args << it.key() << it.value();
    }
    const RunResult created = runStatus(*rclone, args);
    if (!created.ok) {
        const QString out = created.output.trimmed();
        return out.isEmpty() ? QStringLiteral("Couldn't create the connection.") : out;
    }
    if (secrets.isEmpty())
        return std::nullopt;

    auto undo = [&](const QString& error) -> std::optional<QString> {
        deleteRemote(name);
        return error;
    };
    const QSet<QString> obscured = obscuredOptions(*rclone, type);
    QList<std::pair<QString, QString>> stored;
    for (const auto& [key, value] : secrets) {
        if (!obscured.contains(key)) {
            stored.append({key, value.trimmed()});
            continue;
        }
        const RunResult r = runStatus(*rclone, {QStringLiteral("obscure"), QStringLiteral("-")}, {},
                                      commandTimeoutMs, value.toUtf8());
        const QString hidden = r.output.trimmed();
        if (!r.ok || hidden.isEmpty() || hidden.contains(QLatin1Char('\n')))
            return undo(QStringLiteral("Couldn't store the connection's credentials."));
        stored.append({key, hidden});
    }
    const std::optional<QString> config = configFile();
    if (!config)
        return undo(QStringLiteral("Couldn't store the connection's credentials."));
    if (std::optional<QString> error = writeSection(*config, name, stored))
        return undo(*error);
    return std::nullopt;
}

std::optional<QString> createOAuthRemote(const QString& name, const QString& type,
                                         std::shared_ptr<std::atomic_bool> cancel)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return rcloneMissing();
    if (!isValidName(name))
        return QStringLiteral("Use a short name with only letters, numbers, - or _.");
    // No time-out: the user takes as long as they need in the browser.
    const RunResult r = runStatus(*rclone, {QStringLiteral("config"), QStringLiteral("create"), QStringLiteral("--"), name, type},
                                  {}, 0, {}, std::move(cancel));
    if (r.ok)
        return std::nullopt;
    const QString out = r.timedOut ? QString() : r.output.trimmed();
    return out.isEmpty() ? QStringLiteral("Authorization didn't complete.") : out;
}

bool deleteRemote(const QString& name)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone || name.isEmpty())
        return false;
    return runStatus(*rclone, {QStringLiteral("config"), QStringLiteral("delete"), QStringLiteral("--"), name}).ok;
}

std::optional<QString> parseRemoteType(const QString& show)
{
    for (const QString& raw : show.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = trimSpacesTabs(raw);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1String("type")) && eq >= 0)
            return trimSpacesTabs(line.mid(eq + 1));
    }
    return std::nullopt;
}

std::optional<QString> remoteType(const QString& name)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return std::nullopt;
    const std::optional<QString> out =
        runOut(*rclone, {QStringLiteral("config"), QStringLiteral("show"), QStringLiteral("--"), name});
    return out ? parseRemoteType(*out) : std::nullopt;
}

QList<SharedDrive> parseSharedDrives(const QByteArray& json)
{
    QList<SharedDrive> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray())
        return out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("id")).isString() && o.value(QLatin1String("name")).isString())
            out.append(SharedDrive{o.value(QLatin1String("id")).toString(), o.value(QLatin1String("name")).toString()});
    }
    return out;
}

QList<SharedDrive> sharedDrives(const QString& name)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return {};
    const std::optional<QString> out = runOut(
        *rclone, {QStringLiteral("backend"), QStringLiteral("drives"), QStringLiteral("--"), name + QLatin1Char(':')});
    return out ? parseSharedDrives(out->toUtf8()) : QList<SharedDrive>{};
}

QString sanitizeUpstreamName(const QString& name)
{
    QString mapped;
    for (const char32_t cp : name.toUcs4())
        mapped += QChar::isLetterOrNumber(cp) ? QString::fromUcs4(&cp, 1) : QStringLiteral("_");
    // One left-to-right pass: each non-overlapping "__" becomes "_".
    QString once;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        if (mapped[i] == QLatin1Char('_') && i + 1 < mapped.size() && mapped[i + 1] == QLatin1Char('_')) {
            once += QLatin1Char('_');
            ++i;
        } else {
            once += mapped[i];
        }
    }
    qsizetype b = 0, e = once.size();
    while (b < e && once[b] == QLatin1Char('_'))
        ++b;
    while (e > b && once[e - 1] == QLatin1Char('_'))
        --e;
    const QString out = once.mid(b, e - b);
    return out.isEmpty() ? QStringLiteral("SharedDrive") : out;
}

QString quotedConfigValue(const QString& value, QChar quote)
{
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QString spaceListEntry(const QString& entry)
{
    static const QString special = QStringLiteral(" \"\r\n\t");
    if (!std::any_of(entry.cbegin(), entry.cend(), [](QChar c) { return special.contains(c); }))
        return entry;
    return quotedConfigValue(entry, QLatin1Char('"'));
}

QString combineSource(const QString& name, const QList<SharedDrive>& drives)
{
    // Three layers, each quoted as rclone reads it: a shared drive's id is a
    // value inside its upstream's connection string; each upstream is an entry
    // of a space-separated list; the list is the value of `upstreams` in the
    // combined connection string. An id is outside text (the drive listing):
    // quoted, no ",", ":", space or quote in it can end its value, start
    // another upstream or reach another path.
    QStringList upstreams = {QStringLiteral("MyDrive=") + name + QLatin1Char(':'),
                             QStringLiteral("SharedWithMe=") + name + QStringLiteral(",shared_with_me:")};
    QSet<QString> used = {QStringLiteral("MyDrive"), QStringLiteral("SharedWithMe")};
    for (const SharedDrive& d : drives) {
        const QString base = sanitizeUpstreamName(d.name);
        QString label = base;
        for (int n = 2; used.contains(label); ++n)
            label = base + QLatin1Char('_') + QString::number(n);
        used.insert(label);
        upstreams << spaceListEntry(label + QLatin1Char('=') + name + QStringLiteral(",team_drive=") +
                                    quotedConfigValue(d.id, QLatin1Char('\'')) + QLatin1Char(':'));
    }
    return QStringLiteral(":combine,upstreams=") + quotedConfigValue(upstreams.join(QLatin1Char(' ')), QLatin1Char('"')) +
           QLatin1Char(':');
}

QString mountSource(const QString& name)
{
    if (remoteType(name) == QLatin1String("drive"))
        return combineSource(name, sharedDrives(name));
    return name + QLatin1Char(':');
}

QStringList mountArgs(const QString& name)
{
    return {QStringLiteral("mount"),
            QStringLiteral("--vfs-cache-mode"), QStringLiteral("full"),
            QStringLiteral("--vfs-write-back"), QStringLiteral("1s"),
            QStringLiteral("--dir-cache-time"), QStringLiteral("1000h"),
            QStringLiteral("--poll-interval"), QStringLiteral("30s"),
            QStringLiteral("--vfs-fast-fingerprint"),
            QStringLiteral("--no-checksum"),
            // Only this user reaches the files (no allow_other either).
            QStringLiteral("--umask"), QStringLiteral("077"),
            // A cache of its own, so an eject can tell when its uploads are done.
            QStringLiteral("--cache-dir"), connectionCache(name),
            QStringLiteral("--"), mountSource(name), connectionFolder(name)};
}

std::optional<QString> unreachable(const QString& source, int timeoutMs)
{
    const std::optional<QString> rclone = rclonePath();
    if (!rclone)
        return rcloneMissing();
    const RunResult r = runStatus(*rclone,
                                  {QStringLiteral("lsf"), QStringLiteral("--max-depth"), QStringLiteral("1"),
                                   QStringLiteral("--retries"), QStringLiteral("1"), QStringLiteral("--low-level-retries"),
                                   QStringLiteral("1"), QStringLiteral("--"), source},
                                  {}, timeoutMs);
    if (r.ok)
        return std::nullopt;
    return r.timedOut ? QString() : rcloneReason(r.output);
}

QString rcloneReason(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\s+"));
    QString line = lines.last().trimmed().remove(stamp);
    static const QString last = QStringLiteral("last error was: ");
    if (const qsizetype at = line.indexOf(last); at >= 0)
        line = line.mid(at + last.size());
    static const QString listing = QStringLiteral("error in ListJSON: ");
    if (line.startsWith(listing))
        line = line.mid(listing.size());
    return line.trimmed();
}

bool isMountedIn(const QList<MountTable::Mount>& mounts, const QString& name)
{
    if (!isValidName(name))
        return false;
    const QString folder = connectionFolder(name);
    return std::any_of(mounts.begin(), mounts.end(), [&](const MountTable::Mount& m) { return m.mountPoint == folder; });
}

bool isMounted(const QString& name) { return isMountedIn(MountTable::current(), name); }

bool hasPendingUploads(const QString& name)
{
    if (!isValidName(name))
        return false;
    // rclone keeps each cached file under vfs/ and its state under vfsMeta/
    // (the same relative path): "Dirty" until it is uploaded. A file whose
    // state is not written yet (it was closed a moment ago) is pending too.
    const QString data = connectionCache(name) + QStringLiteral("/vfs");
    const QString meta = connectionCache(name) + QStringLiteral("/vfsMeta");
    QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(meta + file.mid(data.size()));
        if (!f.open(QIODevice::ReadOnly))
            return true;
        if (QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("Dirty")).toBool())
            return true;
    }
    return false;
}

UnmountResult unmount(const QString& name, bool force)
{
    if (!isValidName(name))
        return UnmountResult::failed;
    const QString folder = connectionFolder(name);
    if (!isMounted(name)) {
        QDir().rmdir(folder);
        return UnmountResult::notMounted;
    }
    const std::optional<QString> fusermount = binary({QStringLiteral("fusermount3"), QStringLiteral("fusermount")});
    if (!fusermount)
        return UnmountResult::failed;
    const RunResult graceful =
        runStatus(*fusermount, {QStringLiteral("-u"), QStringLiteral("--"), folder}, {}, commandTimeoutMs);
    if (!graceful.ok && isMounted(name)) {
        const bool busy = graceful.output.contains(QLatin1String("busy"), Qt::CaseInsensitive);
        if (!force)
            return busy ? UnmountResult::busy : UnmountResult::failed;
        const RunResult lazy =
            runStatus(*fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), folder}, {},
                      commandTimeoutMs);
        if (!lazy.ok && isMounted(name))
            return UnmountResult::failed;
    }
    QDir().rmdir(folder);
    return UnmountResult::unmounted;
}

bool fuseAvailable()
{
    return QFileInfo::exists(QStringLiteral("/dev/fuse")) &&
           binary({QStringLiteral("fusermount3"), QStringLiteral("fusermount")}).has_value();
}

} // namespace CloudMount
