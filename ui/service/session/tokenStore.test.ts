import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppEnv } from "../../platform/buildSettings";
import { setHostBridgeForTests } from "../../platform/host";
import { FakeHostBridge } from "../../platform/host/fakeHostBridge";
import {
  clearSession,
  readSession,
  TokenStoreError,
  tokenStoreCodeOf,
  tokenStoreCodes,
  tokenStoreSentence,
  writeSession,
  type TokenStoreCode,
} from "./tokenStore";

// The build the tests pretend to be; changed per test to see that the origin
// is taken from the settings on every call.
const build = vi.hoisted(() => ({ appEnv: "production" as AppEnv, apiBaseUrl: "https://desk.example.com" }));

vi.mock("../../platform/buildSettings", async (importOriginal) => {
  const original = await importOriginal<typeof import("../../platform/buildSettings")>();
  return { ...original, buildSettings: () => original.computeBuildSettings(build.appEnv, build.apiBaseUrl) };
});

const serviceOrigin = "https://desk.example.com";

let bridge: FakeHostBridge;

beforeEach(() => {
  build.appEnv = "production";
  build.apiBaseUrl = serviceOrigin;
  bridge = new FakeHostBridge();
  setHostBridgeForTests(bridge);
});

afterEach(() => {
  setHostBridgeForTests(null);
});

/** A vault that keeps one secret, as the host does for its own origin. */
function storingVault(initial: string | null = null): { secret: string | null } {
  const vault = { secret: initial };
  bridge
    .handle("token_get", () => vault.secret)
    .handle("token_set", (args) => {
      vault.secret = args.token as string;
      return null;
    })
    .handle("token_clear", () => {
      vault.secret = null;
      return null;
    });
  return vault;
}

async function rejectionOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (reason) {
    return reason;
  }
  throw new Error("expected a rejection");
}

async function expectTokenStoreError(promise: Promise<unknown>, code: TokenStoreCode): Promise<void> {
  const reason = await rejectionOf(promise);
  expect(reason).toBeInstanceOf(TokenStoreError);
  expect(reason).toMatchObject({ name: "TokenStoreError", message: code, code });
}

describe("codes and sentences", () => {
  const table: Array<[TokenStoreCode, string]> = [
    ["keychain_unsupported", "This platform has no supported credential store."],
    ["keychain_unavailable", "The system keychain is not available right now."],
    ["keychain_denied", "Kovani could not use the system keychain — access was refused."],
    ["keychain_failed", "Kovani could not reach the system keychain."],
    ["empty_token", "The server did not return a session token."],
    ["empty_account", "Kovani signed you in but did not say which account it was. Try again."],
    ["invalid_origin", "This copy of Kovani cannot keep a session for the server it is set up for."],
    ["ipc_unavailable", "Kovani could not reach the system keychain."],
  ];

  it("has exactly the closed list of codes", () => {
    expect([...tokenStoreCodes]).toEqual(table.map(([code]) => code));
  });

  it.each(table)("%s reads %j", (code, sentence) => {
    expect(tokenStoreSentence(code)).toBe(sentence);
  });

  it("makes an error named TokenStoreError whose message is the code", () => {
    const error = new TokenStoreError("keychain_denied");
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("TokenStoreError");
    expect(error.message).toBe("keychain_denied");
    expect(error.code).toBe("keychain_denied");
  });
});

describe("converting a rejection", () => {
  const cases: Array<[string, unknown, TokenStoreCode]> = [
    ["a code string", "keychain_denied", "keychain_denied"],
    ["the reserved code", "keychain_unsupported", "keychain_unsupported"],
    ["an Error carrying a code", new Error("keychain_failed"), "keychain_failed"],
    ["another text", "the keychain caught fire", "ipc_unavailable"],
    ["a code in other case", "KEYCHAIN_DENIED", "ipc_unavailable"],
    ["a code with spaces around it", " keychain_denied ", "ipc_unavailable"],
    ["the bridge's own code", "host_unavailable", "ipc_unavailable"],
    ["an Error with another message", new Error("socket closed"), "ipc_unavailable"],
    ["an object that only looks like an Error", { message: "keychain_denied" }, "ipc_unavailable"],
    ["undefined", undefined, "ipc_unavailable"],
    ["a number", 42, "ipc_unavailable"],
  ];

  it.each(cases)("gives %s its code", (_kind, reason, code) => {
    expect(tokenStoreCodeOf(reason)).toBe(code);
  });
});

describe("readSession", () => {
  const noSession: Array<[string, string | null]> = [
    ["no credential", null],
    ["version 2", '{"v":2,"token":"tok-1","userId":"user-1"}'],
    ["version as text", '{"v":"1","token":"tok-1","userId":"user-1"}'],
    ["no version", '{"token":"tok-1","userId":"user-1"}'],
    ["a token of three spaces", '{"v":1,"token":"   ","userId":"user-1"}'],
    ["an empty token", '{"v":1,"token":"","userId":"user-1"}'],
    ["a numeric token", '{"v":1,"token":7,"userId":"user-1"}'],
    ["a missing user id", '{"v":1,"token":"tok-1"}'],
    ["a blank user id", '{"v":1,"token":"tok-1","userId":"\\t "}'],
    ["a user id that is not text", '{"v":1,"token":"tok-1","userId":null}'],
    ["text that is not JSON", "tok-1"],
    ["a cut-off record", '{"v":1,"token":"tok-1","userId":"us'],
    ["an empty secret", ""],
    ["an array", '[1,"tok-1","user-1"]'],
    ["JSON null", "null"],
    ["a JSON string", '"tok-1"'],
  ];

  it.each(noSession)("reads %s as no session", async (_kind, secret) => {
    storingVault(secret);
    await expect(readSession()).resolves.toBeNull();
    expect(bridge.calls).toEqual([{ command: "token_get", args: { origin: serviceOrigin } }]);
  });

  const failures: Array<[string, () => void]> = [
    ["a refused keychain", () => bridge.handle("token_get", () => Promise.reject("keychain_denied"))],
    ["an Error from the bridge", () => bridge.handle("token_get", () => Promise.reject(new Error("socket closed")))],
    ["an answer of the wrong shape", () => bridge.handle("token_get", () => 42)],
    ["no bridge", () => setHostBridgeForTests(null)],
  ];

  it.each(failures)("reads as no session after %s", async (_kind, arrange) => {
    arrange();
    await expect(readSession()).resolves.toBeNull();
  });

  const valid: Array<[string, string, { token: string; userId: string }]> = [
    ["the written key order", '{"v":1,"token":"tok-1","userId":"user-1"}', { token: "tok-1", userId: "user-1" }],
    ["another key order", '{"userId":"user-2","token":"tok-2","v":1}', { token: "tok-2", userId: "user-2" }],
    ["extra members", '{"v":1,"token":"tok-3","userId":"user-3","note":"x"}', { token: "tok-3", userId: "user-3" }],
    ["padding kept as stored", '{"v":1,"token":" tok-4 ","userId":"user-4"}', { token: " tok-4 ", userId: "user-4" }],
  ];

  it.each(valid)("gives the session of a valid record with %s", async (_kind, secret, session) => {
    storingVault(secret);
    await expect(readSession()).resolves.toEqual(session);
  });
});

describe("writeSession", () => {
  const records: Array<[string, { token: string; userId: string }, string]> = [
    ["plain values", { token: "tok-123", userId: "user-7" }, '{"v":1,"token":"tok-123","userId":"user-7"}'],
    [
      "values that need escaping",
      { token: 'a"b\\c', userId: "Ljubica Čolić" },
      '{"v":1,"token":"a\\"b\\\\c","userId":"Ljubica Čolić"}',
    ],
  ];

  it.each(records)("stores %s as a record that reads back", async (_kind, session, text) => {
    const vault = storingVault();
    await writeSession(session);
    expect(bridge.callsOf("token_set")).toEqual([{ command: "token_set", args: { origin: serviceOrigin, token: text } }]);
    expect(vault.secret).toBe(text);
    await expect(readSession()).resolves.toEqual(session);
  });

  it("writes the keys in order whatever order the caller used", async () => {
    const vault = storingVault();
    await writeSession({ userId: "user-7", token: "tok-123" });
    expect(vault.secret).toBe('{"v":1,"token":"tok-123","userId":"user-7"}');
  });

  it("sends only the token and user id it was given", async () => {
    const vault = storingVault();
    const session = { token: "tok-123", userId: "user-7", password: "hunter2" };
    await writeSession(session);
    expect(vault.secret).toBe('{"v":1,"token":"tok-123","userId":"user-7"}');
  });

  const blanks: Array<[string, unknown, unknown, TokenStoreCode]> = [
    ["an empty user id", "tok-1", "", "empty_account"],
    ["a user id of white space", "tok-1", " \t\n", "empty_account"],
    ["a missing user id", "tok-1", undefined, "empty_account"],
    ["a numeric user id", "tok-1", 7, "empty_account"],
    ["an empty token", "", "user-1", "empty_token"],
    ["a token of three spaces", "   ", "user-1", "empty_token"],
    ["a missing token", undefined, "user-1", "empty_token"],
    ["a blank token and a blank user id", " ", "", "empty_token"],
  ];

  it.each(blanks)("refuses %s without calling the host", async (_kind, token, userId, code) => {
    storingVault();
    const session = { token, userId } as { token: string; userId: string };
    await expectTokenStoreError(writeSession(session), code);
    expect(bridge.calls).toEqual([]);
  });
});

describe("clearSession", () => {
  it("deletes the stored session", async () => {
    const vault = storingVault('{"v":1,"token":"tok-1","userId":"user-1"}');
    await expect(clearSession()).resolves.toBeUndefined();
    expect(bridge.calls).toEqual([{ command: "token_clear", args: { origin: serviceOrigin } }]);
    expect(vault.secret).toBeNull();
  });
});

describe.each([
  ["writeSession", "token_set", () => writeSession({ token: "tok-1", userId: "user-1" })],
  ["clearSession", "token_clear", () => clearSession()],
] as Array<[string, string, () => Promise<void>]>)("%s failing", (_operation, command, call) => {
  const rejections: Array<[string, unknown, TokenStoreCode]> = [
    ["keychain_denied", "keychain_denied", "keychain_denied"],
    ["invalid_origin", "invalid_origin", "invalid_origin"],
    ["keychain_unavailable", "keychain_unavailable", "keychain_unavailable"],
    ["keychain_failed", "keychain_failed", "keychain_failed"],
    ["any other text", "Access is denied.", "ipc_unavailable"],
    ["an Error object", new Error("socket closed"), "ipc_unavailable"],
    ["an Error carrying a code", new Error("keychain_denied"), "keychain_denied"],
    ["a plain object", { code: "keychain_denied" }, "ipc_unavailable"],
  ];

  it.each(rejections)("turns a rejection with %s into its code", async (_kind, reason, code) => {
    bridge.handle(command, () => Promise.reject(reason));
    await expectTokenStoreError(call(), code);
  });

  it("turns an answer of the wrong shape into ipc_unavailable", async () => {
    bridge.handle(command, () => "done");
    await expectTokenStoreError(call(), "ipc_unavailable");
  });

  it("turns a missing bridge into ipc_unavailable", async () => {
    setHostBridgeForTests(null);
    const reason = await rejectionOf(call());
    expect(reason).toBeInstanceOf(TokenStoreError);
    const code = (reason as TokenStoreError).code;
    expect(code).toBe("ipc_unavailable");
    expect(tokenStoreSentence(code)).toBe("Kovani could not reach the system keychain.");
  });
});

describe("the origin sent", () => {
  const builds: Array<[AppEnv, string, string]> = [
    ["production", "https://desk.example.com", "https://desk.example.com"],
    ["preview", "https://preview.example.com:8443", "https://preview.example.com:8443"],
    ["development", "http://localhost:3022", "http://localhost:3022"],
    ["production", "https://desk.example.com/api/v1", "https://desk.example.com"],
    ["production", "https://Desk.Example.com:443", "https://desk.example.com"],
  ];

  it.each(builds)("is that of the %s base URL %s", async (appEnv, apiBaseUrl, origin) => {
    build.appEnv = appEnv;
    build.apiBaseUrl = apiBaseUrl;
    storingVault();
    await writeSession({ token: "tok-1", userId: "user-1" });
    await readSession();
    await clearSession();
    expect(bridge.calls.map((call) => [call.command, call.args.origin])).toEqual([
      ["token_set", origin],
      ["token_get", origin],
      ["token_clear", origin],
    ]);
  });

  it("lets a host built for another origin refuse a development build", async () => {
    build.appEnv = "development";
    build.apiBaseUrl = "http://localhost:3022";
    const refuseForeign = (args: Record<string, unknown>) =>
      args.origin === serviceOrigin ? null : Promise.reject("invalid_origin");
    bridge.handle("token_set", refuseForeign).handle("token_get", refuseForeign);

    const reason = await rejectionOf(writeSession({ token: "tok-1", userId: "user-1" }));
    expect(reason).toMatchObject({ code: "invalid_origin" });
    expect(tokenStoreSentence((reason as TokenStoreError).code)).toBe(
      "This copy of Kovani cannot keep a session for the server it is set up for.",
    );
    await expect(readSession()).resolves.toBeNull();
    expect(bridge.calls.map((call) => call.args.origin)).toEqual(["http://localhost:3022", "http://localhost:3022"]);
  });
});
