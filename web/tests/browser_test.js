// The web page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1 by a server in this script.
// Keeps a screenshot of each state and ends with "N passed, N failed".
//
// Usage: node browser_test.js --site DIR --single FILE --source DIR
//          --screenshots DIR [--timing PROGRAM] [--chromium PATH]
//   --site         the assembled site folder (index.html, obrantis.wasm, ...)
//   --single       the single-file page, opened from the disk (file://)
//   --source       the project's top folder (examples/, ../shared/realdata/raw/)
//   --screenshots  where the screenshots go
//   --timing       the native reference timing program (obrantis_web_timing);
//                  without it the largest-input case is skipped
//   --obrantis     the native command line, to hold the page's files against;
//                  without it that case is skipped
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const options = {};
for (let k = 2; k < process.argv.length; k += 2) options[process.argv[k].replace(/^--/, '')] = process.argv[k + 1];
for (const needed of ['site', 'single', 'source', 'screenshots']) {
  if (!options[needed]) {
    console.error('browser_test.js: --' + needed + ' is missing');
    process.exit(2);
  }
}
const chromium = options.chromium || '/usr/lib/chromium/chromium';
const examples = path.join(options.source, 'examples');
const rawData = path.join(options.source, '..', 'shared', 'realdata', 'raw');
fs.mkdirSync(options.screenshots, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'obrantis-web-'));

// The importer's choices for the raw files that need one, applied when the
// automatic import asks for them: the choice a user would make.
const kImportChoices = {
  'ed.inp': { group: '2' },
  'geese.inp': { codes: '2-3=1' },
  'geese.txt': { count: '7', codes: '2-3=1' },
};

// ---------------------------------------------------------------- the server

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---------------------------------------------------------------- the runner

const cases = [];
function test(name, body) {
  cases.push({ name, body });
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

let browser;
let origin;
const figures = [];

/** A fresh page at `viewport`, whose downloads land in a folder of its own
 *  and whose requests to anything but this server are recorded. */
async function openPage(viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: page.downloads });
  page.foreign = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!/^(blob:|data:|file:)/.test(url) && !url.startsWith(origin + '/')) page.foreign.push(url);
  });
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(String(error)));
  return page;
}

async function load(page, url = origin + '/') {
  await page.goto(url);
  await page.waitForFunction(() => ['ready', 'unsupported'].includes(document.body.dataset.state), { timeout: 20000 });
  check(await state(page) === 'ready', 'the page did not get ready: ' + await text(page, '#support'));
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const shown = (page, selector) => page.$eval(selector, (element) => !element.closest('[hidden]'));

const kFinalStates = ['converted', 'format-error', 'failed', 'import-failed'];

/** Waits until the page has finished with what `act` started. */
async function settle(page, act) {
  await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
  await act();
  await page.waitForFunction((states) => states.includes(document.body.dataset.state),
    { timeout: 60000 }, kFinalStates);
  return state(page);
}

async function upload(page, file) {
  const input = await page.$('#file');
  // Emptied first: choosing the file already chosen changes nothing.
  await input.evaluate((element) => { element.value = ''; });
  return settle(page, () => input.uploadFile(file));
}

async function screenshot(page, name, description) {
  await page.screenshot({ path: path.join(options.screenshots, name + '.png'), fullPage: true });
  figures.push('screenshot ' + name + '.png: ' + description);
}

/** The bytes of the file the page downloads when `selector` is clicked. */
async function download(page, selector, name) {
  const target = path.join(page.downloads, name);
  fs.rmSync(target, { force: true });
  await page.click(selector);
  for (let waited = 0; waited < 10000; waited += 50) {
    if (fs.existsSync(target)) {
      const bytes = fs.readFileSync(target);
      const declared = await page.$eval(selector, (link) => link.textContent);
      if (declared.includes(bytes.length.toLocaleString('en') + ' bytes')) return bytes;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('no download of ' + name);
}

function noForeignRequests(page) {
  check(page.foreign.length === 0, 'requests to other sites: ' + page.foreign.join(', '));
  check(page.problems.length === 0, 'script errors: ' + page.problems.join('; '));
}

// ---------------------------------------------------------------- the cases

test('the dipper example gives examples/dipper.out byte for byte, shown and downloaded', async () => {
  const page = await openPage();
  await load(page);
  await screenshot(page, '01-ready', 'the page ready, before a file is chosen');
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const expected = fs.readFileSync(path.join(examples, 'dipper.out'));
  check(await text(page, '#script') === expected.toString('latin1'), 'the model script shown differs from dipper.out');
  const saved = await download(page, '#downloads a[download="obrantis.out"]', 'obrantis.out');
  check(saved.equals(expected), 'the downloaded model script differs from dipper.out');
  check((await text(page, '#console')).includes('records read'), 'no console lines');
  check(await shown(page, '#marray svg'), 'no m-array picture');
  check(await page.$$eval('#tables table', (tables) => tables.length) >= 1, 'no m-array table');
  await screenshot(page, '02-dipper-converted', 'the dipper example converted: outcome, download links, console lines, the m-array picture and table');
  noForeignRequests(page);
  await page.close();
});

test('bytes outside ASCII and CR LF line ends reach the downloads as the command line writes them', async () => {
  if (!options.obrantis) {
    figures.push('page against the command line: skipped (no --obrantis program)');
    return;
  }
  const dipper = fs.readFileSync(path.join(examples, 'dipper.txt'), 'latin1').split('\n');
  dipper[0] = 'TITLE Cincle plongeur, \xe9t\xe9 1981-1987 \xb5';  // Latin-1 bytes
  const input = path.join(scratch, 'latin1-crlf.txt');
  fs.writeFileSync(input, Buffer.from(dipper.join('\r\n'), 'latin1'));
  const folder = fs.mkdtempSync(path.join(scratch, 'cli-'));
  const cli = spawnSync(path.resolve(options.obrantis), [input], { cwd: folder });
  check(cli.status === 0, 'the command line did not convert it: ' + cli.stderr);
  const page = await openPage();
  await load(page);
  check(await upload(page, input) === 'converted', 'the page did not convert it');
  for (const name of ['obrantis.out', 'obrantis.tmp']) {
    const saved = await download(page, '#downloads a[download="' + name + '"]', name);
    check(saved.equals(fs.readFileSync(path.join(folder, name))), name + ' differs from the command line\'s');
  }
  check(await text(page, '#console') === cli.stdout.toString('latin1').replace(/\xe9/g, '\u00e9').replace(/\xb5/g, '\u00b5'),
    'the console lines differ from the command line\'s');
  await page.close();
});

test('the page is ready and converts its first file within 1 s of loading', async () => {
  const page = await openPage();
  await page.goto(origin + '/');
  const input = await page.waitForSelector('#file:not([disabled])');
  await input.uploadFile(path.join(examples, 'dipper.txt'));
  await page.waitForFunction(() => document.body.dataset.state === 'converted');
  const t = await page.evaluate(() => window.obrantisTimings);
  figures.push('module ready ' + t.moduleReadyMs.toFixed(0) + ' ms after the page started loading (instantiation ' +
    t.moduleInstantiateMs.toFixed(0) + ' ms); first conversion shown at ' + t.firstResultMs.toFixed(0) + ' ms');
  check(t.firstResultMs < 1000, 'the first conversion took until ' + t.firstResultMs.toFixed(0) + ' ms');
  await page.close();
});

test('each file shape of the real data imports and converts', async () => {
  if (!fs.existsSync(rawData)) {
    // Says so, rather than passing in silence, when the real data are not beside the project.
    figures.push('real data: skipped (no ' + rawData + ')');
    return;
  }
  const page = await openPage();
  await load(page);
  const files = fs.readdirSync(rawData).sort();
  check(files.length > 0, 'no files in ' + rawData);
  let shotFailure = false;
  let shotPreview = false;
  for (const name of files) {
    let outcome = await upload(page, path.join(rawData, name));
    if (outcome === 'import-failed') {
      const message = await text(page, '#import-failure');
      check(kImportChoices[name], name + ': the import asks for a choice this test does not know: ' + message);
      if (!shotFailure) {
        await screenshot(page, '03-import-needs-a-choice', 'the import of ' + name + ' asking for a choice: the importer\'s message and its choices');
        shotFailure = true;
      }
      outcome = await settle(page, async () => {
        for (const [field, value] of Object.entries(kImportChoices[name])) {
          await page.$eval('#' + field, (element, v) => { element.value = v; }, value);
        }
        await page.click('#apply');
      });
    }
    check(outcome === 'converted', name + ': ' + outcome + ': ' + await text(page, '#import-failure') + await text(page, '#failure'));
    check(await shown(page, '#summary'), name + ': no import summary');
    check(await page.$('#downloads a[download="obrantis.out"]'), name + ': no model script to download');
    if (!shotPreview) {
      await screenshot(page, '04-imported-and-converted', name + ' imported (the importer\'s summary as a preview) and converted');
      shotPreview = true;
    }
  }
  noForeignRequests(page);
  await page.close();
});

test('a failing input shows its diagnostic and the line it names, and offers no stale download', async () => {
  const page = await openPage();
  await load(page);
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const bad = path.join(scratch, 'bad-record.txt');
  fs.writeFileSync(bad, 'TITLE a record that cannot be read\nFORMAT (7I1,1X,I4)\nPERIODS=7\n1111110    1\n11x1000    2\n');
  check(await upload(page, bad) === 'format-error', 'the bad record was not a format error');
  const failure = await text(page, '#failure');
  check(failure.includes('input line 5'), 'the diagnostic names no line: ' + failure);
  check(await text(page, '#failure .named-line pre') === '11x1000    2', 'the named line is not shown');
  check(await page.$$eval('#downloads a, #imported-download a', (links) => links.length) === 0, 'a download is still offered');
  check(await text(page, '#script') === '', 'the earlier model script is still shown');
  check(!(await shown(page, '#marray')), 'the earlier m-array is still shown');
  await screenshot(page, '05-format-error', 'a record that cannot be read: the diagnostic, the input line it names, no downloads');

  const noPeriods = path.join(scratch, 'no-periods.txt');
  fs.writeFileSync(noPeriods, 'TITLE no periods\nFORMAT (7I1,1X,I4)\n1111110    1\n');
  check(await upload(page, noPeriods) === 'failed', 'a file without PERIODS did not fail');
  check(await shown(page, '#failure'), 'no diagnostic shown');
  check(await page.$$eval('#downloads a', (links) => links.length) === 0, 'a download is offered after a failure');
  await screenshot(page, '06-failure', 'a conversion that fails: its diagnostic, and no downloads');
  noForeignRequests(page);
  await page.close();
});

// Both times are the fastest of several runs: on a busy machine the fastest
// is the steadier figure, the cost of the conversion itself.
test('the largest benchmark input converts, within 3 times the native in-process time', async () => {
  if (!options.timing) {
    figures.push('largest benchmark input: skipped (no --timing program)');
    return;
  }
  const input = path.join(scratch, 'largest.txt');
  const native = spawnSync(options.timing, [input, '15'], { encoding: 'utf8' });
  check(native.status === 0, 'the native timing program failed: ' + native.stderr);
  const nativeMs = Number(/fastest ([\d.]+) ms/.exec(native.stdout)[1]);
  const page = await openPage();
  await load(page);
  const worker = [];
  const roundTrip = [];
  for (let n = 0; n < 15; ++n) {
    check(await upload(page, input) === 'converted', 'the largest input did not convert');
    const t = await page.evaluate(() => window.obrantisTimings);
    worker.push(t.lastConvertMs);
    roundTrip.push(t.lastRoundTripMs);
  }
  const sorted = (values) => values.slice().sort((a, b) => a - b);
  const median = (values) => sorted(values)[values.length >> 1];
  const pageMs = sorted(worker)[0];
  figures.push(native.stdout.trim());
  figures.push('page conversion of the same input in the worker: fastest ' + pageMs.toFixed(2) + ' ms, median ' +
    median(worker).toFixed(2) + ' ms (15 runs); from the file chosen to the result shown: fastest ' +
    sorted(roundTrip)[0].toFixed(0) + ' ms, median ' + median(roundTrip).toFixed(0) + ' ms');
  figures.push('page / native, fastest runs: ' + (pageMs / nativeMs).toFixed(2));
  check((await text(page, '#console')).includes('records read'), 'no records-read line');
  await screenshot(page, '07-largest-input', 'the largest benchmark input (32000 records, 60 periods) converted');
  check(pageMs <= 3 * nativeMs, 'the page took ' + pageMs.toFixed(2) + ' ms, over 3 times ' + nativeMs.toFixed(2) + ' ms');
  await page.close();
});

test('after the converter stops on a file, the next file converts', async () => {
  const page = await openPage();
  await load(page);
  // A request the worker cannot carry out stands for a module that stopped.
  const outcome = await settle(page, () => page.evaluate(() => {
    current = { name: 'broken.txt', bytes: new Uint8Array(0) };
    convert(42);
  }));
  check(outcome === 'failed', 'the stop was not reported: ' + outcome);
  check((await text(page, '#status')).includes('stopped'), 'no message about the stop');
  await page.waitForSelector('#file:not([disabled])');
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the next file did not convert');
  page.problems = [];
  await page.close();
});

test('on a phone-sized screen the page fits its width', async () => {
  const page = await openPage({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await load(page);
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, 'the page is ' + overflow + ' px wider than the screen');
  await screenshot(page, '08-phone', 'the dipper example converted on a phone-sized screen (390 x 844)');
  await page.close();
});

test('every control has a label and the file can be chosen from the keyboard', async () => {
  const page = await openPage();
  await load(page);
  const unlabelled = await page.$$eval('input, select, button, textarea', (controls) => controls
    .filter((c) => !(c.labels && c.labels.length) && !c.getAttribute('aria-label') && !c.textContent.trim())
    .map((c) => c.id || c.outerHTML));
  check(unlabelled.length === 0, 'controls without a label: ' + unlabelled.join(', '));
  let reached = false;
  for (let n = 0; n < 10 && !reached; ++n) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement && document.activeElement.id === 'file');
  }
  check(reached, 'the file chooser cannot be reached with the Tab key');
  await page.close();
});

test('the single-file page converts the dipper example when opened from the disk, offline', async () => {
  const page = await openPage();
  await page.setOfflineMode(true);
  await load(page, 'file://' + path.resolve(options.single));
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const expected = fs.readFileSync(path.join(examples, 'dipper.out'));
  const saved = await download(page, '#downloads a[download="obrantis.out"]', 'obrantis.out');
  check(saved.equals(expected), 'the downloaded model script differs from dipper.out');
  await screenshot(page, '09-single-file', 'the single-file page opened from the disk (file://), the dipper example converted');
  noForeignRequests(page);
  await page.close();
});

test('the hosted page opened from the disk points to the single-file page', async () => {
  const page = await openPage();
  await page.goto('file://' + path.resolve(options.site, 'index.html'));
  await page.waitForFunction(() => ['ready', 'unsupported'].includes(document.body.dataset.state), { timeout: 20000 });
  const message = await text(page, '#support');
  check(await state(page) === 'unsupported' && message.includes('obrantis.html'), 'no pointer to obrantis.html: ' + message);
  await page.close();
});

test('a browser without WebAssembly SIMD or exceptions is told which browsers work', async () => {
  const page = await openPage();
  await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  await page.goto(origin + '/');
  await page.waitForFunction(() => document.body.dataset.state === 'unsupported');
  const message = await text(page, '#support');
  check(/SIMD/.test(message) && /exceptions/.test(message) && /Firefox/.test(message), 'unclear message: ' + message);
  check(await page.$eval('#file', (input) => input.disabled), 'the file chooser is still enabled');
  await screenshot(page, '10-unsupported-browser', 'a browser lacking WebAssembly SIMD and exceptions: the message naming the browsers that work');
  await page.close();
});

// ---------------------------------------------------------------- main

async function main() {
  const site = await serve(path.resolve(options.site));
  origin = 'http://127.0.0.1:' + site.address().port;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(scratch, 'profile-')),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  console.log('browser: ' + await browser.version());
  let passed = 0;
  let failed = 0;
  for (const { name, body } of cases) {
    try {
      await body();
      ++passed;
      console.log('ok     ' + name);
    } catch (error) {
      ++failed;
      console.log('FAILED ' + name + '\n       ' + error.message);
    }
  }
  await browser.close();
  site.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  for (const figure of figures) console.log('  ' + figure);
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  if (browser) browser.close();
  process.exitCode = 1;
});
