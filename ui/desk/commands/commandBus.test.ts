import { describe, expect, it, vi } from "vitest";
import { createCommandBus } from "./commandBus";

describe("command bus", () => {
  it.each([
    {
      name: "higher priority wins",
      order: [
        { p: 0, tag: "screen" },
        { p: 1, tag: "editor" },
      ],
      want: "editor",
    },
    {
      name: "higher priority wins even when registered first",
      order: [
        { p: 1, tag: "editor" },
        { p: 0, tag: "screen" },
      ],
      want: "editor",
    },
    {
      name: "equal priorities: the last registered wins",
      order: [
        { p: 0, tag: "first" },
        { p: 0, tag: "second" },
      ],
      want: "second",
    },
  ])("$name", ({ order, want }) => {
    const bus = createCommandBus();
    const ran: string[] = [];
    for (const { p, tag } of order) bus.register({ "save-now": () => ran.push(tag) }, p);
    bus.run("save-now");
    expect(ran).toEqual([want]);
  });

  it("falls back to the next registration once the winner is removed", () => {
    const bus = createCommandBus();
    const ran: string[] = [];
    bus.register({ bold: () => ran.push("screen") });
    const removeEditor = bus.register({ bold: () => ran.push("editor") }, 1);
    bus.run("bold");
    removeEditor();
    bus.run("bold");
    removeEditor();
    expect(ran).toEqual(["editor", "screen"]);
    expect(bus.has("bold")).toBe(true);
    expect(bus.has("italic")).toBe(false);
  });

  it("run swallows failures, thrown or rejected; runAsync passes them on", async () => {
    const bus = createCommandBus();
    bus.register({
      bold: () => Promise.reject(new Error("refused")),
      italic: () => {
        throw new Error("thrown");
      },
    });
    expect(() => bus.run("bold")).not.toThrow();
    expect(() => bus.run("italic")).not.toThrow();
    await expect(bus.runAsync("bold")).rejects.toThrow("refused");
    await expect(bus.runAsync("new")).resolves.toBeUndefined();
  });

  it("tells subscribers of every registration and removal", () => {
    const bus = createCommandBus();
    const listener = vi.fn();
    bus.subscribe(listener);
    const remove = bus.register({ new: () => undefined });
    remove();
    remove();
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
