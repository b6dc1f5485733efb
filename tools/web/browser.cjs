// Debian's headless Chromium driven over its DevTools protocol (puppeteer-core),
// against a folder served on 127.0.0.1 by a small server of our own: for the
// browser tests and the measuring script.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require(path.join(__dirname, 'node_modules', 'puppeteer-core'));

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.sf2': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.json': 'application/json',
};

// Serves `root` on a free port of 127.0.0.1; gzip when asked, as a local
// server that compresses would send it. Resolves to {server, url, sent}: sent
// counts the bytes that went over the wire.
function serve(root, {gzip = false} = {}) {
  const stats = {sent: 0};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      return response.end();
    }
    let body = fs.readFileSync(file);
    const headers = {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                     'Cache-Control': 'no-store'};
    if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, {level: 6});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    stats.sent += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({server, url: `http://127.0.0.1:${server.address().port}/`, stats});
    });
  });
}

// A fresh profile each time; the sandbox goes only when running as root,
// where Chromium refuses to start with it. With {throttled: true} a hidden
// tab is slowed down as in a user's browser (puppeteer's defaults keep every
// tab running at full speed).
const kBackgroundFlags = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                          '--disable-backgrounding-occluded-windows'];
async function launch(extraArgs = [], {throttled = false} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'beatrecall-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.BR_CHROMIUM || '/usr/bin/chromium',
    // The flags above say headless; puppeteer adds none of its own for it.
    headless: false, args, userDataDir: profile,
    ignoreDefaultArgs: throttled ? kBackgroundFlags : false,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

module.exports = {serve, launch};
