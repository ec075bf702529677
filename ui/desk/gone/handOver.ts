// The hand-over of an open piece commits the writer's last keystrokes before
// anything that needs them (keep, close, conflict choices). It fails with one
// of these reasons.

export type HandOverFailure = "too_long" | "not_saved";

export class HandOverFailedError extends Error {
  constructor(readonly reason: HandOverFailure) {
    super(`hand_over_failed:${reason}`);
    this.name = "HandOverFailedError";
  }
}
