// What announces changes: listeners by event name, called in the order they were added.
class Emitter {
  constructor() {
    this.listeners = new Map();
  }

  on(event, listener) {
    if (!this.listeners.has(event)) this.listeners.set(event, []);
    this.listeners.get(event).push(listener);
  }

  emit(event, body) {
    for (const listener of this.listeners.get(event) || []) listener(body);
  }
}
