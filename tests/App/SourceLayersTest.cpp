// The source folders' layering, read from the sources themselves: which
// folder includes which. The state object composes the features, so no
// feature folder may include it (or include a folder that includes it back);
// the platform layer and korvane-mcp include nothing of the model.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace {

// "Model/Store/SQLiteStore.h" -> "Model/Store"; a file at the top of a layer
// ("Model/Foo.h") belongs to the layer itself.
QString folderOf(const QString& path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() > 2 && (parts[0] == u"Model" || parts[0] == u"Platform"))
        return parts[0] + u'/' + parts[1];
    return parts[0];
}

struct IncludeGraph {
    // folder -> folder it includes -> one include that does it ("file -> header")
    QMap<QString, QMap<QString, QString>> edges;
};

IncludeGraph readIncludes(const QString& sourceDir)
{
    IncludeGraph graph;
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    for (const QString& top : {QStringLiteral("Model"), QStringLiteral("Platform"), QStringLiteral("mcp-server")}) {
        QDirIterator it(sourceDir + u'/' + top, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = file.mid(sourceDir.size() + 1);
            const QString from = folderOf(relative);
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine());
                const QRegularExpressionMatch m = include.match(line);
                if (!m.hasMatch())
                    continue;
                const QString header = m.captured(1);
                if (!QFile::exists(sourceDir + u'/' + header))
                    continue; // a header found beside the file or a library's
                const QString to = folderOf(header);
                if (to != from && !graph.edges[from].contains(to))
                    graph.edges[from][to] = relative + QStringLiteral(" -> ") + header;
            }
        }
    }
    return graph;
}

// One cycle of folders, as "A -> B -> A" with the include behind each arrow,
// or empty when there is none.
QStringList findCycle(const IncludeGraph& graph)
{
    QMap<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    QStringList cycle;
    std::function<bool(const QString&)> visit = [&](const QString& folder) {
        state[folder] = 1;
        path.append(folder);
        for (auto it = graph.edges.value(folder).cbegin(); it != graph.edges.value(folder).cend(); ++it) {
            const QString& next = it.key();
            if (state.value(next) == 1) {
                for (qsizetype i = path.indexOf(next); i < path.size(); ++i) {
                    const QString& a = path[i];
                    const QString& b = i + 1 < path.size() ? path[i + 1] : next;
                    cycle.append(a + QStringLiteral(" -> ") + b + QStringLiteral(" (") +
                                 graph.edges.value(a).value(b) + u')');
                }
                return true;
            }
            if (state.value(next) == 0 && visit(next))
                return true;
        }
        path.removeLast();
        state[folder] = 2;
        return false;
    };
    for (auto it = graph.edges.cbegin(); it != graph.edges.cend(); ++it)
        if (state.value(it.key()) == 0 && visit(it.key()))
            break;
    return cycle;
}

class SourceLayers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { graph = new IncludeGraph(readIncludes(QStringLiteral(KORVANE_SOURCE_DIR))); }
    static void TearDownTestSuite()
    {
        delete graph;
        graph = nullptr;
    }
    static IncludeGraph* graph;
};
IncludeGraph* SourceLayers::graph = nullptr;

TEST_F(SourceLayers, TheFoldersIncludeEachOtherWithoutACycle)
{
    ASSERT_TRUE(graph->edges.contains(QStringLiteral("Model/AppState"))) << "the sources were not found";
    const QStringList cycle = findCycle(*graph);
    EXPECT_TRUE(cycle.isEmpty()) << cycle.join(u'\n').toStdString();
}

TEST_F(SourceLayers, NoFolderIncludesALayerAboveIt)
{
    struct Rule {
        const char* from; // a folder, or a layer ("Platform" covers Platform/*)
        const char* to;   // likewise
        const char* why;
    };
    const Rule rules[] = {
        {"Platform", "Model", "the platform layer serves the model, never the reverse"},
        {"mcp-server", "Model", "korvane-mcp links nothing of the app"},
        {"Model/Store", "Model/AssistantTools", "the store holds plain value types of its own"},
        {"Model", "Model/AppState", "feature objects get what they need handed in; only the shell holds the state"},
    };
    const auto covers = [](const QString& pattern, const QString& folder) {
        return folder == pattern || folder.startsWith(pattern + u'/');
    };
    for (const Rule& rule : rules) {
        for (auto from = graph->edges.cbegin(); from != graph->edges.cend(); ++from) {
            if (!covers(QString::fromLatin1(rule.from), from.key()))
                continue;
            if (from.key() == u"Model/AppState" || from.key() == u"Model/Shell")
                if (QString::fromLatin1(rule.to) == u"Model/AppState")
                    continue;
            for (auto to = from->cbegin(); to != from->cend(); ++to)
                EXPECT_FALSE(covers(QString::fromLatin1(rule.to), to.key()))
                    << rule.why << ": " << to.value().toStdString();
        }
    }
}

} // namespace
