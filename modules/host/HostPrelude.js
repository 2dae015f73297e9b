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

  const serialise = (value) => JSON.stringify(value, (_, v) => (v === undefined ? null : v));
  // A value made into argument text once, for several calls (a record of thousands of videos for
  // two servers); host.argumentText(value) makes one, and its `text` is that text. Its `digest`
  // tells it from another text, so the text itself need not be kept to compare with the next.
  class ArgumentText {
    constructor(value) {
      this.text = serialise(value) ?? 'null';
      this.digest = native.textDigest(this.text);
      Object.freeze(this);
    }
  }
  const toArgumentText = (args) => {
    if (!args.some((arg) => arg instanceof ArgumentText)) return serialise(args);
    return '[' + args.map((arg) => (arg instanceof ArgumentText ? arg.text : serialise(arg) ?? 'null')).join(',') + ']';
  };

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

  // host.ui: retained views, each a handle on a native view named by its tag. Functions given
  // as properties stay here; the native side only learns whether a handler is set.
  const viewHandles = new Map();
  const viewHandlers = new Map();

  function splitProps(props) {
    if (props === undefined || props === null) return { text: '{}', functions: {} };
    if (typeof props !== 'object' || Array.isArray(props)) throw new TypeError('view properties must be an object');
    const plain = {};
    const functions = {};
    for (const [name, value] of Object.entries(props)) {
      if (typeof value === 'function') {
        functions[name] = value;
        plain[name] = true;
      } else {
        if (value === null || value === undefined) functions[name] = null;
        plain[name] = value === undefined ? null : value;
      }
    }
    return { text: JSON.stringify(plain), functions };
  }

  function keepHandlers(tag, functions) {
    if (!viewHandlers.has(tag)) viewHandlers.set(tag, new Map());
    const table = viewHandlers.get(tag);
    for (const [name, fn] of Object.entries(functions)) {
      if (fn) table.set(name, fn);
      else table.delete(name);
    }
  }

  class View {
    constructor(tag, kind) {
      this._tag = tag;
      this._kind = kind;
    }
    get tag() {
      return this._tag;
    }
    get kind() {
      return this._kind;
    }
    set(props) {
      const { text, functions } = splitProps(props);
      native.uiSet(this._tag, text);
      keepHandlers(this._tag, functions);
      return this;
    }
    append(child) {
      return this.insert(child, -1);
    }
    insert(child, index) {
      if (!(child instanceof View)) throw new TypeError('only a view made by host.ui.create can be placed');
      native.uiInsert(this._tag, child._tag, index === undefined ? -1 : Number(index) | 0);
      return this;
    }
    remove() {
      native.uiRemove(this._tag);
    }
    focus() {
      return JSON.parse(native.uiCommand(this._tag, 'focus', '[]'));
    }
    scrollTo(index) {
      native.uiCommand(this._tag, 'scrollTo', JSON.stringify([index]));
    }
    rebind() {
      native.uiCommand(this._tag, 'rebind', '[]');
    }
  }

  function viewHandle(tag, kind) {
    if (!viewHandles.has(tag)) viewHandles.set(tag, new View(tag, kind));
    return viewHandles.get(tag);
  }

  const ui = native.hasViews
    ? Object.freeze({
        root: viewHandle(JSON.parse(native.uiRoot()), 'view'),
        create(kind, props) {
          const { text, functions } = splitProps(props);
          const tag = JSON.parse(native.uiCreate(String(kind), text));
          keepHandlers(tag, functions);
          return viewHandle(tag, String(kind));
        },
        setStyleSheet(css) {
          native.uiStyleSheet(String(css));
        },
        showMenu(items, point) {
          if (!Array.isArray(items)) throw new TypeError('host.ui.showMenu: the items must be an array');
          const at = point || {};
          const id = native.uiShowMenu(JSON.stringify(items), Number(at.x) || 0, Number(at.y) || 0);
          return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
        },
      })
    : null;

  global.host = Object.freeze({
    ui,
    modules: Object.freeze(modules),
    addListener,
    argumentText: (value) => new ArgumentText(value),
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
    // `asIs`: the payload is the resolved string itself, not JSON text.
    settle(id, resolved, payloadText, asIs) {
      const entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      const payload = asIs ? payloadText : JSON.parse(payloadText);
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
    viewEvent(tag, eventName, bodyText) {
      if (eventName === 'release') {
        viewHandles.delete(tag);
        viewHandlers.delete(tag);
        return;
      }
      const fn = viewHandlers.has(tag) && viewHandlers.get(tag).get(eventName);
      if (!fn) return;
      const body = JSON.parse(bodyText);
      if (eventName === 'onBindCell') fn(viewHandle(body.cell, 'view'), body.index);
      else fn(body);
    },
    describe,
    onUnhandledRejection(_, reason) {
      native.print(2, 'Unhandled promise rejection: ' + describe(reason));
    },
  };
});
