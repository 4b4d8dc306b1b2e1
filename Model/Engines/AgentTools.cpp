/*
 * Finds agent tools on disk by joining each search folder with the tool's executable name and
 * testing the result, then remembers the answer per provider. The table kTools is constant; the
 * cache and the test override are shared between threads and guarded by one mutex. path() is the
 * centre: installed() calls it for each table row, and it calls searchFolders(), which takes the
 * same mutex itself.
 */
#include "Model/Engines/AgentTools.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>

#include <unistd.h>

namespace AgentTools {

namespace {

// claude: only its reading tools are allowed. codex: its read-only sandbox.
// cursor-agent: its documented "ask" mode explores without making changes
// (its print mode otherwise has write and shell access).
const QList<Tool> kTools = {
    {Provider::ClaudeCode, QStringLiteral("claudeCode"), QStringLiteral("Claude Code"), QStringLiteral("claude"),
     {"-p", "--output-format", "text", "--allowedTools", "Read", "Grep", "Glob"}, true},
    {Provider::Codex, QStringLiteral("codex"), QStringLiteral("Codex CLI"), QStringLiteral("codex"),
     {"exec", "--sandbox", "read-only", "--skip-git-repo-check", "-"}, true},
    {Provider::Cursor, QStringLiteral("cursor"), QStringLiteral("Cursor CLI"), QStringLiteral("cursor-agent"),
     {"-p", "--output-format", "text", "--mode=ask"}, true},
};

// Searched ahead of the home folders, so a system-wide copy wins over a per-user one with the same
// name.
const QStringList kFixedFolders = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};

// Each entry starts with "/" because it is appended directly to the home folder.
const char* const kHomeFolders[] = {"/.local/bin",      "/.claude/local", "/bin",             "/.bun/bin",
                                    "/.npm-global/bin", "/.cargo/bin",    "/.local/share/pnpm", "/.yarn/bin"};

// Guards both cache() and fixedOverride(). It is not recursive: a function holding it must not
// call another that takes it.
std::mutex& cacheLock()
{
    static std::mutex m;
    return m;
}

// A missing key means "not looked up yet"; a key holding nullopt means "looked up and not found".
std::map<Provider, std::optional<QString>>& cache()
{
    static std::map<Provider, std::optional<QString>> c;
    return c;
}

std::optional<QStringList>& fixedOverride()
{
    static std::optional<QStringList> o;
    return o;
}

// The isFile() test is needed because a folder with search permission also passes access() with
// X_OK.
bool isExecutableFile(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    return QFileInfo(file).isFile() && ::access(native.constData(), X_OK) == 0;
}

} // namespace

const QList<Tool>& tools()
{
    return kTools;
}

// A provider without a table row gets the first row, so the reference is valid as long as the
// table has one.
const Tool& tool(Provider provider)
{
    for (const Tool& t : kTools)
        if (t.provider == provider)
            return t;
    return kTools.front();
}

std::optional<Provider> fromRawName(const QString& rawName)
{
    for (const Tool& t : kTools)
        if (t.rawName == rawName)
            return t.provider;
    return std::nullopt;
}

QStringList searchFolders()
{
    QStringList folders;
    bool withPath = true;
    {
        // Both values are read under one lock, so the folders and the decision to use PATH come
        // from the same override state.
        std::lock_guard lock(cacheLock());
        folders = fixedOverride().value_or(kFixedFolders);
        withPath = !fixedOverride().has_value();
    }
    const QString home = Paths::homeFolder();
    // A relative home would make the search depend on the working folder.
    if (QDir::isAbsolutePath(home)) {
        for (const char* sub : kHomeFolders)
            folders << home + QLatin1String(sub);
        const QString nvm = home + QStringLiteral("/.nvm/versions/node");
        QStringList versions = QDir(nvm).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Descending text order: "v9.1.0" precedes "v22.3.0" because '9' sorts after '2'.
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a > b; });
        for (const QString& v : versions)
            folders << nvm + QLatin1Char('/') + v + QStringLiteral("/bin");
    }
    // Then the user's own PATH, where a tool installed some other way is
    // found; an empty or relative entry would name the working folder.
    const QString path = withPath ? qEnvironmentVariable("PATH") : QString();
    for (const QString& entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Cleaning lets "/usr/bin/" match the "/usr/bin" already listed. With an absolute home, no
        // nvm versions and PATH "/usr/bin/:/opt/x/bin:", the result is 2 fixed + 8 home + 1 PATH =
        // 11 folders.
        const QString folder = QDir::cleanPath(entry);
        if (QDir::isAbsolutePath(entry) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

std::optional<QString> path(Provider provider)
{
    {
        // The lock ends with this block, since searchFolders() below takes it again and would
        // deadlock. Two threads may therefore both search; the later one overwrites the entry.
        std::lock_guard lock(cacheLock());
        if (auto it = cache().find(provider); it != cache().end())
            return it->second;
    }
    std::optional<QString> found;
    const Tool& t = tool(provider);
    if (t.offered) {
        for (const QString& folder : searchFolders()) {
            const QString candidate = folder + QLatin1Char('/') + t.executable;
            if (isExecutableFile(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    std::lock_guard lock(cacheLock());
    // Stores a miss as well, so a tool installed afterwards stays unseen until the cache is
    // cleared.
    cache()[provider] = found;
    return found;
}

QList<Provider> installed()
{
    QList<Provider> out;
    for (const Tool& t : kTools)
        if (path(t.provider))
            out << t.provider;
    return out;
}

QString notInstalledMessage(Provider provider)
{
    // The number is computed now, while the cached miss may come from an earlier search over other
    // folders.
    return tool(provider).displayName + QStringLiteral(" isn't installed (looked in ")
        + QString::number(searchFolders().size()) + QStringLiteral(" common locations).");
}

void clearCacheForTest()
{
    std::lock_guard lock(cacheLock());
    cache().clear();
}

void setFixedFoldersForTest(std::optional<QStringList> folders)
{
    // Cached answers survive this call; clearCacheForTest() is needed before path() looks in the
    // new folders.
    std::lock_guard lock(cacheLock());
    fixedOverride() = std::move(folders);
}

} // namespace AgentTools
