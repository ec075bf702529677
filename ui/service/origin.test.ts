// @vitest-environment node
import { describe, expect, it } from "vitest";
import { assertBaseOrigin, baseOriginMessages } from "./origin";

describe("base-origin rule", () => {
  it.each([
    ["https://kovani.example", null],
    ["https://kovani.example:8443", null],
    ["http://localhost:3022", null],
    ["http://127.0.0.1:4000", null],
    ["http://10.0.2.2:3022", null],
    ["http://[::1]:3022", null],
    ["kovani.example", baseOriginMessages.notAbsolute],
    ["", baseOriginMessages.notAbsolute],
    ["https://kovani.example/", baseOriginMessages.trailingSlash],
    ["https://kovani.example/api", baseOriginMessages.notBare],
    ["https://kovani.example/api/", baseOriginMessages.notBare],
    ["https://kovani.example?x=1", baseOriginMessages.notBare],
    ["https://kovani.example#top", baseOriginMessages.notBare],
    ["https://writer:secret@kovani.example", baseOriginMessages.notBare],
    ["http://kovani.example", baseOriginMessages.notHttps],
    ["http://10.0.2.3:3022", baseOriginMessages.notHttps],
    ["http://192.168.1.5:3022", baseOriginMessages.notHttps],
    ["http://localhost.example:3022", baseOriginMessages.notHttps],
    ["ftp://kovani.example", baseOriginMessages.notHttps],
  ])("%s", (baseUrl, message) => {
    if (message === null) expect(() => assertBaseOrigin(baseUrl)).not.toThrow();
    else expect(() => assertBaseOrigin(baseUrl)).toThrow(new Error(message));
  });

  it("uses the exact texts", () => {
    expect(baseOriginMessages).toEqual({
      notAbsolute: "createHttpTransport: baseUrl must be an absolute origin",
      notBare: "createHttpTransport: baseUrl must be a bare origin (no path)",
      trailingSlash: "createHttpTransport: baseUrl must not end with '/'",
      notHttps: "createHttpTransport: baseUrl must be https (http only for loopback hosts)",
    });
  });
});
