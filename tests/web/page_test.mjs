// The web page in headless Chromium against the native program:
//   node page_test.mjs PAGE VANTREL CASE
// CASE is one group of checks (pixels, setup, password, close, options);
// each prints what it checked and exits non-zero on the first failure.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Browser} from './browser.mjs';
import {readPng} from './png.mjs';

const [page, vantrel, which] = process.argv.slice(2);
if (!page || !vantrel || !which) {
  console.error('usage: node page_test.mjs PAGE VANTREL CASE');
  process.exit(2);
}
if (!fs.existsSync(page)) {
  console.error(`${page} is not built (make web)`);
  process.exit(1);
}
const pageUrl = pathToFileURL(path.resolve(page)).href;
const kSetupCaption = 'Korvella Vantrel\u00AE Screen-Saver Setup';
const kIni = 'vantrel:Control.Ini';

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'vt-web-test-'));
}

// The native program in its headless host; its Windows directory's
// Control.Ini (as latin1 text, one character a byte) after the run.
function runNative(args, {script = null, ini = null} = {}) {
  const dir = tempDir();
  try {
    const windir = path.join(dir, 'windir');
    fs.mkdirSync(windir);
    if (ini !== null) fs.writeFileSync(path.join(windir, 'Control.Ini'), Buffer.from(ini, 'latin1'));
    const full = ['--headless', '--windir', windir];
    if (script !== null) {
      fs.writeFileSync(path.join(dir, 'script'), script);
      full.push('--script', path.join(dir, 'script'));
    }
    const shot = path.join(dir, 'shot.png');
    if (args.includes('/s')) full.push('--screenshot', shot);
    const r = spawnSync(vantrel, [...full, ...args], {encoding: 'utf8', timeout: 120000});
    assert.equal(r.status, 0, `native ${full.concat(args).join(' ')}: status ${r.status}\n${r.stderr}`);
    const iniPath = path.join(windir, 'Control.Ini');
    return {
      ini: fs.existsSync(iniPath) ? fs.readFileSync(iniPath).toString('latin1') : null,
      shot: fs.existsSync(shot) ? readPng(shot) : null,
    };
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// A fresh browser whose local storage holds `ini` as Control.Ini before the
// page's own scripts run.
async function withPage(query, ini, body) {
  const b = await Browser.launch();
  try {
    if (ini !== null) {
      await b.send('Page.addScriptToEvaluateOnNewDocument', {
        source: `if (!sessionStorage.getItem('vt-seeded')) { sessionStorage.setItem('vt-seeded', '1');
                 localStorage.setItem(${JSON.stringify(kIni)}, ${JSON.stringify(ini)}); }`,
      });
    }
    await b.open(pageUrl + query);
    await b.waitFor("document.body.dataset.state !== 'loading' && Module.vt.idleTurns > 0");
    await body(b);
  } catch (e) {
    e.message += `\npage console:\n${b.console.join('\n')}`;
    throw e;
  } finally {
    await b.close();
  }
}

// Waits until the program has taken every input sent and gone back to
// waiting (or has ended).
async function settle(b) {
  await b.waitFor("Module.vt.idleAt === Module.vt.pushed || document.body.dataset.state === 'ended'");
}

async function keys(b, line) {
  for (const step of line.split(/\s*\n\s*/).filter(Boolean)) {
    const [verb, ...rest] = step.split(' ');
    const arg = rest.join(' ');
    if (verb === 'key' && arg.startsWith('Alt+')) {
      const letter = arg.slice(4);
      await b.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: 'Alt', code: 'AltLeft',
        windowsVirtualKeyCode: 18, modifiers: 1});
      await b.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: letter.toLowerCase(),
        code: 'Key' + letter, windowsVirtualKeyCode: letter.charCodeAt(0), modifiers: 1});
      await b.send('Input.dispatchKeyEvent', {type: 'keyUp', key: letter.toLowerCase(), code: 'Key' + letter,
        windowsVirtualKeyCode: letter.charCodeAt(0), modifiers: 1});
      await b.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Alt', code: 'AltLeft',
        windowsVirtualKeyCode: 18});
    } else if (verb === 'key' && arg.length === 1) {
      await b.type(arg);
    } else if (verb === 'key') {
      await b.press(arg);
    } else if (verb === 'type') {
      await b.type(arg);
    } else if (verb === 'click') {
      await b.click(Number(rest[0]), Number(rest[1]));
    } else if (verb === 'window' || verb === 'frames') {
      // the native script's waits; the page settles after every step
    } else {
      throw new Error(`no such step: ${step}`);
    }
    await settle(b);
  }
}

function countDiff(a, b) {
  let n = 0, first = null;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
      if (first === null) first = [(i / 4) % a.width, Math.floor(i / 4 / a.width)];
      ++n;
    }
  }
  return {n, first};
}

const cases = {
  // The canvas after N frames of the virtual clock equals the headless
  // program's screenshot, pixel for pixel.
  async pixels() {
    const rows = [
      {seed: 1, frames: 30, size: '640x480', ini: null},
      {seed: 7, frames: 150, size: '320x240', ini: null},
      {seed: 42, frames: 90, size: '800x600',
        ini: '[Screen Saver.Vantrel]\r\nBears=25\r\nSnows=25\r\nMountains Scrolling=0\r\n'},
      // The settings from the query stand for the profile's.
      {seed: 5, frames: 60, size: '640x400', ini: null,
        nativeIni: '[Screen Saver.Vantrel]\r\nBears=12\r\nBear Max Step Size=60\r\nSnows=3\r\n' +
          'Mountains Scrolling=0\r\n',
        query: '&setting-bears=12&setting-bear-step=60&setting-snows=3&no-setting-scrolling'},
    ];
    for (const row of rows) {
      const args = ['--seed', String(row.seed), '--frames', String(row.frames), '--size', row.size, '/s'];
      const native = runNative(args, {ini: row.nativeIni ?? row.ini});
      const query = `?size=${row.size}&seed=${row.seed}&frames=${row.frames}&clock=virtual${row.query ?? ''}`;
      await withPage(query, row.ini,
        async (b) => {
          await b.waitFor("document.body.dataset.state === 'stopped'", 60000);
          assert.equal(await b.eval('Module.vt.stoppedAt.frames'), row.frames);
          const web = await b.canvasPixels();
          assert.equal(`${web.width}x${web.height}`, row.size);
          const d = countDiff(web, native.shot);
          assert.equal(d.n, 0, `seed ${row.seed}: ${d.n} pixels differ, the first at ${d.first}`);
        });
      console.log(`ok pixels: seed ${row.seed}, ${row.frames} frames, ${row.size}${row.query ?? ''}`);
    }
  },

  // ?setup, a change through real key events, OK: local storage holds the
  // bytes the native program writes for the same keys.
  async setup() {
    const rows = [
      {what: 'scrolling off', ini: null, steps: 'key Alt+S\nkey Enter'},
      {what: 'protection on, other sections kept', steps: 'key Alt+P\nkey Enter',
        ini: '; saved by hand\n[Other]\nKey=Value\n\n[Screen Saver.Vantrel]\nBears=3\n'},
      {what: 'a click on a scroll arrow', ini: null, steps: 'click 279 257\nkey Alt+S\nkey Alt+S\nkey Enter',
        expect: 'Bear Max Step Size=21'},
      {what: 'a password set', ini: '[Screen Saver.Vantrel]\r\nPWProtected=1\r\n',
        steps: 'key Alt+W\nwindow "Change Password"\ntype abc\nkey Tab\ntype abc\nkey Enter\n' +
          'key Alt+S\nkey Alt+S\nkey Enter'},
    ];
    for (const row of rows) {
      const script = `window "${kSetupCaption}"\n` + row.steps.replace(/^click /m, 'click left ') + '\n';
      const native = runNative([], {script, ini: row.ini});
      assert.notEqual(native.ini, null, 'the native program wrote no Control.Ini');
      if (row.expect) assert.ok(native.ini.includes(row.expect), `${row.what}: natively\n${native.ini}`);
      await withPage('?setup&size=640x480', row.ini, async (b) => {
        await keys(b, row.steps);
        await b.waitFor("document.body.dataset.state === 'ended'");
        const stored = await b.eval(`localStorage.getItem(${JSON.stringify(kIni)})`);
        assert.equal(stored, native.ini, `${row.what}: the stored bytes differ`);
        assert.equal(await b.eval("document.getElementById('ended-title').textContent"), 'Setup closed.');
      });
      console.log(`ok setup: ${row.what}`);
    }
  },

  // Two pages open at once, as two programs on one file: the password one
  // sets stays when the other's setup writes its settings afterwards.
  async tabs() {
    const setPassword = 'key Alt+W\nwindow "Change Password"\ntype abc\nkey Tab\ntype abc\nkey Enter\nkey Escape';
    const protect = 'key Alt+P\nkey Enter';
    const ini = '[Screen Saver.Vantrel]\r\nPWProtected=1\r\n';
    // Natively: the two runs one after the other on one Windows directory.
    const first = runNative([], {script: `window "${kSetupCaption}"\n${setPassword}\n`, ini});
    const expected = runNative([], {script: `window "${kSetupCaption}"\n${protect}\n`, ini: first.ini}).ini;
    await withPage('?setup&size=640x480', ini, async (a) => {
      const b = await a.newTab();
      await b.open(pageUrl + '?setup&size=640x480');
      await b.waitFor("document.body.dataset.state !== 'loading' && Module.vt.idleTurns > 0");
      await keys(a, setPassword);
      await a.waitFor("document.body.dataset.state === 'ended'");
      await keys(b, protect);
      await b.waitFor("document.body.dataset.state === 'ended'");
      assert.equal(await b.eval(`localStorage.getItem(${JSON.stringify(kIni)})`), expected);
    });
    console.log('ok tabs: a password set in one page stays through the other\'s OK');
  },

  // The protected saver refuses a wrong password and ends on the right one.
  async password() {
    const native = runNative([], {
      script: `window "${kSetupCaption}"\nkey Alt+P\nkey Alt+W\nwindow "Change Password"\n` +
        'type abc\nkey Tab\ntype abc\nkey Enter\nkey Alt+S\nkey Alt+S\nkey Enter\n',
    });
    await withPage('?size=640x480', native.ini, async (b) => {
      await keys(b, 'key A');
      await keys(b, 'type abd\nkey Enter');
      assert.equal(await b.eval('document.body.dataset.state'), 'running', 'a wrong password ended the saver');
      // The refusal's message box, answered; then the prompt again.
      await keys(b, 'key Enter');
      assert.equal(await b.eval('document.body.dataset.state'), 'running');
      await keys(b, 'type abc\nkey Enter');
      await b.waitFor("document.body.dataset.state === 'ended'");
      assert.equal(await b.eval('Module.vt.exitStatus'), 0);
    });
    console.log('ok password: a wrong one refused, the right one ends the saver');
  },

  // A key, a click or more than 10 pixels of movement ends the unprotected
  // saver; the page then shows so, and Start again runs it again.  Small
  // movement does not.
  async close() {
    const rows = [
      {what: 'a key', act: (b) => b.press('Space')},
      {what: 'a click', act: (b) => b.click(100, 100)},
      {what: 'movement', act: async (b) => {
        await b.mouse('mouseMoved', 100, 100);
        await settle(b);
        await b.mouse('mouseMoved', 100, 130);
      }},
    ];
    for (const row of rows) {
      await withPage('?size=320x240', null, async (b) => {
        await row.act(b);
        await b.waitFor("document.body.dataset.state === 'ended'");
        assert.equal(await b.eval("document.getElementById('ended').hidden"), false);
        assert.equal(await b.eval("document.getElementById('ended-title').textContent"), 'The saver ended.');
        // The click reloads the page: it is made after this evaluation has
        // returned, so that the reload cannot cut it short.
        await b.eval("setTimeout(() => document.getElementById('again').click(), 0)");
        await b.waitFor("document.body.dataset.state === 'running' && Module.vt.idleTurns > 2");
      });
      console.log(`ok close: ${row.what} ends it, Start again runs it again`);
    }
    await withPage('?size=320x240', null, async (b) => {
      await b.mouse('mouseMoved', 100, 100);
      await settle(b);
      await b.mouse('mouseMoved', 104, 103);
      await settle(b);
      assert.equal(await b.eval('document.body.dataset.state'), 'running', 'a small movement ended the saver');
    });
    console.log('ok close: a movement of a few pixels does not');
  },

  // The page fills the window; ?scale=N makes the screen the window over N,
  // shown N times enlarged.  Bad options from the query end the page with
  // the program's message.
  async options() {
    for (const scale of [1, 2, 3]) {
      await withPage(`?scale=${scale}`, null, async (b) => {
        const r = await b.eval(`(() => { const c = document.getElementById('screen');
          const box = c.getBoundingClientRect();
          return {w: innerWidth, h: innerHeight, cx: c.width, cy: c.height, bw: box.width, bh: box.height}; })()`);
        assert.equal(r.cx, Math.floor(r.w / scale), JSON.stringify(r));
        assert.equal(r.cy, Math.floor(r.h / scale), JSON.stringify(r));
        assert.equal(r.bw, r.cx * scale);
        assert.equal(r.bh, r.cy * scale);
      });
      console.log(`ok options: ?scale=${scale} fills the window`);
    }
    // A saver filling the window starts again on the window's new size.
    await withPage('', null, async (b) => {
      await b.send('Emulation.setDeviceMetricsOverride', {width: 500, height: 300, deviceScaleFactor: 1,
        mobile: false});
      await b.waitFor("document.getElementById('screen').width === 500 && " +
        "document.getElementById('screen').height === 300 && document.body.dataset.state === 'running'");
    });
    console.log('ok options: the saver follows the window to a new size');
    const rows = [
      {query: '?size=0x5', message: /option --size: expected WxH/},
      {query: '?setting-bears=99', message: /option --setting-bears: expected a number from 1 to 25/},
      {query: '?scale=9', message: /option --scale: expected a whole number from 1 to 8/},
      {query: '?setup&setting-snows=4', message: /\?setup takes none of the settings/},
    ];
    for (const row of rows) {
      const b = await Browser.launch();
      try {
        await b.open(pageUrl + row.query);
        await b.waitFor("document.body.dataset.state === 'ended'");
        assert.match(await b.eval("document.getElementById('ended-detail').textContent"), row.message);
      } finally {
        await b.close();
      }
      console.log(`ok options: ${row.query} refused`);
    }
  },
};

if (!cases[which]) {
  console.error(`no case ${which} (${Object.keys(cases).join(', ')})`);
  process.exit(2);
}
try {
  await cases[which]();
} catch (e) {
  console.error(`FAIL ${which}: ${e.stack || e}`);
  process.exit(1);
}
