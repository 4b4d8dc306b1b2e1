// The agent engine against small shell scripts standing in for the agent
// tools: where they are found, the command line each one gets, what comes
// back (streamed, trimmed, or the message for each way a run can fail), and
// how a run is stopped.
#include "Model/Engines/AgentCLI.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using AgentTools::Provider;
using namespace std::chrono_literals;

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // The old state is read in the initialiser list, so it is saved before the body changes the
    // variable.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Objects for the same variable can nest: they are destroyed in reverse order, so each puts
    // back what the one outside it had set.
    ~ScopedEnv()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* m_name;
    // Tells an unset variable from one set to an empty value, as qgetenv returns an empty array
    // for both.
    bool m_was;
    QByteArray m_old;
};

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Waits (briefly polling) until `path` exists; false after `limit`.
bool waitForFile(const QString& path, std::chrono::milliseconds limit = 20s)
{
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exists(path)) {
        // The deadline is looked at only after a failed check, so the path is tested at least once
        // even with a limit of zero.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class AgentCLITest : public ::testing::Test {
protected:
    TempHome home;
    // Must stay below `home`: its value is built from the home's root, and on destruction the
    // variable is put back before the temporary home goes.
    ScopedEnv runtime{"XDG_RUNTIME_DIR", QFile::encodeName(home.root() + "/run")};
    const AgentCLI::Limits quick{30, 100ms};

    void SetUp() override
    {
        // A fatal check, since a run needs this folder to hold its working folder.
        ASSERT_TRUE(QDir().mkpath(runtimeDir()));
        // mkpath leaves the mode to the umask, so the private mode is set explicitly.
        ASSERT_EQ(::chmod(QFile::encodeName(runtimeDir()).constData(), 0700), 0);
        // Replacing the fixed folders keeps tools installed on the machine out of the results.
        // Neither folder is created here; a test fills the ones it needs.
        AgentTools::setFixedFoldersForTest(QStringList{fixed(1), fixed(2)});
        AgentTools::clearCacheForTest();
    }
    // The overrides and kept answers belong to the process, not to the fixture. Left in place,
    // they would give the next test paths inside a home that has been deleted.
    void TearDown() override
    {
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
    }

    QString runtimeDir() const { return home.root() + "/run"; }
    QString fixed(int n) const { return home.root() + "/fixed" + QString::number(n); }
    QString localBin() const { return home.home() + "/.local/bin"; }
    QString stamp(const QString& name) const { return home.root() + "/" + name; }

    // A fake tool: a shell script named `name` in `folder`, executable.
    QString install(const QString& folder, const QString& name, const QByteArray& body, bool executable = true)
    {
        // Writing over an earlier script of the same name is allowed, and the mode is set again
        // each time.
        const QString path = folder + "/" + name;
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this method has
        // to return the path.
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\n" + body + "\n"));
        ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
        return path;
    }
    // Rewrites the same path on each call, so a test can change the script between runs although
    // the engine keeps the path it found first.
    QString claude(const QByteArray& body) { return install(localBin(), "claude", body); }

    AgentCLI::Reply ask(const QString& prompt = "question", const AgentCLI::OutputFn& onOutput = {},
                        const std::shared_ptr<AgentCLI::ProcessBox>& box = {})
    {
        return AgentCLI::respond(Provider::ClaudeCode, prompt, quick, onOutput, box);
    }
};

TEST_F(AgentCLITest, SearchFoldersInOrderWithNodeVersionsAsPlainText)
{
    const QString h = home.home();
    // Two fixed folders and eight home folders give the 10 in the message. PATH adds nothing while
    // the fixed folders are replaced, so the list is the same on every machine.
    const QStringList base = {fixed(1), fixed(2), h + "/.local/bin", h + "/.claude/local", h + "/bin",
                              h + "/.bun/bin", h + "/.npm-global/bin", h + "/.cargo/bin", h + "/.local/share/pnpm",
                              h + "/.yarn/bin"};
    EXPECT_EQ(AgentTools::searchFolders(), base);
    EXPECT_EQ(AgentTools::notInstalledMessage(Provider::ClaudeCode),
              "Claude Code isn't installed (looked in 10 common locations).");

    for (const char* v : {"v10.0.0", "v22.3.0", "v9.1.0"})
        ASSERT_TRUE(QDir().mkpath(h + "/.nvm/versions/node/" + v + "/bin"));
    const QString nvm = h + "/.nvm/versions/node/";
    // Compared as text and in descending order, '9' comes before '2' and '2' before '1', so v9 is
    // searched ahead of v22. The three folders raise the count in the message from 10 to 13.
    const QStringList versions = {nvm + "v9.1.0/bin", nvm + "v22.3.0/bin", nvm + "v10.0.0/bin"};
    EXPECT_EQ(AgentTools::searchFolders(), base + versions);
    EXPECT_EQ(AgentTools::notInstalledMessage(Provider::Codex),
              "Codex CLI isn't installed (looked in 13 common locations).");
}

TEST_F(AgentCLITest, ToolsOnPathAreFoundAfterTheUsualFolders)
{
    // The real fixed folders, and PATH: its absolute folders come last, once
    // each; empty and relative entries (the working folder) are not searched.
    AgentTools::setFixedFoldersForTest(std::nullopt);
    const QString h = home.home();
    const QString onPath = home.root() + "/tools";
    // Of the six entries only the first adds a folder: the empty one, "." and "relative/bin" are
    // not absolute, /usr/bin is already a fixed folder, and the last is the first again with a
    // trailing slash.
    ScopedEnv path("PATH", QFile::encodeName(onPath) + "::.:relative/bin:/usr/bin:" + QFile::encodeName(onPath) + "/");
    EXPECT_EQ(AgentTools::searchFolders(),
              (QStringList{"/usr/local/bin", "/usr/bin", h + "/.local/bin", h + "/.claude/local", h + "/bin",
                           h + "/.bun/bin", h + "/.npm-global/bin", h + "/.cargo/bin", h + "/.local/share/pnpm",
                           h + "/.yarn/bin", onPath}));

    install(onPath, "cursor-agent", "cat > /dev/null\necho from PATH");
    EXPECT_EQ(AgentTools::path(Provider::Cursor).value_or(QString()), onPath + "/cursor-agent");
    EXPECT_EQ(AgentCLI::respond(Provider::Cursor, "q", quick), (AgentCLI::Reply{true, "from PATH"}));
    // A tool in one of the usual folders comes first.
    install(localBin(), "cursor-agent", "exit 0");
    // Without this the path found above would be returned again and the new file would not be
    // noticed.
    AgentTools::clearCacheForTest();
    EXPECT_EQ(AgentTools::path(Provider::Cursor).value_or(QString()), localBin() + "/cursor-agent");
}

TEST_F(AgentCLITest, FirstExecutableInSearchOrderWins)
{
    const QString h = home.home();
    const QString nvm = h + "/.nvm/versions/node/";
    struct Case {
        const char* what;
        QStringList executables;  // folders holding an executable "codex"
        QStringList decoys;       // folders holding a non-executable "codex"
        QString expected;         // empty: not found
    };
    // The folders are listed out of search order on purpose. In the first case .cargo/bin is
    // filled before fixed(2), yet fixed(2) must win, so the order of installing cannot explain the
    // result.
    const Case cases[] = {
        {"fixed before home", {h + "/.cargo/bin", fixed(2)}, {}, fixed(2) + "/codex"},
        {"first fixed folder", {fixed(2), fixed(1)}, {}, fixed(1) + "/codex"},
        {"home folders in their order", {h + "/.yarn/bin", h + "/bin", h + "/.bun/bin"}, {}, h + "/bin/codex"},
        {"nvm last, 9 before 22", {nvm + "v22.3.0/bin", nvm + "v9.1.0/bin"}, {}, nvm + "v9.1.0/bin/codex"},
        {"non-executable file skipped", {h + "/.yarn/bin"}, {fixed(1), h + "/.local/bin"}, h + "/.yarn/bin/codex"},
        {"nothing executable", {}, {h + "/bin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty tree. This removes the runtime folder as well, which is
        // fine here because the test only looks tools up and never runs one.
        QDir(home.root()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.home()));
        // Otherwise the answer of the first case would be returned for all of them.
        AgentTools::clearCacheForTest();
        // Both version folders exist in every case, mostly without a tool in them, so a folder
        // that is merely present must not count as a hit.
        for (const char* v : {"v22.3.0", "v9.1.0"})
            QDir().mkpath(nvm + v + "/bin");
        for (const QString& f : c.executables)
            install(f, "codex", "exit 0");
        for (const QString& f : c.decoys)
            install(f, "codex", "exit 0", false);
        const auto found = AgentTools::path(Provider::Codex);
        EXPECT_EQ(found.value_or(QString()), c.expected);
    }
    // A folder named like the tool is not the tool.
    AgentTools::clearCacheForTest();
    // Folders normally carry the execute bit, so a check of that permission alone would accept
    // this one.
    QDir().mkpath(fixed(1) + "/claude");
    EXPECT_FALSE(AgentTools::path(Provider::ClaudeCode));
}

TEST_F(AgentCLITest, AnswersAreKeptUntilTheCacheIsCleared)
{
    // This first lookup also stores the "not found" answers that the checks after the installs
    // rely on.
    EXPECT_TRUE(AgentTools::installed().isEmpty());
    // Installed while running: not seen until restart.
    install(localBin(), "cursor-agent", "exit 0");
    install(fixed(2), "claude", "exit 0");
    EXPECT_FALSE(AgentTools::path(Provider::Cursor));
    EXPECT_TRUE(AgentTools::installed().isEmpty());

    AgentTools::clearCacheForTest();
    EXPECT_EQ(AgentTools::installed(), (QList<Provider>{Provider::ClaudeCode, Provider::Cursor}));
    // A found path is kept too, even once the file has gone.
    QFile::remove(fixed(2) + "/claude");
    // The stored path comes back without a look at the disk, so a caller can be given a path that
    // no longer exists.
    EXPECT_EQ(AgentTools::path(Provider::ClaudeCode).value_or(QString()), fixed(2) + "/claude");

    EXPECT_EQ(AgentCLI::respond(Provider::Codex, "q", quick).text,
              "Codex CLI isn't installed (looked in 10 common locations).");
}

TEST_F(AgentCLITest, EachToolGetsItsReadOnlyCommandLineThePromptOnStdinAndAPrivateFolder)
{
    // The script writes what it received into the folder above HOME, where stamp() looks.
    // Arguments go one to a line, in a file named after the tool; the other three files are
    // overwritten by each run and so are read straight after it.
    const QByteArray record = "printf '%s\\n' \"$@\" > \"$HOME/../argv-$(basename \"$0\")\"\n"
                              "pwd > \"$HOME/../cwd\"\n"
                              "printf '%s' \"$PATH\" > \"$HOME/../path\"\n"
                              "cat > \"$HOME/../stdin\"\n"
                              "echo answer";
    struct Case {
        Provider provider;
        QString executable;
        QByteArray argv;
    };
    // The whole argument list is compared, so an added, missing or reordered option fails the
    // test, and so would a prompt passed as an argument.
    const Case cases[] = {
        {Provider::ClaudeCode, "claude", "-p\n--output-format\ntext\n--allowedTools\nRead\nGrep\nGlob\n"},
        {Provider::Codex, "codex", "exec\n--sandbox\nread-only\n--skip-git-repo-check\n-\n"},
        {Provider::Cursor, "cursor-agent", "-p\n--output-format\ntext\n--mode=ask\n"},
    };
    // All three are in place before the first lookup, so no "not found" answer can be kept for any
    // of them.
    for (const Case& c : cases)
        install(localBin(), c.executable, record);
    // Empty and relative entries of PATH name the working folder: dropped.
    ScopedEnv path("PATH", QByteArray("/usr/bin::.:relative/bin:/bin:"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        // Quotes, a variable, backticks, a line break and non-ASCII letters would be altered if a
        // shell expanded the text or if it were encoded as anything but UTF-8.
        const QString prompt = "Summarise \"this\" — $HOME `x` ünïcode\nsecond line";
        const AgentCLI::Reply reply = AgentCLI::respond(c.provider, prompt, quick);
        EXPECT_EQ(reply, (AgentCLI::Reply{true, "answer"}));
        EXPECT_EQ(readAll(stamp("argv-" + c.executable)), c.argv);
        EXPECT_EQ(readAll(stamp("stdin")), prompt.toUtf8());
        EXPECT_EQ(QString::fromUtf8(readAll(stamp("cwd"))).trimmed(), runtimeDir() + "/korvane-agent");
        // The search folders come first, then the two absolute entries of PATH in their own order.
        EXPECT_EQ(QString::fromUtf8(readAll(stamp("path"))),
                  AgentTools::searchFolders().join(':') + ":/usr/bin:/bin");
    }
    struct stat st {};
    // lstat describes the entry itself, so a link to a private folder would not pass for one.
    ASSERT_EQ(::lstat(QFile::encodeName(runtimeDir() + "/korvane-agent").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AgentCLITest, RepliesAndErrorTexts)
{
    // 600 characters in all: keeping the last 500 leaves only y, while a cut at the wrong end
    // would let x through.
    const QByteArray longErr = QByteArray(100, 'x') + QByteArray(500, 'y');
    struct Case {
        const char* what;
        QByteArray script;
        AgentCLI::Reply expected;
    };
    // Error output replaces standard output rather than joining it, so "partial" is missing from
    // the message. With nothing said, the message still ends in the space after the full stop. The
    // bytes \377\376 are never valid UTF-8, and they make the whole answer count as empty, the
    // readable "abc" included.
    const Case cases[] = {
        {"answer trimmed", "printf '\\n  The answer.\\n\\n'", {true, "The answer."}},
        {"error output preferred", "echo partial; echo 'went wrong' >&2; exit 3",
         {false, "Agent exited with code 3. went wrong"}},
        {"standard output when no error output", "echo '  only out  '; exit 2",
         {false, "Agent exited with code 2. only out"}},
        {"last 500 characters", "printf '" + longErr + "' >&2; exit 1",
         {false, "Agent exited with code 1. " + QString(500, 'y')}},
        {"nothing said", "exit 4", {false, "Agent exited with code 4. "}},
        {"blank answer", "printf ' \\n\\t\\n'", {false, "The agent returned an empty answer."}},
        {"undecodable answer", "printf '\\377\\376abc'", {false, "The agent returned an empty answer."}},
        {"crash", "echo partial; kill -SEGV $$", {false, "The agent stopped unexpectedly (signal 11)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        claude(c.script);
        EXPECT_EQ(ask(), c.expected);
    }

    // A tool that cannot be started reports why.
    const QString broken = claude("exit 0");
    // The file itself is there, but its interpreter is not. The system reports that as a missing
    // file, so the message names the tool's own path beside "No such file or directory".
    writeFile(broken, "#!/nonexistent/interpreter\n");
    EXPECT_EQ(ask().text, "Couldn't start " + broken + ": No such file or directory");
}

TEST_F(AgentCLITest, StreamsTheWholeTextSoFar)
{
    // The second half is only written once the first has been handed out.
    claude("printf 'one '\n"
           "while [ ! -e \"$HOME/../go\" ]; do sleep 0.01; done\n"
           "printf 'two\\n'");
    QStringList seen;
    // The script waits for "go", which only this callback creates. An engine that held the output
    // back until the end would leave the script waiting until the time limit.
    const auto reply = ask("q", [&](const QString& text) {
        seen << text;
        if (text == "one ")
            writeFile(stamp("go"), "");
    });
    EXPECT_EQ(reply, (AgentCLI::Reply{true, "one two"}));
    // Each call gets all the text so far, untrimmed; only the final reply loses its surrounding
    // white space.
    EXPECT_EQ(seen, (QStringList{"one ", "one two\n"}));
}

TEST_F(AgentCLITest, ACharacterSplitAcrossReadsIsNeverHandedOutHalfWay)
{
    // "é" is \303\251: the first byte arrives well before the second.
    claude("printf 'caf\\303'\nsleep 0.3\nprintf '\\251 \\342\\202'\nsleep 0.3\nprintf '\\254'");
    // The pieces end after one byte of "é" (\303) and after two of the three bytes of "€"
    // (\342\202), so both kinds of incomplete character are covered.
    QStringList seen;
    const auto reply = ask("q", [&](const QString& text) { seen << text; });
    EXPECT_EQ(reply, (AgentCLI::Reply{true, QString::fromUtf8("café €")}));
    // With an empty list the call to last() would be invalid and the loop below would check
    // nothing.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), QString::fromUtf8("café €"));
    // The number of calls depends on how the reads fall, so it is not checked; what matters is
    // that each text is a clean beginning of the answer.
    for (const QString& s : seen) {
        EXPECT_FALSE(s.contains(QChar::ReplacementCharacter)) << s.toStdString();
        EXPECT_TRUE(QString::fromUtf8("café €").startsWith(s)) << s.toStdString();
    }
}

TEST_F(AgentCLITest, AMegabytePromptWithAToolThatTalksFirst)
{
    // 200 KB out before reading anything: more than a pipe holds either way.
    claude("head -c 200000 /dev/zero | tr '\\0' x\ncat");
    // If the engine wrote the whole prompt before reading, both sides would block: the tool on its
    // full output pipe and the engine on the full input pipe. Writing and reading have to go on
    // together.
    QString prompt;
    // Numbered lines make each stretch of the prompt different, so a lost, repeated or swapped
    // block changes the result.
    for (int i = 0; prompt.size() < (1 << 20); ++i)
        prompt += QString("line %1 of the prompt\n").arg(i);
    // The answer comes back trimmed, so a line break at the end of the prompt would make the
    // comparison fail.
    prompt = prompt.trimmed();
    const auto reply = ask(prompt);
    ASSERT_TRUE(reply.ok) << reply.text.left(200).toStdString();
    EXPECT_EQ(reply.text, QString(200000, 'x') + prompt);
}

TEST_F(AgentCLITest, TimeLimitKillsAToolThatIgnoresSigterm)
{
    // The trap is set before "started" is written, so once that file exists the tool is already
    // ignoring the signal.
    claude("trap '' TERM\ntouch \"$HOME/../started\"\nwhile :; do sleep 0.05; done");
    const auto reply = AgentCLI::respond(Provider::ClaudeCode, "q", {0.5, 100ms});
    // Shows that the limit ended a running tool, not one that had failed to start.
    EXPECT_TRUE(exists(stamp("started")));
    // The message gives whole minutes, so a limit of 0.5 reads as 0.
    EXPECT_EQ(reply.text, "The agent didn't finish within 0 minutes.");
    EXPECT_FALSE(reply.ok);
}

TEST_F(AgentCLITest, CancelBeforeStartStopsTheToolAsSoonAsItStarts)
{
    claude("sleep 5\ntouch \"$HOME/../finished\"\necho done");
    auto box = std::make_shared<AgentCLI::ProcessBox>();
    // Nothing is running yet, so the box has to remember the request until the tool is attached to
    // it.
    box->cancel();
    EXPECT_EQ(ask("q", {}, box), (AgentCLI::Reply{false, "The agent was stopped because the request was cancelled."}));
    // The file appears only if the script gets through its five-second sleep.
    EXPECT_FALSE(exists(stamp("finished")));
}

TEST_F(AgentCLITest, CancelWhileRunningKillsAToolThatIgnoresSigterm)
{
    claude("trap '' TERM\ntouch \"$HOME/../started\"\nwhile :; do sleep 0.05; done");
    std::promise<AgentCLI::Reply> done;
    // The limit of 420 lies far beyond the 60-second wait below, so a reply that arrives in time
    // comes from the cancel and not from the time limit.
    auto box = AgentCLI::respondAsync(Provider::ClaudeCode, "q", {420, 100ms}, {},
                                      [&](const AgentCLI::Reply& r) { done.set_value(r); });
    // Cancelling sooner could stop the script before its trap is set, and the test would no longer
    // cover a tool that ignores the signal.
    ASSERT_TRUE(waitForFile(stamp("started")));
    box->cancel();
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(future.get(), (AgentCLI::Reply{false, "The agent was stopped because the request was cancelled."}));
}

TEST_F(AgentCLITest, AsyncAnswerArrivesThroughItsCallback)
{
    claude("echo streamed");
    std::promise<AgentCLI::Reply> done;
    // Guards `seen`, as the callbacks may run on another thread than the test.
    std::mutex m;
    QStringList seen;
    // The returned box is not kept, and the answer has to arrive all the same.
    AgentCLI::respondAsync(
        Provider::ClaudeCode, "q", quick,
        [&](const QString& t) {
            std::lock_guard l(m);
            seen << t;
        },
        [&](const AgentCLI::Reply& r) { done.set_value(r); });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(future.get(), (AgentCLI::Reply{true, "streamed"}));
    std::lock_guard l(m);
    EXPECT_EQ(seen, QStringList{"streamed\n"});
}

TEST_F(AgentCLITest, WorkingFolderMustBeAPrivateFolderOfTheUser)
{
    // The script leaves "ran" behind, which shows whether a refused folder really kept the tool
    // from starting.
    claude("touch \"$HOME/../ran\"\necho ok");
    const QString folder = runtimeDir() + "/korvane-agent";
    const QString elsewhere = home.root() + "/elsewhere";
    // Private, so only the link itself is wrong.
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    const QString refused = "The agent's working folder " + folder
        + " isn't a private folder of yours, so the agent was not started. Remove it and try again.";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to another folder", [&] { ASSERT_TRUE(QFile::link(elsewhere, folder)); }},
        {"a folder others may open",
         [&] {
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0755);
         }},
        {"a file", [&] { writeFile(folder, "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(stamp("ran"));
        // Removes a file or a link but not a folder, which the next line handles. The link has to
        // go first, so that the recursive removal cannot follow it into the folder it points to.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        c.plant();
        EXPECT_EQ(ask(), (AgentCLI::Reply{false, refused}));
        EXPECT_FALSE(exists(stamp("ran")));
    }

    // Without a runtime folder, the cache folder holds it.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    // Nested inside the fixture's own `runtime`, so when the test ends the fixture's value is back
    // before the fixture restores the original one.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(ask(), (AgentCLI::Reply{true, "ok"}));
    EXPECT_TRUE(QFileInfo(home.cacheHome() + "/Korvane/korvane-agent").isDir());
}

} // namespace
