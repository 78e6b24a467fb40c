// The page's download and start: its size compressed with gzip (the goal is
// at most 2 MB) and the time from the start of its loading to its first
// frame on the canvas in headless Chromium (the goal is under 1 s), over
// several fresh loads.  A benchmark, not a test: it prints and never fails
// on a figure.
//   node bench/web_bench.mjs [build/web/index.html] [loads]
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

import {Browser} from '../tests/web/browser.mjs';

const page = process.argv[2] || 'build/web/index.html';
const loads = Number(process.argv[3] || 10);
if (!fs.existsSync(page)) {
  console.error(`${page} is not built (make web)`);
  process.exit(1);
}
const raw = fs.readFileSync(page);
const gz = zlib.gzipSync(raw, {level: 9});
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`page: ${mb(raw.length)}, ${mb(gz.length)} with gzip -9 (goal: at most 2 MB)`);

const url = pathToFileURL(path.resolve(page)).href + '?size=640x480';
const firsts = [];
const b = await Browser.launch();
try {
  for (let i = 0; i < loads; ++i) {
    await b.send('Network.clearBrowserCache').catch(() => {});
    await b.open(url);
    await b.waitFor('Module.vt.firstFrameMs !== null', 10000);
    // The frame is on the screen after the next paint.
    const ms = await b.eval('new Promise((r) => requestAnimationFrame(() => r(Module.vt.firstFrameMs)))');
    firsts.push(ms);
  }
} finally {
  await b.close();
}
firsts.sort((a, c) => a - c);
const median = firsts[Math.floor(firsts.length / 2)];
console.log(`first frame after the start of loading, ${loads} loads: median ${median.toFixed(0)} ms, ` +
  `best ${firsts[0].toFixed(0)} ms, worst ${firsts[firsts.length - 1].toFixed(0)} ms (goal: under 1000 ms)`);
