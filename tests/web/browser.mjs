// Headless Chromium driven over the DevTools protocol on a pipe (no network
// port): start it, open a page, evaluate, send real input events, read a
// canvas.  Used by the page's tests and its benchmark.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function chromiumPath() {
  for (const p of [process.env.VT_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && fs.existsSync(p)) return p;
  throw new Error('no chromium (tools/deps.sh web installs it)');
}

export class Browser {
  static async launch({width = 640, height = 480} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-chromium-'));
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
      `--user-data-dir=${profile}`, `--window-size=${width},${height}`, '--remote-debugging-pipe',
      'about:blank'];
    // Chromium's sandbox refuses root; anyone else keeps it.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(chromiumPath(), args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const b = new Browser(child, profile);
    const {targetInfos} = await b.send('Target.getTargets', {}, undefined);
    const page = targetInfos.find((t) => t.type === 'page');
    const {sessionId} = await b.send('Target.attachToTarget', {targetId: page.targetId, flatten: true}, undefined);
    b.session = sessionId;
    await b.send('Page.enable', {}, sessionId);
    await b.send('Runtime.enable', {}, sessionId);
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    this.stderr = '';
    child.stderr.on('data', (d) => { this.stderr += d; });
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const {reject} of this.pending.values()) reject(new Error('chromium exited\n' + this.stderr));
    });
  }

  dispatch(m) {
    if (m.id !== undefined) {
      const p = this.pending.get(m.id);
      this.pending.delete(m.id);
      if (!p) return;
      if (m.error) p.reject(new Error(`${p.method}: ${m.error.message}`));
      else p.resolve(m.result);
      return;
    }
    if (m.method === 'Runtime.consoleAPICalled')
      this.console.push(m.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    if (m.method === 'Runtime.exceptionThrown')
      this.console.push('exception: ' + JSON.stringify(m.params.exceptionDetails));
    for (const l of this.listeners) l(m);
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Another tab of the same browser: the same methods, on its own page.
  async newTab() {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'}, undefined);
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true}, undefined);
    const tab = Object.create(this);
    tab.session = sessionId;
    await tab.send('Page.enable');
    await tab.send('Runtime.enable');
    return tab;
  }

  async open(url) {
    const loaded = new Promise((resolve) => {
      const l = (m) => {
        if (m.method === 'Page.loadEventFired' && m.sessionId === this.session) {
          this.listeners = this.listeners.filter((x) => x !== l);
          resolve();
        }
      };
      this.listeners.push(l);
    });
    await this.send('Page.navigate', {url});
    await loaded;
  }

  // The value of a JavaScript expression in the page (awaited when a promise).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error(`in the page: ${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }

  // Polls `expression` until it is true; the page's console in the error.
  async waitFor(expression, timeoutMs = 20000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      // A page that is loading has no body yet, and one that is navigating
      // (a reload) has no context to evaluate in: not true, try again.
      let yes = false;
      try {
        yes = await this.eval(`(() => { try { return !!(${expression}); } catch (e) { return false; } })()`);
      } catch (e) {
        if (!/navigated or closed|context was destroyed|Cannot find context/.test(e.message)) throw e;
      }
      if (yes) return;
      if (Date.now() > end)
        throw new Error(`timed out waiting for ${expression}\nconsole:\n${this.console.join('\n')}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  // Real input, as the browser's own (trusted) events.
  async key(key, code, keyCode, text) {
    const base = {key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode};
    await this.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', ...base, text});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...base});
  }

  async type(text) {
    for (const ch of text) {
      const upper = ch.toUpperCase();
      if (/[A-Za-z]/.test(ch)) await this.key(ch, 'Key' + upper, upper.charCodeAt(0), ch);
      else if (/[0-9]/.test(ch)) await this.key(ch, 'Digit' + ch, ch.charCodeAt(0), ch);
      else throw new Error(`type: no key for '${ch}' here`);
    }
  }

  async press(name) {
    const keys = {Enter: [13, '\r'], Tab: [9, ''], Escape: [27, ''], Space: [32, ' '], Right: [39, ''],
      Left: [37, ''], Up: [38, ''], Down: [40, ''], Home: [36, ''], End: [35, '']};
    const [keyCode, text] = keys[name];
    const key = {Right: 'ArrowRight', Left: 'ArrowLeft', Up: 'ArrowUp', Down: 'ArrowDown', Space: ' '}[name] ?? name;
    await this.key(key, name === 'Space' ? 'Space' : key, keyCode, text || undefined);
  }

  async mouse(type, x, y, button = 'none') {
    await this.send('Input.dispatchMouseEvent', {type, x, y, button, clickCount: button === 'none' ? 0 : 1});
  }

  async click(x, y) {
    await this.mouse('mouseMoved', x, y);
    await this.mouse('mousePressed', x, y, 'left');
    await this.mouse('mouseReleased', x, y, 'left');
  }

  // The canvas's pixels as RGBA bytes, with its size.
  async canvasPixels(selector = '#screen') {
    const r = await this.eval(`(() => {
      const c = document.querySelector(${JSON.stringify(selector)});
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
      return {width: c.width, height: c.height, data: btoa(s)};
    })()`);
    return {width: r.width, height: r.height, data: Buffer.from(r.data, 'base64')};
  }

  async screenshot(file) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close', {}, undefined), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // already gone
    }
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}
