// Builds the `host` global and `console` and timers on the native hooks. Runs once, before the
// bundle; answers the functions the native side calls back into.
(function (native, global) {
  'use strict';

  function describe(value) {
    if (value instanceof Error) {
      const stack = typeof value.stack === 'string' && value.stack ? '\n' + value.stack : '';
      return String(value) + stack;
    }
    if (typeof value === 'string') return value;
    if (typeof value === 'function') return '[Function ' + (value.name || 'anonymous') + ']';
    if (value === undefined) return 'undefined';
    try {
      const text = JSON.stringify(value);
      return text === undefined ? String(value) : text;
    } catch (_) {
      return String(value);
    }
  }

  const print = (stream) => (...values) => native.print(stream, values.map(describe).join(' '));
  global.console = Object.freeze({
    log: print(1),
    info: print(1),
    warn: print(2),
    error: print(2),
  });

  // Settled by the native side through settle() once the method's queue has answered.
  const pending = new Map();
  const listeners = new Map();
  const timers = new Map();
  let nextTimerId = 1;

  const toArgumentText = (args) => JSON.stringify(args, (_, v) => (v === undefined ? null : v));

  function makeModule(description) {
    const module = {};
    for (const method of description.methods) {
      module[method.name] = method.sync
        ? (...args) => JSON.parse(native.callSync(description.name, method.name, toArgumentText(args)))
        : (...args) => {
            const id = native.callAsync(description.name, method.name, toArgumentText(args));
            return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
          };
    }
    module.constants = Object.freeze(description.constants || {});
    return Object.freeze(module);
  }

  const modules = {};
  for (const description of JSON.parse(native.describeModules())) {
    modules[description.name] = makeModule(description);
  }

  function addListener(moduleName, eventName, fn) {
    if (typeof fn !== 'function') {
      throw new TypeError('host.addListener(' + moduleName + ', ' + eventName + '): the listener must be a function');
    }
    native.addListener(String(moduleName), String(eventName));
    const key = moduleName + '\u0000' + eventName;
    if (!listeners.has(key)) listeners.set(key, new Set());
    const entry = { fn };
    listeners.get(key).add(entry);
    let removed = false;
    return Object.freeze({
      remove() {
        if (removed) return;
        removed = true;
        listeners.get(key).delete(entry);
        native.removeListener(String(moduleName));
      },
    });
  }

  global.host = Object.freeze({
    modules: Object.freeze(modules),
    addListener,
    argv: Object.freeze(JSON.parse(native.argv())),
    headless: native.headless(),
    // Whether standard output and error are terminals, for progress that rewrites its line.
    terminal: Object.freeze(JSON.parse(native.terminal())),
    exit(code) {
      native.exit(code === undefined ? 0 : Number(code) | 0);
    },
  });

  function startTimer(fn, delay, args, repeats) {
    if (typeof fn !== 'function') throw new TypeError('timer callback must be a function');
    const id = nextTimerId++;
    const ms = Math.max(0, Number(delay) || 0);
    timers.set(id, { fn, args, ms, repeats });
    native.startTimer(id, ms);
    return id;
  }
  function stopTimer(id) {
    if (timers.delete(id)) native.stopTimer(id);
  }
  global.setTimeout = (fn, delay, ...args) => startTimer(fn, delay, args, false);
  global.setInterval = (fn, delay, ...args) => startTimer(fn, delay, args, true);
  global.clearTimeout = stopTimer;
  global.clearInterval = stopTimer;

  return {
    settle(id, resolved, payloadText) {
      const entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      const payload = JSON.parse(payloadText);
      if (resolved) {
        entry.resolve(payload);
        return;
      }
      const error = new Error(payload.message);
      error.code = payload.code;
      if ('domain' in payload) {
        error.domain = payload.domain;
        error.errorCode = payload.errorCode;
      }
      entry.reject(error);
    },
    dispatchEvent(moduleName, eventName, bodyText) {
      const subscribers = listeners.get(moduleName + '\u0000' + eventName);
      if (!subscribers) return;
      const body = JSON.parse(bodyText);
      for (const entry of [...subscribers]) {
        try {
          entry.fn(body);
        } catch (error) {
          native.print(2, 'Uncaught ' + describe(error));
        }
      }
    },
    fireTimer(id) {
      const timer = timers.get(id);
      if (!timer) return;
      if (timer.repeats) native.startTimer(id, timer.ms);
      else timers.delete(id);
      timer.fn(...timer.args);
    },
    describe,
    onUnhandledRejection(_, reason) {
      native.print(2, 'Unhandled promise rejection: ' + describe(reason));
    },
  };
});
