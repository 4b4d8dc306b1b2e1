// Drives korvane-mcp with the official MCP TypeScript SDK client over stdio,
// the way desktop assistants do, and prints what it saw as one JSON object.
// Used by the end-to-end test in tests/mcp-server/McpClientTest.cpp.
//
//   node mcp-client-check.mjs <korvane-mcp path> '<plan JSON>'
//   plan: {"env": {...}, "calls": [{"name": "...", "arguments": {...}}, ...]}
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { runCalls } from "./mcp-plan.mjs";

const [command, planText] = process.argv.slice(2);
const plan = JSON.parse(planText ?? "{}");
setTimeout(() => {
  process.stderr.write("mcp-client-check: timed out\n");
  process.exit(3);
}, 60000).unref();

const transport = new StdioClientTransport({ command, args: [], env: plan.env ?? {}, stderr: "pipe" });
let serverStderr = "";
transport.stderr?.on("data", (d) => (serverStderr += d));

const client = new Client({ name: "korvane-e2e", version: "1.0.0" });
await client.connect(transport);
const result = {
  server: client.getServerVersion(),
  instructions: client.getInstructions(),
  tools: (await client.listTools()).tools,
  calls: await runCalls(client, plan),
};
await client.close();
result.serverStderr = serverStderr;
process.stdout.write(JSON.stringify(result));
