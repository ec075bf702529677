// Whole-file writes of one desk store file, one at a time and in call order.
//
// Every change rewrites the whole file, and a desk of a few thousand pieces is
// tens of megabytes, so requests that arrive while a write is running do not
// each get a write of their own: they wait together and are carried by the
// next write, which serialises the newest state when it starts. Nothing a
// caller changed reaches the disk later than anything changed before it.

interface Waiter {
  resolve(): void;
  reject(reason: unknown): void;
}

export class DeskStoreWriteQueue {
  private running = false;
  /** Callers whose change no started write contains yet. */
  private waiting: Waiter[] = [];

  /**
   * @param writeNow serialises the current state and hands it to the host;
   *   its promise settles when the host has answered.
   */
  constructor(private readonly writeNow: () => Promise<void>) {}

  /**
   * Asks for a write of the state as it is now. When no write is running it
   * starts before this returns; otherwise it joins the next one. Settles when
   * a write that contains the caller's change has finished, and rejects with
   * that write's failure, which does not stop later writes.
   */
  request(): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      if (!this.running) this.startNext();
    });
  }

  private startNext(): void {
    if (this.waiting.length === 0) return;
    const carried = this.waiting;
    this.waiting = [];
    this.running = true;
    let written: Promise<void>;
    try {
      written = this.writeNow();
    } catch (reason) {
      written = Promise.reject(reason);
    }
    written.then(
      () => this.finish(carried, (waiter) => waiter.resolve()),
      (reason: unknown) => this.finish(carried, (waiter) => waiter.reject(reason)),
    );
  }

  private finish(carried: Waiter[], settle: (waiter: Waiter) => void): void {
    for (const waiter of carried) settle(waiter);
    this.running = false;
    this.startNext();
  }
}
