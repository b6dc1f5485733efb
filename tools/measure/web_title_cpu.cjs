// The title's main-thread share of a core for one or more builds of the page,
// loaded in turn in the same headless Chromium, so that builds are compared
// under the same load of the machine; with --profile, the functions that take
// the time (a build linked with --profiling-funcs names its wasm functions).
// Reports; asserts nothing.
//   node tools/measure/web_title_cpu.cjs [--rounds N] [--seconds S] [--profile] SITE...
'use strict';
const path = require('path');
const {serve, launch} = require(path.join(__dirname, '..', 'web', 'browser.cjs'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const options = {rounds: 3, seconds: 8, profile: false};
const sites = [];
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--profile') options.profile = true;
  else if ((a === '--rounds' || a === '--seconds') && i + 1 < process.argv.length) options[a.slice(2)] = Number(process.argv[++i]);
  else if (a.startsWith('--')) {
    console.error('usage: web_title_cpu.cjs [--rounds N] [--seconds S] [--profile] SITE...');
    process.exit(2);
  } else sites.push(path.resolve(a));
}
if (sites.length === 0) sites.push(path.join(__dirname, '..', '..', 'build-web', 'site'));

// Self time by function, the largest first, as shares of the profile's span.
function printProfile(site, p) {
  const nodes = new Map(p.nodes.map((n) => [n.id, n]));
  const self = new Map();
  for (let k = 0; k < p.samples.length; ++k) {
    const frame = nodes.get(p.samples[k]).callFrame;
    const name = frame.functionName || `(anonymous, ${frame.url.split('/').pop()})`;
    self.set(name, (self.get(name) || 0) + p.timeDeltas[k]);
  }
  const span = p.endTime - p.startTime;
  console.log(`${site}: profile of ${(span / 1e3).toFixed(0)} ms, self time`);
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`  ${(100 * t / span).toFixed(3).padStart(7)} %  ${name.slice(0, 120)}`);
}

async function main() {
  const servers = await Promise.all(sites.map((s) => serve(s, {gzip: true})));
  const {browser, close} = await launch();
  const busy = sites.map(() => []);
  try {
    for (let r = 0; r < options.rounds; ++r) {
      for (let i = 0; i < sites.length; ++i) {
        const page = await browser.newPage();
        await page.setViewport({width: 640, height: 400});
        await page.goto(servers[i].url + '?no-offline');
        await page.waitForFunction(() => BeatrecallPage.firstFrameAt() > 0, {timeout: 30000});
        await sleep(1500);
        const cdp = options.profile ? await page.target().createCDPSession() : null;
        if (cdp) {
          await cdp.send('Profiler.enable');
          await cdp.send('Profiler.setSamplingInterval', {interval: 100});
          await cdp.send('Profiler.start');
        }
        const m0 = await page.metrics();
        const t0 = Date.now();
        await sleep(options.seconds * 1000);
        const m1 = await page.metrics();
        busy[i].push(100 * (m1.TaskDuration - m0.TaskDuration) / ((Date.now() - t0) / 1000));
        if (cdp) printProfile(sites[i], (await cdp.send('Profiler.stop')).profile);
        await page.close();
      }
    }
  } finally {
    await close();
    for (const s of servers) s.server.close();
  }
  sites.forEach((site, i) => {
    const sorted = [...busy[i]].sort((a, b) => a - b);
    console.log(`${site}: title's main thread busy, % of a core: ${busy[i].map((v) => v.toFixed(2)).join(' ')}; ` +
                `median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} (goal <= 3 %)`);
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
