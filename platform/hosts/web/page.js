// The page's side of the web host (web_host.cpp calls Module.vt): the query
// turned into the program's host options, Control.Ini kept in local storage,
// input queued for the program, the canvas, the sleep input cuts short, and
// the states the page shows when the program ends or stops.
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const kProfileDir = '/vantrel';
  const kStoragePrefix = 'vantrel:';

  // The query's host options, each passed on as the same --option the
  // native program takes (it checks them); anything else is not ours.
  const kValueOptions = ['size', 'scale', 'seed', 'frames'];
  const setup = params.has('setup');
  const args = ['--windir=' + kProfileDir];
  let settings = false;
  // (No destructuring here: emscripten's JavaScript optimiser mangles it.)
  for (const entry of params) {
    const name = entry[0], value = entry[1];
    if (kValueOptions.includes(name)) {
      args.push('--' + name + '=' + value);
    } else if (/^(no-)?setting-[a-z-]+$/.test(name)) {
      // XScreenSaver's form of the seven settings: read instead of the
      // profile's, never written.
      args.push(value === '' ? '--' + name : '--' + name + '=' + value);
      settings = true;
    }
  }
  // ?trace: the run's trace (JSON lines) on the console.
  if (params.has('trace')) args.push('--trace=/dev/stdout');
  // The saver unless ?setup; the settings' mode is the saver by itself.
  if (!setup && !settings) args.push('/s');
  Module.arguments = args;
  // The settings are for a run; the setup dialog shows the profile's.
  const refusal = setup && settings ? 'vantrel: ?setup takes none of the settings (setting-*): they are for a run' : null;
  if (refusal) Module.noInitialRun = true;

  const errors = [];
  Module.print = (line) => console.log(line);
  Module.printErr = (line) => {
    errors.push(line);
    console.error(line);
  };

  // Control.Ini and any other profile: one local-storage entry each, its
  // bytes as the characters 0..255, so the stored file is the native one
  // byte for byte.
  function bytesToText(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return s;
  }
  function textToBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
    return bytes;
  }
  function validName(name) {
    return name !== '' && name !== '.' && name !== '..' && !name.includes('/');
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(kProfileDir);
    let storage = null;
    try {
      storage = window.localStorage;
    } catch (e) {
      console.error('vantrel: no local storage here, settings last only this visit: ' + e);
    }
    if (!storage) return;
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (!key.startsWith(kStoragePrefix)) continue;
      const name = key.slice(kStoragePrefix.length);
      if (validName(name)) FS.writeFile(kProfileDir + '/' + name, textToBytes(storage.getItem(key)));
    }
  });

  // Another page of the same origin wrote a profile: this page's copy takes
  // the new text at once, so that its next write, which rewrites the file
  // from what is there, keeps the other page's changes, as two native
  // programs sharing a file do.  (Written beside and renamed, so the
  // profile code sees a new version of the file whatever its size and time.)
  window.addEventListener('storage', (e) => {
    if (!e.key || !e.key.startsWith(kStoragePrefix) || typeof FS === 'undefined') return;
    const name = e.key.slice(kStoragePrefix.length);
    if (!validName(name)) return;
    const target = kProfileDir + '/' + name;
    try {
      if (e.newValue === null) {
        FS.unlink(target);
      } else {
        FS.writeFile(target + '.from-storage', textToBytes(e.newValue));
        FS.rename(target + '.from-storage', target);
      }
    } catch (err) {
      console.error('vantrel: ' + name + ' from another page: ' + err);
    }
  });

  // Input, as [kind, key or character, button, x, y]: 1 key down, 2 key up,
  // 3 a code page 1252 character no key types, 4 motion, 5 button down,
  // 6 button up.
  const queue = [];
  let wake = null;
  let ended = false;
  function push(ev) {
    if (ended) return;
    queue.push(ev);
    ++vt.pushed;
    if (wake) wake();
  }

  // Code page 1252's characters 0x80..0x9F; the rest above 0x9F is Latin-1.
  const kCp1252High = '\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D' +
    '\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178';
  function cp1252(ch) {
    const c = ch.codePointAt(0);
    if (c >= 0xA0 && c <= 0xFF) return c;
    const i = kCp1252High.indexOf(ch);
    return i >= 0 ? 0x80 + i : 0;
  }

  let canvas = null, scale = 1, cx = 0, cy = 0, ctx = null;
  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * cx / Math.max(1, r.width));
    const y = Math.floor((e.clientY - r.top) * cy / Math.max(1, r.height));
    return [x, y];
  }
  // Browser keys the page leaves to the browser as well (reload, full
  // screen, the developer tools); the program sees them all the same.
  const kBrowserKeys = ['F5', 'F11', 'F12'];
  function onKey(e, kind) {
    if (!e.ctrlKey && !e.metaKey && !kBrowserKeys.includes(e.key)) e.preventDefault();
    if (e.keyCode > 0 && e.keyCode < 0xFF) push([kind, e.keyCode, 0, 0, 0]);
    if (kind === 1 && e.key.length === 1 && e.key.codePointAt(0) >= 0x80) {
      const c = cp1252(e.key);
      if (c) push([3, c, 0, 0, 0]);
    }
  }
  const kButtons = {0: 0, 2: 1, 1: 2};  // the page's left, right, middle
  function onButton(e, kind) {
    if (!(e.button in kButtons)) return;
    e.preventDefault();
    const p = screenPoint(e);
    push([kind, 0, kButtons[e.button], p[0], p[1]]);
  }
  window.addEventListener('keydown', (e) => onKey(e, 1));
  window.addEventListener('keyup', (e) => onKey(e, 2));

  const vt = {
    virtualClock: params.get('clock') === 'virtual',
    firstFrameMs: null,
    frames: 0,
    // The program's waits with nothing left to take, and how many input
    // events had come when it last began one: a test that sent input knows
    // the program is done with it when idleAt reaches pushed.
    idleTurns: 0,
    pushed: 0,
    idleAt: 0,
    state: 'loading',
    pageWidth: () => Math.max(1, Math.floor(window.innerWidth)),
    pageHeight: () => Math.max(1, Math.floor(window.innerHeight)),
    setCanvas(width, height, times, saver) {
      cx = width;
      cy = height;
      scale = times;
      canvas = document.getElementById('screen');
      canvas.width = cx;
      canvas.height = cy;
      canvas.style.width = cx * scale + 'px';
      canvas.style.height = cy * scale + 'px';
      canvas.classList.toggle('saver', !!saver);
      ctx = canvas.getContext('2d', {alpha: false});
      canvas.addEventListener('mousedown', (e) => onButton(e, 5));
      canvas.addEventListener('mouseup', (e) => onButton(e, 6));
      canvas.addEventListener('contextmenu', (e) => e.preventDefault());
      window.addEventListener('mousemove', (e) => {
        const p = screenPoint(e);
        push([4, 0, 0, p[0], p[1]]);
      });
      vt.setState('running');
    },
    queueLength: () => queue.length,
    idle() {
      ++vt.idleTurns;
      vt.idleAt = vt.pushed;
    },
    takeEvent(out) {
      const ev = queue.shift();
      if (!ev) return 0;
      for (let i = 0; i < 5; ++i) HEAP32[(out >> 2) + i] = ev[i];
      return 1;
    },
    putBox(ptr, x, y, w, h) {
      ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h), x, y);
    },
    // The end of a present that changed the canvas; the first one's time
    // (from the start of the page's loading) is what the benchmark reports.
    presented() {
      ++vt.frames;
      if (vt.firstFrameMs === null) vt.firstFrameMs = performance.now();
    },
    profileSaved(path) {
      const name = path.split('/').pop();
      if (!validName(name)) return;
      try {
        window.localStorage.setItem(kStoragePrefix + name, bytesToText(FS.readFile(path)));
      } catch (e) {
        Module.printErr('vantrel: ' + name + ' could not be kept in local storage: ' + e);
      }
    },
    sleep(ms) {
      if (queue.length) return Promise.resolve();
      vt.idle();
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (ms >= 0) timer = setTimeout(wake, ms);
      });
    },
    yieldTurn() {
      if (!queue.length) vt.idle();
      return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    },
    setState(state) {
      vt.state = state;
      document.body.dataset.state = state;
    },
    stopped(ticks, ms) {
      vt.stoppedAt = {frames: ticks, ms: ms};
      vt.setState('stopped');
    },
    ended(status) {
      ended = true;
      queue.length = 0;
      const box = document.getElementById('ended');
      document.getElementById('ended-title').textContent = setup ? 'Setup closed.' : 'The saver ended.';
      const detail = errors.slice();
      if (status !== 0) detail.push('(exit status ' + (status & 0xFF) + ')');
      document.getElementById('ended-detail').textContent = detail.join('\n');
      box.hidden = false;
      if (canvas) canvas.classList.remove('saver');
      vt.exitStatus = status;
      vt.setState('ended');
      document.getElementById('again').focus();
    },
  };
  Module.vt = vt;
  // main's own return (a refused option) ends the page too.
  Module.onExit = (status) => {
    if (!ended) vt.ended(status);
  };
  Module.onAbort = (what) => {
    errors.push('vantrel: ' + what);
    vt.ended(-1);
  };
  // The saver fills the window: when the window's size changes (and has
  // settled), the page starts again on the new size, as the native
  // XScreenSaver mode does.  The setup dialog keeps its screen, and with it
  // what was typed.
  let resizeTimer = null;
  window.addEventListener('resize', () => {
    if (setup || params.has('size') || vt.state !== 'running') return;
    if (resizeTimer !== null) clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      if (vt.state === 'running' && (vt.pageWidth() !== startWidth || vt.pageHeight() !== startHeight))
        location.reload();
    }, 300);
  });
  const startWidth = vt.pageWidth(), startHeight = vt.pageHeight();

  // The program's exit from inside a wait ends its promise chain with
  // emscripten's ExitStatus: that is the end, not an error.
  window.addEventListener('unhandledrejection', (e) => {
    if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault();
  });
  window.addEventListener('DOMContentLoaded', () => {
    document.getElementById('again').addEventListener('click', () => location.reload());
    if (refusal) {
      errors.push(refusal);
      vt.ended(2);
    }
  });
})();
