// The loopback HTTP bridge beside korvane-mcp over standard input and output:
// the round trip of tools/list and of search_files, once straight through the
// pipes of a korvane-mcp child and once as an HTTP request to the bridge
// (which passes it to its own korvane-mcp child), interleaved in one run over
// one index. Target: the bridge adds at most 2 ms.
//
//   bench_mcp_bridge [files [rounds]]   (default 20000 files, 200 rounds)
#include "bench/MachineLine.h"
#include "bench/McpChild.h"
#include "bench/Percentile.h"
#include "Model/Access/MCPHTTPServer.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"invoice", "budget", "garden", "holiday", "contract", "meeting", "report", "tax",
                              "recipe",  "travel", "photo",  "lease",   "salary",   "project", "design", "letter"};
constexpr int kWordCount = int(sizeof kWords / sizeof *kWords);

// Needs the tables to be there already: the open flags don't create a database. Each file gets a
// row in file and one in mcp_exposure under the same path. Names join two words and the number: i
// = 1234 takes word 1234 % 16 = 2 and word 77 % 16 = 13, giving garden-project-1234.txt in
// folder1.
void fillIndex(const QString& dbPath, int count)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction for all rows; without it each insert would commit on its own, which is far
    // slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* share = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO file(path,name,ext,grp,size,modified) VALUES(?,?,'txt','documents',?,?)", -1,
                       &file, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO mcp_exposure(path,allow_content,created_at) VALUES(?,1,0)", -1, &share, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(kWords[i % kWordCount]) + "-" + kWords[(i / kWordCount) % kWordCount] + "-"
            + std::to_string(i) + ".txt";
        const std::string path = "/home/bench/folder" + std::to_string(i / 1000) + "/" + name;
        sqlite3_bind_text(file, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(file, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(file, 3, 1000 + i);
        sqlite3_bind_int64(file, 4, 1600000000 + i * 60);
        sqlite3_step(file);
        sqlite3_reset(file);
        sqlite3_bind_text(share, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(share);
        sqlite3_reset(share);
    }
    sqlite3_finalize(file);
    sqlite3_finalize(share);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// One HTTP request over a new connection, as connectors send them; the body
// of the response.
std::string httpPost(quint16 port, const std::string& token, const std::string& body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        std::abort();
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Authorization: Bearer " + token + "\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
    if (::write(fd, request.data(), request.size()) != ssize_t(request.size()))
        std::abort();
    std::string response;
    char buf[65536];
    // Reads until the server closes the connection, so the time of a call includes that close. The
    // response's own Content-Length isn't looked at.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        response.append(buf, size_t(n));
    ::close(fd);
    // The body starts after the first blank line. A response without one gives an empty string,
    // which the check for "result" in main then rejects.
    const size_t blank = response.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : response.substr(blank + 4);
}

// Takes the place of a real secret store: reads find nothing, while write and remove return true
// and keep nothing.
class NoKeyring : public SecretStore {
public:
    std::optional<QString> read(const QString&, const QString&) override { return std::nullopt; }
    Result write(const QString&, const QString&, const QString&) override { return {true, {}}; }
    Result remove(const QString&, const QString&) override { return {true, {}}; }
};

std::string toolsList(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/list"})"; }

// query goes into the JSON unescaped, so it must hold no quotes or backslashes; main passes only
// lower-case letters.
std::string searchFiles(int id, const std::string& query)
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id)
        + R"(,"method":"tools/call","params":{"name":"search_files","arguments":{"query":")" + query + R"("}}})";
}

void report(const char* what, const std::vector<double>& direct, const std::vector<double>& bridged)
{
    // The added figures subtract one percentile from the other; they aren't percentiles of the
    // per-round differences. A direct p95 of 3 ms and a bridged p95 of 4 ms print 1 ms.
    std::printf("%-11s stdio p50 %.2f ms, p95 %.2f ms | bridge p50 %.2f ms, p95 %.2f ms | added p50 %.2f ms, p95 %.2f ms "
                "(target <= 2 ms)\n",
                what, percentile(direct, 0.5), percentile(direct, 0.95), percentile(bridged, 0.5),
                percentile(bridged, 0.95), percentile(bridged, 0.5) - percentile(direct, 0.5),
                percentile(bridged, 0.95) - percentile(direct, 0.95));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    // Resolves the link to the folder of this program; korvane-mcp must lie in the same one.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/korvane-mcp");
    QTemporaryDir home;
    // Set before either child is started, and to the same data folder that SQLiteStore gets below,
    // so that an inherited environment leads to the index filled here.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    printMachine();
    QString dbPath;
    {
        SQLiteStore store(home.path() + "/.local/share"); // the app's schema, as the app makes it
        dbPath = store.dbPath();
    }
    fillIndex(dbPath, files);
    std::printf("index: %d files, each nominated; %d rounds of each call, interleaved\n", files, rounds);

    Child direct(exe.toStdString());
    direct.request(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");

    MCPHTTPServer::Options options;
    options.secrets = std::make_shared<NoKeyring>();
    MCPHTTPServer bridge(options);
    bridge.start(exe, 0);
    QDeadlineTimer ready(10000);
    // Keeps Qt events flowing while the bridge starts, and gives up after 10 seconds. The port is
    // read only after this, as start was passed 0 and not a fixed number.
    while (!bridge.running() && !ready.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    if (!bridge.running()) {
        std::fprintf(stderr, "the bridge did not start\n");
        return 1;
    }
    const quint16 port = bridge.port();
    const std::string token = bridge.token().toStdString();
    // Matches the initialize sent to the direct child, outside the timing. httpPost blocks this
    // thread with no Qt events handled, so the bridge has to answer without it.
    httpPost(port, token, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");

    std::vector<double> listDirect, listBridge, searchDirect, searchBridge;
    const int warmUp = 5;
    for (int i = 0; i < rounds + warmUp; ++i) {
        const bool keep = i >= warmUp;
        // 7 and 16 share no factor, so 16 rounds in a row use each word once. At most five letters
        // are sent: i = 2 picks word 14, design, and searches desig; i = 1 picks tax, which stays
        // whole.
        const std::string query = std::string(kWords[(i * 7) % kWordCount]).substr(0, 5);
        // Ends the program on a reply without a result, so failed calls never enter the figures.
        // The clock is read after that check, so the scan of the reply counts for both ways alike.
        auto time = [&](auto call, std::vector<double>& into) {
            const auto t0 = Clock::now();
            const std::string reply = call();
            if (reply.find("\"result\"") == std::string::npos) {
                std::fprintf(stderr, "no result: %s\n", reply.c_str());
                std::exit(1);
            }
            if (keep)
                into.push_back(ms(Clock::now() - t0));
        };
        // Within a round both ways get the same id and query, back to back, so a change in machine
        // load touches both.
        time([&] { return direct.request(toolsList(i + 1)); }, listDirect);
        time([&] { return httpPost(port, token, toolsList(i + 1)); }, listBridge);
        time([&] { return direct.request(searchFiles(i + 1, query)); }, searchDirect);
        time([&] { return httpPost(port, token, searchFiles(i + 1, query)); }, searchBridge);
    }
    report("tools/list", listDirect, listBridge);
    report("search_files", searchDirect, searchBridge);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    bridge.stop();
    return 0;
}
