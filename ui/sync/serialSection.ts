// One read-modify-write of the store at a time, in call order. A step that
// fails does not stop the next one; its caller receives the failure.

export interface SerialSection {
  run<T>(step: () => T | Promise<T>): Promise<T>;
}

export function createSerialSection(): SerialSection {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    run<T>(step: () => T | Promise<T>): Promise<T> {
      const result = tail.then(step);
      tail = result.catch(() => undefined);
      return result;
    },
  };
}
