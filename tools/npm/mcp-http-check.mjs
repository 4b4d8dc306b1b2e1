// Drives Korvane's loopback HTTP bridge with the official MCP TypeScript SDK
// client over streamable HTTP, the way a web assistant's connector does, and
// prints what it saw as one JSON object. Used by the end-to-end test in
// tests/Access/BridgeSdkTest.cpp.
//
//   node mcp-http-check.mjs <bridge URL> <token> '<plan JSON>'
//   plan: {"calls": [{"name": "...", "arguments": {...}}, ...]}
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { runCalls } from "./mcp-plan.mjs";

const [url, token, planText] = process.argv.slice(2);
const plan = JSON.parse(planText ?? "{}");
setTimeout(() => {
  process.stderr.write("mcp-http-check: timed out\n");
  process.exit(3);
}, 60000).unref();

const transport = new StreamableHTTPClientTransport(new URL(url), {
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
// The bridge offers no event stream (GET is not found); the client reports
// that and carries on with plain JSON responses.
const transportErrors = [];
transport.onerror = (e) => transportErrors.push(String(e?.message ?? e));

const client = new Client({ name: "korvane-http-e2e", version: "1.0.0" });
await client.connect(transport);
const result = {
  server: client.getServerVersion(),
  tools: (await client.listTools()).tools,
  calls: await runCalls(client, plan),
};
await client.close();
result.transportErrors = transportErrors;
process.stdout.write(JSON.stringify(result));
