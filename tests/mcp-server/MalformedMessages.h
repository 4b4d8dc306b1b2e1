// Messages that are no valid MCP request, and what each must be answered:
// shared by the stdio tests and the bridge's, so both transports are held to
// the same table.
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

struct MalformedMessage {
    const char* what;
    QByteArray line;
    int code;             // the JSON-RPC error code of the reply
    QByteArray id;        // the reply's id as written ("null" when none could be read)
    bool bridgeItself;    // the bridge answers it (HTTP 400) without korvane-mcp
};

inline const std::vector<MalformedMessage>& malformedMessages()
{
    static const std::vector<MalformedMessage> cases = {
        {"not JSON", "not json", -32700, "null", true},
        {"JSON cut short", R"({"jsonrpc":"2.0","id":1,"method":)", -32700, "null", true},
        {"a bare number", "42", -32600, "null", true},
        {"a bare string", R"("ping")", -32600, "null", true},
        {"an empty batch", "[]", -32600, "null", true},
        {"an empty object", "{}", -32600, "null", true},
        {"no method", R"({"jsonrpc":"2.0","id":4})", -32600, "4", true},
        {"a method that is no string", R"({"jsonrpc":"2.0","id":5,"method":5})", -32600, "5", true},
        {"a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", -32600, "null", true},
        {"an object id", R"({"jsonrpc":"2.0","id":{"k":[1]},"method":"ping"})", -32600, "null", true},
        {"a boolean id", R"({"jsonrpc":"2.0","id":true,"method":"ping"})", -32600, "null", true},
        {"a notification whose method is no string", R"({"jsonrpc":"2.0","method":7})", -32600, "null", true},
        {"another JSON-RPC version", R"({"jsonrpc":"1.0","id":6,"method":"ping"})", -32600, "6", false},
        {"params that are no object", R"({"jsonrpc":"2.0","id":7,"method":"ping","params":3})", -32600, "7", false},
        {"params as an array", R"({"jsonrpc":"2.0","id":8,"method":"tools/list","params":[1]})", -32602, "8", false},
        {"an unknown method", R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})", -32601, "9", false},
        {"tools/call without a name", R"({"jsonrpc":"2.0","id":10,"method":"tools/call"})", -32602, "10", false},
        {"an unknown tool", R"({"jsonrpc":"2.0","id":"t","method":"tools/call","params":{"name":"nope"}})", -32602,
         R"("t")", false},
        {"arguments that are no object",
         R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"list_files","arguments":"x"}})", -32602,
         "11", false},
        {"a cursor no list gave", R"({"jsonrpc":"2.0","id":12,"method":"tools/list","params":{"cursor":"abc"}})",
         -32602, "12", false},
        {"a revision nobody has",
         R"({"jsonrpc":"2.0","id":13,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"1999-01-01"}}})",
         -32022, "13", false},
        {"2026-07-28 without the client's capabilities",
         R"({"jsonrpc":"2.0","id":14,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
         -32602, "14", false},
    };
    return cases;
}
