import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invokeHost, listenHost, setHostBridgeForTests } from "./bridge";
import { FakeHostBridge } from "./fakeHostBridge";
import { storeRead, storeWrite } from "./storeFiles";
import { tokenGet } from "./vault";
import { availableMonitors, onWindowFocus, windowInnerSize } from "./windowService";
import { kvGet, kvLoad } from "./keyValueStore";
import { setMenu } from "./menu";
import { confirmDialog } from "./dialog";
import { writePickedFile } from "./fileSystem";
import { hostFetch } from "./http";

afterEach(() => {
  setHostBridgeForTests(null);
  delete window.kovaniHost;
});

describe("without the host", () => {
  const calls: Array<[string, () => Promise<unknown>]> = [
    ["token_get", () => tokenGet("https://desk.example.com")],
    ["store_write", () => storeWrite("kovani-desk.json", "{}")],
    ["window.innerSize", () => windowInnerSize()],
    ["kv.load", () => kvLoad("kovani-prefs.json")],
    ["dialog.confirm", () => confirmDialog("Delete?")],
    ["http.send", () => hostFetch("http://localhost:3022/api/v1/desk/drafts/")],
  ];

  it.each(calls)("%s rejects with host_unavailable", async (_name, call) => {
    await expect(call()).rejects.toBe("host_unavailable");
  });
});

describe("with a bridge", () => {
  let bridge: FakeHostBridge;
  beforeEach(() => {
    bridge = new FakeHostBridge();
    setHostBridgeForTests(bridge);
  });

  it("uses the injected window.kovaniHost when no substitute is set", async () => {
    setHostBridgeForTests(null);
    window.kovaniHost = new FakeHostBridge().handle("store_read", () => "text");
    await expect(storeRead("kovani-desk.json")).resolves.toBe("text");
  });

  it("sends the command name and its argument object", async () => {
    bridge.handle("token_get", () => null);
    await expect(tokenGet("https://desk.example.com")).resolves.toBeNull();
    expect(bridge.calls).toEqual([{ command: "token_get", args: { origin: "https://desk.example.com" } }]);
  });

  const rejections: Array<[string, unknown, string]> = [
    ["a code string", "store_io", "store_io"],
    ["an Error", new Error("store_no_dir"), "store_no_dir"],
    ["anything else", { weird: true }, "unknown"],
  ];

  it.each(rejections)("passes a rejection given as %s on as a bare code", async (_kind, reason, code) => {
    bridge.handle("store_read", () => {
      throw reason;
    });
    await expect(storeRead("kovani-desk.json")).rejects.toBe(code);
  });

  it("rejects unknown_command for what the host does not answer", async () => {
    await expect(storeRead("kovani-desk.json")).rejects.toBe("unknown_command");
  });

  const badReplies: Array<[string, string, unknown, () => Promise<unknown>]> = [
    ["token_get", "token_get", 42, () => tokenGet("https://desk.example.com")],
    ["window.innerSize", "window.innerSize", { width: "800" }, () => windowInnerSize()],
    ["window.availableMonitors", "window.availableMonitors", [{ name: "DP-1", x: 0 }], () => availableMonitors()],
    ["kv.load", "kv.load", ["not", "an", "object"], () => kvLoad("kovani-prefs.json")],
    ["dialog.confirm", "dialog.confirm", "yes", () => confirmDialog("Delete?")],
  ];

  it.each(badReplies)("fails %s when the answer has the wrong shape", async (_name, command, answer, call) => {
    bridge.handle(command, () => answer);
    await expect(call()).rejects.toBe("host_bad_reply");
  });

  it("drops unknown members of an answer", async () => {
    bridge.handle("window.innerSize", () => ({ width: 1100, height: 760, extra: true }));
    await expect(windowInnerSize()).resolves.toEqual({ width: 1100, height: 760 });
  });

  it("reads a missing key-value entry as null", async () => {
    bridge.handle("kv.get", () => undefined);
    await expect(kvGet("kovani-prefs.json", "prefs")).resolves.toBeNull();
  });

  it("accepts a void answer for operations that answer null", async () => {
    bridge.handle("store_write", () => undefined);
    await expect(storeWrite("kovani-desk.json", "{}")).resolves.toBeUndefined();
  });

  it("refuses bad arguments before they reach the host", async () => {
    const bad = invokeHost("http.cancel", { requestId: "short" });
    await expect(bad).rejects.toMatch(/^bad arguments for http\.cancel/);
    await expect(setMenu([{ id: "file", kind: "submenu", items: [{ id: "x", kind: "toolbar" as "item" }] }])).rejects.toMatch(
      /^bad arguments for menu\.set/,
    );
    expect(bridge.calls).toEqual([]);
  });

  it("refuses unknown argument members", async () => {
    const args = { name: "kovani-prefs.json", stray: 1 } as unknown as { name: string };
    await expect(invokeHost("kv.save", args)).rejects.toMatch(/^bad arguments for kv\.save/);
  });

  it("sends file bytes as base64", async () => {
    bridge.handle("fs.writeFile", () => null);
    await writePickedFile("/home/writer/poem.docx", new Uint8Array([0, 1, 254, 255]));
    expect(bridge.callsOf("fs.writeFile")[0]?.args).toEqual({ path: "/home/writer/poem.docx", data: "AAH+/w==" });
  });

  it("delivers events whose payload fits and drops the rest", () => {
    const focused = vi.fn();
    const stop = onWindowFocus(focused);
    bridge.emit("window:focus", { focused: true });
    bridge.emit("window:focus", { focused: "yes" });
    bridge.emit("window:focus", null);
    bridge.emit("window:focus", { focused: false, extra: 1 });
    expect(focused.mock.calls).toEqual([[true], [false]]);

    stop();
    bridge.emit("window:focus", { focused: true });
    expect(focused).toHaveBeenCalledTimes(2);
    expect(bridge.listenerCount("window:focus")).toBe(0);
  });

  it("passes the close request on whatever payload the host sends", () => {
    const closing = vi.fn();
    listenHost("window:close-requested", closing);
    bridge.emit("window:close-requested", {});
    bridge.emit("window:close-requested", undefined);
    expect(closing).toHaveBeenCalledTimes(2);
  });
});
