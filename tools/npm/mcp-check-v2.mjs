// Drives korvane-mcp with the official MCP TypeScript SDK v2 client
// (@modelcontextprotocol/client, pinned in package.json), over stdio or
// through Korvane's loopback bridge, in the legacy handshake (2025-11-25)
// or pinned to 2026-07-28 (server/discover, per-request _meta), and prints
// what it saw as one JSON object. Used by tests/mcp-server/McpClientTest.cpp
// and tests/Access/BridgeSdkTest.cpp.
//
//   node mcp-check-v2.mjs stdio <legacy|modern> <korvane-mcp path> '<plan JSON>'
//   node mcp-check-v2.mjs http <legacy|modern> <bridge URL> <token> '<plan JSON>'
//   plan: {"env": {...}, "calls": [{"name": "...", "arguments": {...}}, ...]}
import { Client, StreamableHTTPClientTransport } from "@modelcontextprotocol/client";
import { StdioClientTransport } from "@modelcontextprotocol/client/stdio";

const [kind, mode, target, ...rest] = process.argv.slice(2);
const token = kind === "http" ? rest[0] : undefined;
const plan = JSON.parse((kind === "http" ? rest[1] : rest[0]) ?? "{}");
setTimeout(() => {
  process.stderr.write("mcp-check-v2: timed out\n");
  process.exit(3);
}, 60000).unref();

let serverStderr = "";
let transport;
if (kind === "stdio") {
  transport = new StdioClientTransport({ command: target, args: [], env: plan.env ?? {}, stderr: "pipe" });
  transport.stderr?.on("data", (d) => (serverStderr += d));
} else {
  transport = new StreamableHTTPClientTransport(new URL(target), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
}
const transportErrors = [];
transport.onerror = (e) => transportErrors.push(String(e?.message ?? e));

const options = mode === "modern" ? { versionNegotiation: { mode: { pin: "2026-07-28" } } } : {};
const client = new Client({ name: "korvane-e2e-v2", version: "1.0.0" }, options);
await client.connect(transport);
const calls = [];
for (const call of plan.calls ?? []) {
  const r = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
  calls.push({
    name: call.name,
    isError: r.isError === true,
    text: r.content?.[0]?.text ?? null,
    structured: r.structuredContent ?? null,
  });
}
const result = {
  protocolVersion: client.getNegotiatedProtocolVersion?.() ?? null,
  era: client.getProtocolEra?.() ?? null,
  server: client.getServerVersion(),
  instructions: client.getInstructions(),
  tools: (await client.listTools()).tools,
  calls,
};
await client.close();
result.serverStderr = serverStderr;
result.transportErrors = transportErrors;
process.stdout.write(JSON.stringify(result));
