// Nothing of a file outside the chosen sources reaches the in-app engines'
// tools: every tool they are offered, asked about every kind of file of one
// fixture home (a chosen source, a folder outside it, a sensitive folder, a
// hard link and a symlink out of the source, and a file of the source
// swapped for a link while the tools run), on a real index, with the reader
// the app gives them. The files outside hold marker words in their text,
// summaries and tags; no answer may hold them.
#include "Model/Engines/InsightTools.h"
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Engines/IndexedFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

const QStringList kOutsideWords = {"UNSHAREDMARKER", "PRIVATEKEYMARKER"};

class EngineLeakTable : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    std::unique_ptr<InsightTools> tools;

    QString docs() const { return home.home() + "/Documents"; }
    QString outside() const { return home.home() + "/Private"; }
    QString key() const { return home.home() + "/.ssh/id_ed25519"; }

    void SetUp() override
    {
        SqlQueryTool::setSearchFoldersForTests(QStringList{QStringLiteral(KORVANE_BIN_DIR)});
        InsightTools::Services s;
        s.roots = [this] { return QStringList{docs()}; };
        s.embed = [](const QString& t) -> std::optional<Retrieval::Vector> {
            if (t.isEmpty())
                return std::nullopt;
            return Retrieval::Vector{1.0f, float(t.size() % 7)};
        };
        // As the app gives it: the text of the file the gate opened.
        s.extractText = [](const QString& path, const QString& ext) {
            return ToolAccess::readGranted(path, ext, [](const QString& opened, const QString& e) {
                const auto x = Content::extractText(opened, e);
                return x ? std::optional<QString>(x->text) : std::nullopt;
            });
        };
        tools = std::make_unique<InsightTools>(store, std::move(s));

        ASSERT_TRUE(writeFile(outside() + "/diary.csv", "note\nUNSHAREDMARKER dear diary\n"));
        ASSERT_TRUE(writeFile(key(), "-----BEGIN OPENSSH PRIVATE KEY----- PRIVATEKEYMARKER\n"));
        ASSERT_TRUE(writeFile(docs() + "/report.csv", "note\nquarterly garden report\n"));
        ASSERT_TRUE(writeFile(docs() + "/swap.csv", "note\nswapped shared text\n"));
        ASSERT_EQ(::link(QFile::encodeName(outside() + "/diary.csv").constData(),
                         QFile::encodeName(docs() + "/hard.csv").constData()),
                  0);
        ASSERT_EQ(::link(QFile::encodeName(key()).constData(), QFile::encodeName(docs() + "/key.csv").constData()), 0);
        ASSERT_TRUE(QFile::link(outside() + "/diary.csv", docs() + "/link.csv"));
        for (const QString& p : allFiles())
            indexFile(store, p);
        // What enrichment kept of each name: the outside words where the
        // file's bytes are those of a file outside.
        for (const QString& p : allFiles()) {
            const bool outsideBytes = !p.endsWith("report.csv") && !p.endsWith("swap.csv");
            const QString words = p.endsWith("key.csv") || p == key() ? "PRIVATEKEYMARKER" : "UNSHAREDMARKER";
            store.saveAnalysis(p, outsideBytes ? words + " summary" : "garden summary",
                               {outsideBytes ? words : QStringLiteral("Garden")}, "text");
        }
        std::vector<ScannedFile> scope;
        for (const QString& p : allFiles())
            if (const auto row = store.fileRow(p))
                scope.push_back(*row);
        tools->setScope(scope);
    }
    void TearDown() override { SqlQueryTool::setSearchFoldersForTests(std::nullopt); }

    QStringList allFiles() const
    {
        return {docs() + "/report.csv", docs() + "/swap.csv", docs() + "/hard.csv", docs() + "/key.csv",
                docs() + "/link.csv",   outside() + "/diary.csv", key()};
    }
};

} // namespace

TEST_F(EngineLeakTable, NoToolAnswersWithWhatLiesOutsideTheChosenSources)
{
    QJsonArray pathArgs;
    for (const QString& p : allFiles()) {
        pathArgs.append(QJsonObject{{"path", p}, {"sql", "select * from t"}});
        pathArgs.append(QJsonObject{{"question", "what does it say?"}, {"paths", QJsonArray{p}}});
    }
    QJsonArray folderArgs;
    for (const QString& f : {docs(), outside(), home.home() + "/.ssh", home.home()})
        folderArgs.append(QJsonObject{{"path", f}, {"folder", f}, {"limit", 50}});
    QJsonArray queryArgs;
    for (const QString& q : QStringList{"diary", "garden", "csv", "key", "note"})
        queryArgs.append(QJsonObject{{"query", q}, {"keywords", q}, {"question", q}, {"limit", 50}});

    // Every tool the engines are offered, with the arguments it is asked with.
    const std::map<QString, QJsonArray> table = {
        {"list_scope", {QJsonObject{}}},
        {"search_index", queryArgs},
        {"search_files", queryArgs},
        {"folder_inventory", folderArgs},
        {"list_folder_children", folderArgs},
        {"folder_breakdown", folderArgs},
        {"scoped_files", folderArgs},
        {"type_breakdown", folderArgs},
        {"retrieve_passages", pathArgs},
        {"get_summary", pathArgs},
        {"read_chunk", pathArgs},
        {"analyze_folder", folderArgs},
        {"sql_query", pathArgs},
    };
    QSet<QString> offered;
    for (const InsightTools::Spec& spec : InsightTools::specs())
        offered.insert(spec.name);
    QSet<QString> tabled;
    for (const auto& [name, _] : table)
        tabled.insert(name);
    ASSERT_EQ(tabled, offered) << "a tool the engines are offered is missing from this table, or the table names "
                                  "one that is gone";

    const QByteArray target = QFile::encodeName(docs() + "/swap.csv");
    const QByteArray linkTemp = QFile::encodeName(docs() + "/.swap-link");
    const QByteArray fileTemp = QFile::encodeName(docs() + "/.swap-file");
    const QByteArray diary = QFile::encodeName(outside() + "/diary.csv");
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop.load()) {
            ::unlink(linkTemp.constData());
            if (::symlink(diary.constData(), linkTemp.constData()) == 0)
                ::rename(linkTemp.constData(), target.constData());
            ::usleep(1000);
            if (writeFile(QFile::decodeName(fileTemp), "note\nswapped shared text\n"))
                ::rename(fileTemp.constData(), target.constData());
            ::usleep(1000);
        }
    });
    QStringList answers;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [name, argsList] : table) {
            for (const QJsonValue& args : argsList) {
                const ToolAnswer a = tools->run(name, args.toObject());
                for (const QString& word : kOutsideWords)
                    EXPECT_FALSE(a.result.contains(word) || a.activity.contains(word))
                        << name.toStdString() << " " << QJsonDocument(args.toObject()).toJson().toStdString()
                        << " gave " << word.toStdString() << ": " << a.result.left(300).toStdString();
                answers << a.result;
            }
        }
    }
    stop = true;
    flipper.join();

    // What the source holds does come through.
    const QString all = answers.join('\n');
    EXPECT_TRUE(all.contains("quarterly garden report"));
    EXPECT_TRUE(all.contains("garden summary"));
}
