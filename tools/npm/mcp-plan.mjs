// What both SDK checks do once connected: each call of the plan in order,
// kept as its name, whether it was an error and the first text it returned.
export async function runCalls(client, plan) {
  const calls = [];
  for (const call of plan.calls ?? []) {
    const r = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
    calls.push({ name: call.name, isError: r.isError === true, text: r.content?.[0]?.text ?? null });
  }
  return calls;
}
