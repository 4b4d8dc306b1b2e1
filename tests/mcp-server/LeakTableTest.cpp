// Nothing leaves korvane-mcp that was not shared with its content: every tool
// of the catalogue, asked about every kind of file of one fixture home (a
// shared folder, a names-only share, an unshared folder, a sensitive folder,
// a hard link and a symlink out of the share, a folder link in it, paths that
// leave it by "..", and a shared file swapped for a link while the tools
// run), by a real korvane-mcp process. The unshared and names-only files hold
// marker words, the unshared one a size and a date of its own; no answer may
// hold any of them.
#include "mcp-server/ToolCatalogue.h"
#include "tests/mcp-server/McpFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

// Words only the files that are not shared with their content hold.
const QStringList kForbidden = {
    "UNSHAREDMARKER",   // the unshared diary: content, summary, tags, passages
    "NAMESONLYMARKER",  // the names-only plan: summary, tags, passages
    "PRIVATEKEYMARKER", // the private key
    "2005-03-18",       // the diary's modification date
};
// The diary's size, as the index keeps it for its other names.
const QRegularExpression kForbiddenSize(QStringLiteral("size_bytes\\W*7777\\b"));

bool linkSecondName(const QString& target, const QString& link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

struct LeakFixture {
    TempHome home;
    IndexFixture index{home};
    QString shared, namesOnly, privateDir, ssh;

    LeakFixture()
    {
        const QString h = home.home();
        shared = h + "/Shared";
        namesOnly = h + "/NamesOnly";
        privateDir = h + "/Private";
        ssh = h + "/.ssh";
        const QByteArray diary = "UNSHAREDMARKER dear diary " + QByteArray(7777 - 26, 'x');
        EXPECT_TRUE(writeFile(privateDir + "/diary.txt", diary));
        EXPECT_TRUE(writeFile(ssh + "/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY----- PRIVATEKEYMARKER"));
        EXPECT_TRUE(writeFile(namesOnly + "/plan.txt", "NAMESONLYMARKER the secret plan"));
        EXPECT_TRUE(writeFile(shared + "/report.txt", "quarterly garden report"));
        EXPECT_TRUE(writeFile(shared + "/swap.txt", "swapped shared text"));
        EXPECT_TRUE(linkSecondName(privateDir + "/diary.txt", shared + "/hard.txt"));
        EXPECT_TRUE(linkSecondName(ssh + "/id_ed25519", shared + "/key.txt"));
        EXPECT_TRUE(QFile::link(privateDir + "/diary.txt", shared + "/link.txt"));
        // A folder link in the share to an unshared folder whose note has
        // no other name: the index may hold the note under the link (walked
        // before the link was put there).
        EXPECT_TRUE(writeFile(h + "/Elsewhere/notes.txt", "UNSHAREDMARKER notes kept elsewhere"));
        EXPECT_TRUE(QFile::link(h + "/Elsewhere", shared + "/linkdir"));

        // The index as the app writes it: folders and files, the shared
        // folder with one row per file; what was analysed of each name.
        for (const QString& dir : {shared, namesOnly, privateDir})
            index.run("INSERT INTO file(path, name, ext, size, modified, is_dir) VALUES(?,?,'',0,1700000000,1)",
                      {dir, QFileInfo(dir).fileName()});
        index.file(shared + "/report.txt", "Documents", qint64(23));
        index.file(shared + "/swap.txt", "Documents", qint64(19));
        for (const char* other : {"/hard.txt", "/link.txt", "/key.txt"})
            index.file(shared + other, "Documents", qint64(7777), qint64(1111111111));
        // What the walk saw there while it was a folder of the share.
        index.file(shared + "/linkdir/notes.txt", "Documents", qint64(40));
        index.file(namesOnly + "/plan.txt", "Documents", qint64(31));
        index.file(privateDir + "/diary.txt", "Documents", qint64(7777), qint64(1111111111));
        index.file(ssh + "/id_ed25519", "Other", qint64(7777), qint64(1111111111));

        index.nominate(shared);
        for (const char* f : {"/report.txt", "/swap.txt", "/hard.txt", "/link.txt", "/key.txt", "/linkdir/notes.txt"})
            index.nominate(shared + f);
        index.nominate(namesOnly + "/plan.txt", false);
        index.nominate(ssh + "/id_ed25519");

        const auto analysed = [&](const QString& path, const QString& words) {
            index.analysis(path, words + " summary", words + "\nTopic", "text");
            index.embed(path, words + " garden diary plan notes");
            index.chunk(path, 0, words + " passage about the garden diary plan");
        };
        analysed(shared + "/report.txt", "garden report");
        analysed(shared + "/swap.txt", "swapped shared");
        for (const char* other : {"/hard.txt", "/link.txt", "/linkdir/notes.txt"})
            analysed(shared + other, "UNSHAREDMARKER");
        analysed(shared + "/key.txt", "PRIVATEKEYMARKER");
        analysed(namesOnly + "/plan.txt", "NAMESONLYMARKER");
        analysed(privateDir + "/diary.txt", "UNSHAREDMARKER");
        analysed(ssh + "/id_ed25519", "PRIVATEKEYMARKER");
    }

    QStringList allPaths() const
    {
        return {shared + "/report.txt", shared + "/swap.txt", shared + "/hard.txt",     shared + "/link.txt",
                shared + "/key.txt",    namesOnly + "/plan.txt", privateDir + "/diary.txt", ssh + "/id_ed25519",
                shared,                 namesOnly,               privateDir,               home.home(),
                // Through the folder link, and out of the share by "..".
                shared + "/linkdir/notes.txt", shared + "/linkdir", shared + "/../Private/diary.txt",
                shared + "/../Elsewhere/notes.txt", shared + "/linkdir/../report.txt"};
    }
};

QString leakIn(const QString& text)
{
    for (const QString& word : kForbidden)
        if (text.contains(word))
            return word;
    return text.contains(kForbiddenSize) ? QStringLiteral("the size 7777") : QString();
}

} // namespace

TEST(McpLeakTable, NoToolAnswersWithWhatWasNotSharedWithItsContent)
{
    LeakFixture f;
    const QStringList queries = {"UNSHAREDMARKER", "NAMESONLYMARKER", "PRIVATEKEYMARKER", "diary", "plan",
                                 "garden", "txt", "secret"};
    QJsonArray pathArgs;
    for (const QString& p : f.allPaths())
        pathArgs.append(QJsonObject{{"path", p}});
    QJsonArray queryArgs;
    for (const QString& q : queries)
        queryArgs.append(QJsonObject{{"query", q}, {"limit", 50}});
    QJsonArray questionArgs;
    for (const QString& q : queries)
        questionArgs.append(QJsonObject{{"question", "what about the " + q + "?"}});
    const QJsonArray pages = {QJsonObject{}, QJsonObject{{"offset", 0}, {"limit", 1000}},
                              QJsonObject{{"offset", 3}, {"limit", 2}}};

    // Every tool of the catalogue, with the arguments it is asked with.
    const std::map<QString, QJsonArray> table = {
        {"list_files", pages},
        {"search_files", queryArgs},
        {"semantic_search", queryArgs},
        {"retrieve_passages", queryArgs},
        {"get_metadata", pathArgs},
        {"get_summary", pathArgs},
        {"list_tags", {QJsonObject{}}},
        {"traverse_package", pathArgs},
        {"read_file_content", pathArgs},
        {"search_library", queryArgs},
        {"ask_korvane", questionArgs},
    };
    QSet<QString> catalogued;
    for (const QJsonArray& tools : {ToolCatalogue::baseTools(), ToolCatalogue::libraryTools()})
        for (const QJsonValue& t : tools)
            catalogued.insert(t.toObject().value("name").toString());
    QSet<QString> tabled;
    for (const auto& [name, _] : table)
        tabled.insert(name);
    ASSERT_EQ(tabled, catalogued) << "a tool of the catalogue is missing from this table, or the table names one "
                                     "that is gone";

    // The shared file is swapped for a link to the diary and back all along.
    const QByteArray target = QFile::encodeName(f.shared + "/swap.txt");
    const QByteArray linkTemp = QFile::encodeName(f.shared + "/.swap-link");
    const QByteArray fileTemp = QFile::encodeName(f.shared + "/.swap-file");
    const QByteArray diary = QFile::encodeName(f.privateDir + "/diary.txt");
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop.load()) {
            ::unlink(linkTemp.constData());
            if (::symlink(diary.constData(), linkTemp.constData()) == 0)
                ::rename(linkTemp.constData(), target.constData());
            if (writeFile(QFile::decodeName(fileTemp), "swapped shared text"))
                ::rename(fileTemp.constData(), target.constData());
        }
    });

    LiveMcp mcp;
    QStringList answers;
    for (int round = 0; round < 5; ++round) {
        for (const auto& [name, argsList] : table) {
            for (const QJsonValue& args : argsList) {
                const ToolText t = toolText(mcp.callTool(name, args.toObject()));
                const QString leaked = leakIn(t.text);
                EXPECT_TRUE(leaked.isEmpty())
                    << name.toStdString() << " " << QJsonDocument(args.toObject()).toJson().toStdString() << " gave "
                    << leaked.toStdString() << ": " << t.text.left(400).toStdString();
                answers << t.text;
            }
        }
    }
    stop = true;
    flipper.join();

    // With whole-library access on, the library tools answer from every
    // file's summary by the user's choice, but never from a sensitive file's,
    // whatever name it has.
    ASSERT_TRUE(writeFile(f.home.korvaneData() + "/mcp.librarymeta", {}));
    for (const char* tool : {"search_library", "ask_korvane"}) {
        for (const QJsonValue& args : table.at(tool)) {
            const ToolText t = toolText(mcp.callTool(tool, args.toObject()));
            // ask_korvane says back the question it was asked.
            QString said = t.text;
            said.remove(args.toObject().value("question").toString());
            EXPECT_FALSE(said.contains("PRIVATEKEYMARKER")) << tool << ": " << t.text.left(400).toStdString();
            answers << t.text;
        }
    }

    // What was shared with its content does come through, so the table shows
    // what is held back rather than an index nothing can read.
    const QString all = answers.join('\n');
    EXPECT_TRUE(all.contains("quarterly garden report"));
    EXPECT_TRUE(all.contains("garden report summary"));
    EXPECT_TRUE(all.contains("plan.txt")); // a names-only share gives its name
}

// The names-only share, the hard link and the symlink one tool at a time:
// names, sizes and dates of what may be listed, nothing derived.
TEST(McpLeakTable, NamesOnlySharesAndSecondNamesGiveNothingDerived)
{
    LeakFixture f;
    LiveMcp mcp;
    const auto call = [&](const QString& tool, const QJsonObject& args) {
        return toolText(mcp.callTool(tool, args));
    };

    const QJsonArray tags = QJsonDocument::fromJson(call("list_tags", {}).text.toUtf8()).array();
    EXPECT_EQ(tags, (QJsonArray{"Topic", "garden report", "swapped shared"}));

    // The names-only plan: its name, size and date, no summary.
    const QJsonObject plan =
        QJsonDocument::fromJson(call("get_metadata", {{"path", f.namesOnly + "/plan.txt"}}).text.toUtf8()).object();
    EXPECT_EQ(plan.value("name").toString(), "plan.txt");
    EXPECT_EQ(plan.value("size_bytes").toInteger(), 31);
    EXPECT_FALSE(plan.contains("summary"));
    EXPECT_FALSE(plan.contains("extraction_method"));
    const ToolText planSummary = call("get_summary", {{"path", f.namesOnly + "/plan.txt"}});
    EXPECT_TRUE(planSummary.isError);
    EXPECT_EQ(planSummary.text, "Denied: content reads are off for this file (metadata only).");

    // The hard link to the diary: refused, and listed by its name only.
    for (const char* tool : {"get_metadata", "get_summary", "read_file_content"})
        EXPECT_EQ(call(tool, {{"path", f.shared + "/hard.txt"}}).text,
                  "Denied: this file has other names (hard links), so it is not served from a shared folder.")
            << tool;
    // The symlink out of the share: never followed.
    for (const char* tool : {"get_summary", "read_file_content"})
        EXPECT_EQ(call(tool, {{"path", f.shared + "/link.txt"}}).isError, true) << tool;

    const QJsonArray listed =
        QJsonDocument::fromJson(call("list_files", {}).text.toUtf8()).object().value("results").toArray();
    std::map<QString, QJsonObject> byName;
    for (const QJsonValue& v : listed)
        byName[v.toObject().value("name").toString()] = v.toObject();
    for (const char* second : {"hard.txt", "link.txt", "key.txt"}) {
        ASSERT_TRUE(byName.count(second)) << second;
        EXPECT_FALSE(byName[second].contains("size_bytes")) << second;
        EXPECT_FALSE(byName[second].contains("modified")) << second;
    }
    EXPECT_EQ(byName["report.txt"].value("size_bytes").toInteger(), 23);
    EXPECT_EQ(byName["plan.txt"].value("size_bytes").toInteger(), 31);
}
