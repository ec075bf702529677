// Runs the real kovani-server for contract tests: a signed-in account on a
// free loopback port with a temporary database. Plain JavaScript so that the
// interface's own type program stays free of Node's types. Tests only.
import { spawn, spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const serverBinary = fileURLToPath(new URL("../../build/bin/kovani-server", import.meta.url));

export const serverBuilt = existsSync(serverBinary);

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function addUser(dbPath, email, password, plan) {
  const run = spawnSync(serverBinary, ["user", "add", "--db", dbPath, "--email", email, "--plan", plan], {
    input: `${password}\n`,
    encoding: "utf8",
    timeout: 30000,
  });
  if (run.status !== 0) throw new Error(`kovani-server user add exited ${run.status}: ${run.stderr}`);
}

function serve(dbPath, port) {
  const child = spawn(serverBinary, ["serve", "--port", String(port), "--db", dbPath], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8").on("data", (chunk) => (stderr += chunk));
  return new Promise((resolve, reject) => {
    let stdout = "";
    const fail = (why) => {
      clearTimeout(timer);
      child.kill("SIGKILL");
      reject(new Error(`kovani-server ${why}:\n${stderr.slice(-2000)}`));
    };
    const timer = setTimeout(() => fail("did not start within 15 s"), 15000);
    child.stdout.setEncoding("utf8").on("data", (chunk) => {
      stdout += chunk;
      if (stdout.includes(`listening on 127.0.0.1:${port}`)) {
        clearTimeout(timer);
        resolve(child);
      }
    });
    child.once("exit", (code) => fail(`exited (${code}) before listening`));
  });
}

async function signIn(origin, email, password) {
  const response = await fetch(`${origin}/api/auth/sign-in/email/`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json", "x-kovani-client": "native" },
    body: JSON.stringify({ email, password }),
  });
  const token = response.headers.get("set-auth-token");
  if (response.status !== 200 || token === null) throw new Error(`sign-in answered ${response.status}`);
  return token;
}

/** Starts the service with one account of the given plan, signed in. */
export async function startSignedInService(plan = "free") {
  const dataDir = mkdtempSync(join(tmpdir(), "kovani-contract-"));
  const dbPath = join(dataDir, "kovani.sqlite3");
  const email = "writer@example.com";
  const password = `pw-${randomUUID()}`;
  let child = null;
  const stop = () => {
    child?.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    addUser(dbPath, email, password, plan);
    const port = await freePort();
    child = await serve(dbPath, port);
    const origin = `http://127.0.0.1:${port}`;
    return { origin, token: await signIn(origin, email, password), stop };
  } catch (error) {
    stop();
    throw error;
  }
}
