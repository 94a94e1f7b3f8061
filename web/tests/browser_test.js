// The web page in real browsers: Debian's chromium (headless) and
// firefox-esr (headless, through WebDriver BiDi), both driven by
// puppeteer-core, the page served from 127.0.0.1 by a server in this script.
// Every case runs in each engine. Keeps a screenshot of each state and ends
// with "N passed, N failed".
//
// Usage: node browser_test.js --site DIR --single FILE --source DIR
//          --screenshots DIR [--timing PROGRAM] [--obrantis PROGRAM]
//          [--engines chromium,firefox] [--chromium PATH] [--firefox PATH] [--only REGEX]
//   --site         the assembled site folder (index.html, obrantis.wasm, ...)
//   --single       the single-file page, opened from the disk (file://)
//   --source       the project's top folder (examples/, ../shared/realdata/raw/)
//   --screenshots  where the screenshots go (one folder per engine)
//   --timing       the native reference timing program (obrantis_web_timing);
//                  without it the largest-input case is skipped
//   --obrantis     the native command line, to hold the page's files against;
//                  without it that case is skipped
//   --engines      the engines to run, of chromium and firefox (default both)
//   --only         only the cases whose names match this regular expression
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
const engines = (options.engines || 'chromium,firefox').split(',');
const examples = path.join(options.source, 'examples');
const rawData = path.join(options.source, '..', 'shared', 'realdata', 'raw');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'obrantis-web-'));

// The answers a user gives to the raw files' choices, by the kind of choice:
// a count column's value, or each code's meaning.
const kImportAnswers = {
  'ed.inp': { count_column: '2' },
  'geese.inp': { code_meanings: { 2: '1', 3: '1' } },
  'geese.txt': { count_column: '7', code_meanings: { 2: '1', 3: '1' } },
};

// ---------------------------------------------------------------- fixtures

/** A file in the scratch folder holding `text` (or bytes). */
function fixture(name, text) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}

/** Numbers from a fixed seed, so that each run sees the same files. */
function random(seed) {
  let x = seed;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
}

/** An obrantis input file of `periods` periods and `records` records of one animal each. */
function obrantisInput(title, periods, records, seed = 7) {
  const next = random(seed);
  const lines = ['TITLE ' + title, 'FORMAT (' + periods + 'I1,1X,I4)', 'PERIODS=' + periods];
  for (let r = 0; r < records; ++r) {
    const first = Math.floor(next() * (periods - 1));
    let history = '';
    for (let p = 0; p < periods; ++p) history += p < first ? '0' : p === first ? '1' : next() < 0.35 ? '1' : '0';
    lines.push(history + '    1');
  }
  return lines.join('\n') + '\n';
}

/** History strings with one count column, about `megabytes` MB of them. */
function largeHistories(megabytes) {
  const next = random(11);
  const lines = [];
  let size = 0;
  while (size < megabytes * 1024 * 1024) {
    let history = '';
    for (let p = 0; p < 12; ++p) history += next() < 0.3 ? '1' : '0';
    if (!history.includes('1')) history = '100000000000';
    const line = history + ' ' + (1 + Math.floor(next() * 3)) + ' ;\n';
    lines.push(line);
    size += line.length;
  }
  return lines.join('');
}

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
let engine;           // 'chromium' or 'firefox'
let downloadFolder;   // where the browser saves downloads (Firefox: one folder for all pages)
let origin;
let figures = [];
let screenshots;

/** A fresh page at `viewport`, whose downloads land in a folder of its own
 *  (Chromium; Firefox saves them all in one), whose requests to anything but
 *  this server are recorded, and whose policy violations are recorded in
 *  window.policyViolations. */
async function openPage(viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (engine === 'chromium') {
    page.downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: page.downloads });
  } else {
    page.downloads = downloadFolder;
  }
  page.foreign = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!/^(blob:|data:|file:)/.test(url) && !url.startsWith(origin + '/')) page.foreign.push(url);
  });
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.policyViolations.push(event.effectiveDirective + ' ' + (event.blockedURI || ''));
    });
  });
  return page;
}

async function load(page, url = origin + '/') {
  // The page's readiness is awaited below, so navigation waits only for the document. Headless
  // Firefox now and then leaves a navigation unanswered; it is tried once more before the case fails.
  try {
    await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 30000 });
  } catch (error) {
    console.log('       (navigation to ' + url + ' tried again: ' + error.message.split('.')[0] + ')');
    await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 30000 });
  }
  await page.waitForFunction(() => ['ready', 'unsupported'].includes(document.body.dataset.state), { timeout: 20000 });
  check(await state(page) === 'ready', 'the page did not get ready: ' + await text(page, '#support'));
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const shown = (page, selector) => page.$eval(selector, (element) => !element.closest('[hidden]'));

const kFinalStates = ['converted', 'format-error', 'failed', 'import-failed', 'not-text'];

/** Waits until the page has finished with what `act` started. */
async function settle(page, act, timeout = 60000) {
  await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
  await act();
  await page.waitForFunction((states) => states.includes(document.body.dataset.state), { timeout }, kFinalStates);
  return state(page);
}

async function upload(page, file, timeout) {
  const input = await page.$('#file');
  // Emptied first: choosing the file already chosen changes nothing.
  await input.evaluate((element) => { element.value = ''; });
  return settle(page, () => input.uploadFile(file), timeout);
}

async function screenshot(page, name, description) {
  await page.screenshot({ path: path.join(screenshots, name + '.png'), fullPage: true });
  figures.push('screenshot ' + engine + '/' + name + '.png: ' + description);
}

/** The bytes of the file the page downloads when `selector` is clicked. */
async function download(page, selector, name) {
  const target = path.join(page.downloads, name);
  fs.rmSync(target, { force: true });
  await page.click(selector);
  for (let waited = 0; waited < 15000; waited += 50) {
    if (fs.existsSync(target)) {
      const bytes = fs.readFileSync(target);
      const declared = await page.$eval(selector, (link) => link.textContent);
      if (declared.includes(bytes.length.toLocaleString('en') + ' bytes')) return bytes;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('no download of ' + name);
}

async function noForeignRequests(page) {
  check(page.foreign.length === 0, 'requests to other sites: ' + page.foreign.join(', '));
  check(page.problems.length === 0, 'script errors: ' + page.problems.join('; '));
  const violations = await page.evaluate(() => window.policyViolations);
  check(violations.length === 0, 'the page\'s own work broke its policy: ' + violations.join(', '));
}

/** Answers the choices the import asks for from `answers` (by the kind of
 *  choice) until the file converts or no answer is known. */
async function answerChoices(page, name, answers) {
  let outcome = await state(page);
  if (outcome === 'import-failed' && answers && answers.more) {
    // Options the importer cannot find by itself, given under "More options".
    outcome = await settle(page, async () => {
      await page.click('#more-options summary');
      for (const [name, value] of Object.entries(answers.more)) await page.select('#options [name="' + name + '"]', value);
      await page.click('#reimport');
    });
  }
  for (let round = 0; round < 4 && outcome === 'import-failed'; ++round) {
    const kind = await page.$eval('#choice', (box) => box.dataset.kind || '');
    check(answers && answers[kind] !== undefined, name + ': the import asks a choice this test does not know (' + kind +
      '): ' + await text(page, '#import-failure'));
    outcome = await settle(page, async () => {
      await page.evaluate((kind, answer) => {
        if (kind === 'code_meanings') {
          for (const [code, meaning] of Object.entries(answer)) {
            document.querySelector('#choice select[data-code="' + CSS.escape(code) + '"]').value = meaning;
          }
        } else {
          document.querySelector('#choice input[type=radio][value="' + CSS.escape(answer) + '"]').checked = true;
        }
      }, kind, answers[kind]);
      await page.click('#apply');
    });
  }
  return outcome;
}

/** The memory of the browser's processes in MB: the proportional set size,
 *  summed over the browser and every process under it. */
function browserMemoryMb() {
  const root = browser.process().pid;
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  let kb = 0;
  for (const pid of tree) {
    try {
      const rollup = fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'utf8');
      kb += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  return kb / 1024;
}

/** Collects what garbage the engine lets a test collect, then waits for the
 *  memory to settle; the lowest of several readings. */
async function settledMemoryMb(page) {
  let lowest = Infinity;
  for (let k = 0; k < 8; ++k) {
    await page.evaluate(() => { if (typeof window.gc === 'function') window.gc(); });
    await new Promise((resolve) => setTimeout(resolve, 500));
    lowest = Math.min(lowest, browserMemoryMb());
  }
  return lowest;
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
  check(await page.$eval('#outcome', (outcome) => outcome.className) === 'outcome-good', 'no plain "converted"');
  await screenshot(page, '02-dipper-converted', 'the dipper example converted: outcome, download links, console lines, the m-array picture and table');
  await noForeignRequests(page);
  await page.close();
});

test('bytes outside ASCII and CR LF line ends reach the downloads as the command line writes them', async () => {
  if (!options.obrantis) {
    figures.push('page against the command line: skipped (no --obrantis program)');
    return;
  }
  const dipper = fs.readFileSync(path.join(examples, 'dipper.txt'), 'latin1').split('\n');
  dipper[0] = 'TITLE Cincle plongeur, \xe9t\xe9 1981-1987 \xb5';  // Latin-1 bytes
  const input = fixture('latin1-crlf.txt', Buffer.from(dipper.join('\r\n'), 'latin1'));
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

test('each file shape of the real data imports and converts, its choices answered with the controls', async () => {
  if (!fs.existsSync(rawData)) {
    // Says so, rather than passing in silence, when the real data are not beside the project.
    figures.push('real data: skipped (no ' + rawData + ')');
    return;
  }
  const page = await openPage();
  await load(page);
  const files = fs.readdirSync(rawData).sort();
  check(files.length > 0, 'no files in ' + rawData);
  let shot = false;
  for (const name of files) {
    let outcome = await upload(page, path.join(rawData, name));
    if (outcome === 'import-failed' && !shot) {
      await screenshot(page, '03-import-needs-a-choice', 'the import of ' + name + ' asking for a choice with controls');
      shot = true;
    }
    try {
      outcome = await answerChoices(page, name, kImportAnswers[name]);
    } catch (error) {
      throw new Error(name + ': ' + error.message + ' (' + await text(page, '#status') + '; ' + await text(page, '#command') + ')');
    }
    check(outcome === 'converted', name + ': ' + outcome + ': ' + await text(page, '#import-failure') + await text(page, '#failure'));
    check(await shown(page, '#summary'), name + ': no import summary');
    check((await text(page, '#command')).startsWith('obrantis import ' + name), name + ': no command line');
    check(await page.$('#downloads a[download="obrantis.out"]'), name + ': no model script to download');
    if (name === 'ed.inp') {
      await screenshot(page, '04-imported-and-converted', name + ' imported after its choice (the command line, the summary) and converted');
    }
  }
  await noForeignRequests(page);
  await page.close();
});

test('codes other than 0 and 1 are asked one by one, with nothing chosen for them, and marked when left out', async () => {
  const file = fixture('codes.txt', '1 0 2 0\n1 1 0 0\n0 1 1 2\n1 0 1 1\n1 1 . 1\n');
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'import-failed', 'the import did not ask about the codes');
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'code_meanings', 'the choice is not about the codes');
  const selects = await page.$$eval('#choice select', (all) => all.map((s) => ({ code: s.dataset.code, value: s.value,
    label: s.labels[0].textContent, note: s.getAttribute('aria-describedby') ? document.getElementById(s.getAttribute('aria-describedby')).textContent : '' })));
  const byCode = Object.fromEntries(selects.map((s) => [s.code, s]));
  check(byCode['2'] && byCode['2'].value === '', 'code 2 has a meaning before the user gave one: ' + JSON.stringify(selects));
  check(!byCode['0'] || byCode['0'].value === '0', 'code 0 does not start as not caught');
  check(/found 2 times/.test(byCode['2'].note), 'code 2\'s count is not shown: ' + byCode['2'].note);
  // Left out: marked on its control, and nothing is imported.
  await page.click('#apply');
  check(await page.$eval('#choice select[data-code="2"]', (s) => s.getAttribute('aria-invalid')) === 'true',
    'the unanswered code is not marked');
  check(await state(page) === 'import-failed', 'the import went on without an answer');
  await screenshot(page, '11-codes-asked', 'a code other than 0 and 1: one select per code with its count, nothing chosen, marked when left out');
  const outcome = await settle(page, async () => {
    await page.select('#choice select[data-code="2"]', 'lost');
    for (const other of await page.$$('#choice select')) {
      if (await other.evaluate((s) => s.value === '')) await other.select('0');
    }
    await page.click('#apply');
  });
  check(outcome === 'converted', 'the answered import did not convert: ' + outcome + ' ' + await text(page, '#import-failure'));
  const command = await text(page, '#command');
  check(/--codes \S*2=lost/.test(command), 'the command line does not carry the codes: ' + command);
  await screenshot(page, '12-codes-answered', 'the codes answered: the import converted, the same import as a command line');
  await noForeignRequests(page);
  await page.close();
});

test('count columns are asked as radio buttons with their totals, and adding them up is one of them', async () => {
  const file = fixture('two-groups.inp', '1101 3 1;\n0110 2 4;\n1000 1 0;\n0011 0 2;\n');
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'import-failed', 'the import did not ask which count column');
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'count_column', 'the choice is not about the count column');
  const labels = await page.$$eval('#choice input[type=radio]', (all) => all.map((r) => r.labels[0].textContent));
  check(labels.length === 3 && labels.some((l) => /added up/.test(l)), 'no radio per column and none adding up: ' + labels.join(' | '));
  check(labels.some((l) => /6 animals/.test(l)) && labels.some((l) => /7 animals/.test(l)), 'the totals are not shown: ' + labels.join(' | '));
  await page.click('#apply');
  check(await page.$eval('#choice fieldset', (f) => f.getAttribute('aria-invalid')) === 'true', 'no answer, yet nothing marked');
  await screenshot(page, '13-count-columns-asked', 'two count columns: a radio button each with its total, and adding them up');
  const outcome = await settle(page, async () => {
    await page.evaluate(() => { [...document.querySelectorAll('#choice input[type=radio]')].find((r) => /added up/.test(r.labels[0].textContent)).checked = true; });
    await page.click('#apply');
  });
  check(outcome === 'converted', 'pooling did not convert: ' + outcome);
  check(/ --pool /.test(await text(page, '#command')), 'the command line does not pool');

  // Many whole-number columns: how many of them are counts is asked the same way.
  const many = fixture('covariates.inp', '1101 3 1 0 2 25;\n0110 2 4 1 3 31;\n1000 1 0 1 2 18;\n');
  check(await upload(page, many) === 'import-failed', 'the import did not ask how many columns are counts');
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'count_columns', 'the choice is not about the number of count columns');
  const counted = await settle(page, async () => {
    await page.evaluate(() => { document.querySelector('#choice input[type=radio][value="2"]').checked = true; });
    await page.click('#apply');
  });
  check(counted === 'import-failed' || counted === 'converted', 'two count columns did not import: ' + counted);
  check(/--counts 2/.test(await text(page, '#command')), 'the command line does not carry --counts 2: ' + await text(page, '#command'));
  await page.close();
});

test('a table\'s group column, chosen under "More options", is asked as a select of its levels with animals per level', async () => {
  const file = fixture('groups.csv', 'id,sex,ch\n1,F,1101\n2,M,0110\n3,F,1000\n4,M,0011\n5,F,0101\n');
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'converted', 'the table did not convert');
  check(await shown(page, '#group-column'), 'no group column offered');
  let outcome = await settle(page, async () => {
    await page.click('#more-options summary');
    await page.select('#group-column', 'sex');
    await page.click('#reimport');
  });
  check(outcome === 'import-failed', 'the level was not asked: ' + outcome);
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'group_level', 'the choice is not about the group\'s level: ' +
    await page.$eval('#choice', (box) => box.dataset.kind));
  const choices = await page.$$eval('#choice select option', (all) => all.map((o) => o.textContent));
  check(choices.some((c) => /F.*3 animals/.test(c)), 'no level with its animals: ' + choices.join(' | '));
  await screenshot(page, '14-group-level-asked', 'a table\'s group column: its levels in a select, with animals per level');
  outcome = await settle(page, async () => {
    await page.select('#choice select', 'F');
    await page.click('#apply');
  });
  check(outcome === 'converted', 'the level chosen did not convert: ' + outcome + ' ' + await text(page, '#import-failure'));
  check(/--group sex=F/.test(await text(page, '#command')), 'the command line does not carry the level: ' + await text(page, '#command'));
  await page.close();
});

test('competing history readings of a table are radio buttons naming their columns', async () => {
  const file = fixture('two-histories.csv', 'id,first,second\n1,1101,0110\n2,0110,1011\n3,1000,0011\n');
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'import-failed', 'the import did not ask which histories');
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'history_columns', 'the choice is not about the histories');
  const labels = await page.$$eval('#choice input[type=radio]', (all) => all.map((r) => r.labels[0].textContent));
  check(labels.length === 2 && /first/.test(labels[0]) && /second/.test(labels[1]), 'no radio naming each column: ' + labels.join(' | '));
  await screenshot(page, '20-history-columns-asked', 'two columns of history strings: a radio button each, naming its column');
  const outcome = await settle(page, async () => {
    await page.evaluate(() => { document.querySelectorAll('#choice input[type=radio]')[1].checked = true; });
    await page.click('#apply');
  });
  check(outcome === 'converted', 'the reading chosen did not convert: ' + outcome + ' ' + await text(page, '#import-failure'));
  check(/--history second/.test(await text(page, '#command')), 'the command line does not carry the histories: ' + await text(page, '#command'));
  await page.close();
});

test('one row per capture: selects for the ID, the occasion and its unit, then the date order as radio buttons', async () => {
  const file = fixture('captures.csv', 'tag,date,sex\nA1,3/5/2021,F\nA2,3/5/2021,M\nA1,4/6/2021,F\nA3,4/6/2021,F\nA2,7/7/2021,M\n');
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'import-failed', 'the table without histories imported');
  check(await page.$eval('#choice', (box) => box.dataset.kind) === 'capture_columns', 'no controls for one row per capture');
  await page.click('#apply');
  check(await page.$eval('#choice select[data-option="id"]', (s) => s.getAttribute('aria-invalid')) === 'true', 'no ID chosen, yet not marked');
  await page.select('#choice select[data-option="id"]', 'tag');
  await page.select('#choice select[data-option="occasion"]', 'date');
  await page.select('#choice select[data-option="occasion_by"]', 'month');
  // A lost-flag column without its value is marked; with it, it is taken.
  await page.select('#choice select[data-option="lost"]', 'sex');
  await page.click('#apply');
  check(await page.$eval('#choice input[type=text]', (input) => input.getAttribute('aria-invalid')) === 'true',
    'a lost-flag column without its value is not marked');
  await page.type('#choice input[type=text]', 'dead');
  await screenshot(page, '21-captures-asked', 'one row per capture: selects for the ID, the occasion, its unit and order, and the lost flag');
  let outcome = await settle(page, () => page.click('#apply'));
  if (outcome === 'import-failed' && await page.$eval('#choice', (box) => box.dataset.kind) === 'date_order') {
    const labels = await page.$$eval('#choice input[type=radio]', (all) => all.map((r) => r.labels[0].textContent));
    check(labels.some((l) => /5 March 2021/.test(l)) && labels.some((l) => /3 May 2021/.test(l)), 'the orders are not shown as dates: ' + labels.join(' | '));
    await screenshot(page, '22-date-order-asked', 'dates that read both ways: a radio button for each order, with the date it makes');
    outcome = await settle(page, async () => {
      await page.evaluate(() => { document.querySelector('#choice input[type=radio][value="dmy"]').checked = true; });
      await page.click('#apply');
    });
  }
  check(outcome === 'converted', 'the captures did not convert: ' + outcome + ' ' + await text(page, '#import-failure'));
  const command = await text(page, '#command');
  check(/--id tag --occasion date --occasion-by month --date-order dmy --lost sex=dead/.test(command), 'the command line does not carry the columns: ' + command);
  await page.close();
});

test('a failing input shows its diagnostic and the line it names, and offers no stale download', async () => {
  const page = await openPage();
  await load(page);
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const bad = fixture('bad-record.txt', 'TITLE a record that cannot be read\nFORMAT (7I1,1X,I4)\nPERIODS=7\n1111110    1\n11x1000    2\n');
  check(await upload(page, bad) === 'format-error', 'the bad record was not a format error');
  const failure = await text(page, '#failure');
  check(failure.includes('input line 5'), 'the diagnostic names no line: ' + failure);
  check(await text(page, '#failure .named-line pre') === '11x1000    2', 'the named line is not shown');
  check(await page.$$eval('#downloads a, #imported-download a', (links) => links.length) === 0, 'a download is still offered');
  check(await text(page, '#script') === '', 'the earlier model script is still shown');
  check(!(await shown(page, '#marray')), 'the earlier m-array is still shown');
  await screenshot(page, '05-format-error', 'a record that cannot be read: the diagnostic, the input line it names, no downloads');

  const noPeriods = fixture('no-periods.txt', 'TITLE no periods\nFORMAT (7I1,1X,I4)\n1111110    1\n');
  check(await upload(page, noPeriods) === 'failed', 'a file without PERIODS did not fail');
  check(await shown(page, '#failure'), 'no diagnostic shown');
  check(await page.$$eval('#downloads a', (links) => links.length) === 0, 'a download is offered after a failure');
  await screenshot(page, '06-failure', 'a conversion that fails: its diagnostic, and no downloads');
  await noForeignRequests(page);
  await page.close();
});

test('a conversion with warnings is "converted, with N warnings", not a plain "converted"', async () => {
  const file = fixture('over-32000.txt', obrantisInput('more records than are tallied', 5, 32005));
  const page = await openPage();
  await load(page);
  check(await upload(page, file) === 'converted', 'the file did not convert');
  check(await page.$eval('#outcome', (outcome) => outcome.className) === 'outcome-warn', 'the outcome is not amber');
  check(/converted, with 1 warning/.test(await text(page, '#outcome')), 'the outcome does not count the warning: ' + await text(page, '#outcome'));
  check(/input line 32004/.test(await text(page, '#warning-list')), 'the warning names no line');
  await screenshot(page, '15-converted-with-warnings', 'a conversion with a warning (records past 32,000 not tallied): the amber outcome');
  await page.close();
});

test('a file that is not text says so plainly, whatever its bytes', async () => {
  const page = await openPage();
  await load(page);
  const next = random(3);
  const bytes = Buffer.alloc(200000);
  for (let k = 0; k < bytes.length; ++k) bytes[k] = Math.floor(next() * 256);
  for (const [name, content] of [['random.bin', bytes], ['sheet.xlsx', Buffer.concat([Buffer.from('PK\x03\x04'), bytes.subarray(0, 1000)])]]) {
    check(await upload(page, fixture(name, content)) === 'not-text', name + ' was not refused as not text: ' + await state(page));
    const message = await text(page, '#file-problem');
    check(message.includes('is not a text file of capture histories'), name + ': unclear message: ' + message);
    check(!(await shown(page, '#import')), name + ': the import asks for choices anyway');
  }
  await screenshot(page, '16-not-text', 'a file that is not text (a spreadsheet workbook): said plainly, no choices offered');
  await page.close();
});

test('the policy blocks an injected inline script, handler, javascript: address and foreign script, and allows no eval, and the user\'s text shows literally', async () => {
  for (const [where, url] of [['hosted', origin + '/'], ['single-file', 'file://' + path.resolve(options.single)]]) {
    const page = await openPage();
    await load(page, url);
    const outcome = await page.evaluate(async () => {
      const ran = [];
      window.mark = (what) => ran.push(what);
      const inline = document.createElement('script');
      inline.textContent = 'window.mark("inline script")';
      document.body.append(inline);
      const holder = document.createElement('div');
      holder.innerHTML = '<img src="data:," onerror="window.mark(\'handler\')"><img src="x:y" onerror="window.mark(\'handler\')">';
      document.body.append(holder);
      const link = document.createElement('a');
      link.href = 'javascript:window.mark("javascript: address")';
      document.body.append(link);
      link.click();
      const foreign = document.createElement('script');
      // Another origin on this machine: the policy must stop it before any request is made.
      foreign.src = 'http://127.0.0.2:9/injected.js';
      document.body.append(foreign);
      await new Promise((resolve) => setTimeout(resolve, 500));
      return { ran, violations: window.policyViolations.slice() };
    });
    check(outcome.ran.length === 0, where + ': injected code ran: ' + outcome.ran.join(', '));
    // The test's own evaluation may call eval (a debugger's right), so that
    // eval is refused is read from the policy itself.
    const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
    check(/default-src 'none'/.test(policy) && !/'unsafe-eval'|'unsafe-inline'/.test(policy), where + ': the policy allows more: ' + policy);
    const directives = outcome.violations.join(' | ');
    check(/script-src/.test(directives), where + ': no script-src violation reported: ' + directives);
    // Blocked by the policy, so never fetched (Chromium still reports the
    // request it did not send).
    check(outcome.violations.some((v) => v.includes('127.0.0.2')), where + ': the foreign script was not blocked by the policy');
    check(engine === 'chromium' || !page.foreign.some((u) => u.includes('127.0.0.2')), where + ': the foreign script was requested');
    figures.push('policy (' + engine + ', ' + where + '): ' + outcome.violations.length + ' violations reported: ' + directives);
    if (where === 'hosted') {
      // The user's text (a header with markup, the file's name) is shown as text.
      const file = fixture('<b>name&amp;.csv', 'id,<img src=x onerror=window.mark(1)>,ch\n1,a,1101\n2,b,0110\n');
      await upload(page, file);
      const literal = await page.evaluate(() => document.body.textContent.includes('<img src=x onerror=window.mark(1)>') &&
        document.body.textContent.includes('<b>name&amp;.csv') && !document.querySelector('main img, main b'));
      check(literal, 'the user\'s text was not shown literally');
      await screenshot(page, '17-text-shown-literally', 'a file whose name and header hold markup: shown as text, nothing ran');
    }
    page.problems = [];
    await page.close();
  }
});

test('a 50 MB file: the status changes at once, a progress bar, no main-thread task over 50 ms, memory given back', async () => {
  const large = fixture('large.inp', largeHistories(50));
  const small = path.join(examples, 'dipper.txt');
  const page = await openPage();
  await load(page);
  const before = await settledMemoryMb(page);
  if (engine === 'chromium') {
    // The progress bar's screenshot, in a run of its own: taking it holds up the page.
    await settle(page, async () => {
      await (await page.$('#file')).uploadFile(large);
      await page.waitForFunction(() => !document.getElementById('progress-box').hidden, { timeout: 10000 });
      await page.screenshot({ path: path.join(screenshots, '18-progress.png') });
      figures.push('screenshot ' + engine + '/18-progress.png: a 50 MB file being read: the status and the progress bar');
    }, 180000);
    await page.$eval('#file', (element) => { element.value = ''; });
  }
  await page.evaluate(() => {
    window.statusSeen = [];
    window.progressSeen = 0;
    window.longestTaskMs = 0;
    new MutationObserver(() => window.statusSeen.push(document.getElementById('status').textContent))
      .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => { if (!document.getElementById('progress-box').hidden) ++window.progressSeen; })
      .observe(document.getElementById('progress-box'), { attributes: true, subtree: true });
    if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      window.longTaskMeasure = 'long-task observer';
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTaskMs = Math.max(window.longestTaskMs, entry.duration);
      }).observe({ type: 'longtask' });
    } else {
      // Engines without long-task entries: the longest gap between tasks
      // queued back to back is the longest task between them.
      window.longTaskMeasure = 'gaps between queued tasks';
      const channel = new MessageChannel();
      let last = performance.now();
      channel.port1.onmessage = () => {
        const now = performance.now();
        window.longestTaskMs = Math.max(window.longestTaskMs, now - last);
        last = now;
        if (!window.stopGaps) setTimeout(() => channel.port2.postMessage(0), 4);
      };
      channel.port2.postMessage(0);
    }
  });
  const started = Date.now();
  let peak = 0;
  const sampler = setInterval(() => { peak = Math.max(peak, browserMemoryMb()); }, 300);
  const outcome = await settle(page, async () => (await page.$('#file')).uploadFile(large), 180000);
  clearInterval(sampler);
  const seconds = (Date.now() - started) / 1000;
  const seen = await page.evaluate(() => ({ status: window.statusSeen, progress: window.progressSeen,
    longest: window.longestTaskMs, measure: window.longTaskMeasure }));
  await page.evaluate(() => { window.stopGaps = true; });
  check(outcome === 'converted', 'the 50 MB file did not convert: ' + outcome + ' ' + await text(page, '#import-failure'));
  check(/^Reading large\.inp … 50\.\d MB$/.test(seen.status[0] || ''), 'the first status was not "Reading …": ' + seen.status[0]);
  check(seen.progress > 0, 'no progress bar was shown');
  const afterLarge = browserMemoryMb();
  check(await upload(page, small) === 'converted', 'the small file did not convert');
  const after = await settledMemoryMb(page);
  // The long-task observer reports tasks of 50 ms and more only.
  const longest = seen.longest > 0 ? seen.longest.toFixed(0) + ' ms' : 'none of 50 ms or more';
  figures.push('50 MB file (' + engine + '): converted in ' + seconds.toFixed(1) + ' s; longest main-thread task ' +
    longest + ' (' + seen.measure + '); browser memory ready ' + before.toFixed(0) + ' MB, peak ' +
    peak.toFixed(0) + ' MB, after the 50 MB file ' + afterLarge.toFixed(0) + ' MB, after a small file ' + after.toFixed(0) + ' MB');
  check(seen.longest <= 50, 'a main-thread task took ' + seen.longest.toFixed(0) + ' ms');
  check(after - before <= 50, 'the browser kept ' + (after - before).toFixed(0) + ' MB after a small file');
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
  figures.push('page conversion of the same input in the worker (' + engine + '): fastest ' + pageMs.toFixed(2) + ' ms, median ' +
    median(worker).toFixed(2) + ' ms (15 runs); from the file chosen to the result shown: fastest ' +
    sorted(roundTrip)[0].toFixed(0) + ' ms, median ' + median(roundTrip).toFixed(0) + ' ms');
  figures.push('page / native, fastest runs (' + engine + '): ' + (pageMs / nativeMs).toFixed(2));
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
    current = { name: 'broken.txt', file: 42 };
    runFile();
  }));
  check(outcome === 'failed', 'the stop was not reported: ' + outcome);
  check((await text(page, '#status')).includes('stopped'), 'no message about the stop');
  await page.waitForSelector('#file:not([disabled])');
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the next file did not convert');
  page.problems = [];
  await page.close();
});

test('on a phone-sized screen the page fits its width and a 29-period picture\'s labels stay legible', async () => {
  const page = await openPage({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await load(page);
  check(await upload(page, fixture('thirty.txt', obrantisInput('thirty occasions', 30, 400))) === 'converted', 'the 30-period file did not convert');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, 'the page is ' + overflow + ' px wider than the screen');
  const smallest = await page.$$eval('svg.share text', (texts) => Math.min(...texts.map((t) => {
    const picture = t.ownerSVGElement;
    const scale = picture.getBoundingClientRect().width / picture.viewBox.baseVal.width;
    return parseFloat(getComputedStyle(t).fontSize) * scale;
  })));
  figures.push('smallest picture label on a 390 px screen (' + engine + '): ' + smallest.toFixed(1) + ' px');
  check(smallest >= 11, 'a picture label is ' + smallest.toFixed(1) + ' px high');
  const overlapping = await page.$$eval('svg.share', (pictures) => pictures.flatMap((picture) => {
    const texts = [...picture.querySelectorAll('text')];
    const boxes = texts.map((t) => t.getBBox());
    const pairs = [];
    boxes.forEach((a, k) => boxes.forEach((b, m) => {
      if (m > k && a.x < b.x + b.width - 1 && b.x < a.x + a.width - 1 && a.y < b.y + b.height - 1 && b.y < a.y + a.height - 1) {
        pairs.push(texts[k].textContent + ' / ' + texts[m].textContent);
      }
    }));
    return pairs;
  }));
  check(!overlapping.length, 'picture labels overlap: ' + overlapping.join(', '));
  await page.evaluate(() => document.getElementById('marray').scrollIntoView());
  await screenshot(page, '08-phone', 'a 30-period file (29 release periods) converted on a phone-sized screen (390 x 844): labels legible, fewer of them');
  // The controls of a choice fit too.
  check(await upload(page, fixture('captures-phone.csv', 'tag,date\nA1,2021-05-03\nA2,2021-05-03\nA1,2021-06-01\n')) === 'import-failed',
    'the captures did not ask');
  const wider = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(wider <= 0, 'with the choice\'s controls the page is ' + wider + ' px wider than the screen');
  await screenshot(page, '23-phone-choice', 'the controls of one row per capture on a phone-sized screen');
  await page.close();
});

test('a wide m-array table keeps its header and first column in view, and both pictures share one scale', async () => {
  const page = await openPage();
  await load(page);
  check(await upload(page, fixture('thirty.txt', obrantisInput('thirty occasions', 30, 400))) === 'converted', 'the 30-period file did not convert');
  const sticky = await page.$eval('#tables .table-scroll', (box) => {
    box.scrollLeft = box.scrollWidth;
    box.scrollTop = box.scrollHeight;
    const first = box.querySelector('tbody tr:last-child th').getBoundingClientRect();
    const head = box.querySelector('thead th:not(.corner)').getBoundingClientRect();
    const frame = box.getBoundingClientRect();
    return { scrolled: box.scrollLeft > 0, firstLeft: first.left - frame.left, headTop: head.top - frame.top };
  });
  check(sticky.scrolled, 'the table did not need to scroll at 1280 px');
  check(Math.abs(sticky.firstLeft) <= 2 && Math.abs(sticky.headTop) <= 2, 'the first column or header row scrolled away: ' + JSON.stringify(sticky));
  await screenshot(page, '19-sticky-table', 'a 29-period table scrolled to its end: its header row and first column stay');
  const dipper = await upload(page, path.join(examples, 'dipper.txt'));
  check(dipper === 'converted', 'the dipper example did not convert');
  const scales = await page.$$eval('#pictures figure', (figures) => figures.map((f) => f.querySelector('svg text:last-of-type').textContent));
  const captions = await page.$$eval('#pictures figcaption', (all) => all.map((c) => c.textContent));
  if (scales.length === 2) {
    check(scales[0] === scales[1], 'the two pictures end their scales at ' + scales.join(' and '));
    check(captions.every((c) => /share one colour scale/.test(c)), 'the captions do not say the scale is shared');
  }
  await page.close();
});

test('every control has a label, the file can be chosen from the keyboard, and so can a choice be answered', async () => {
  const page = await openPage();
  await load(page);
  const unlabelled = () => page.$$eval('input, select, button, textarea', (controls) => controls
    .filter((c) => !(c.labels && c.labels.length) && !c.getAttribute('aria-label') && !c.textContent.trim())
    .map((c) => c.id || c.outerHTML));
  check((await unlabelled()).length === 0, 'controls without a label: ' + (await unlabelled()).join(', '));
  let reached = false;
  for (let n = 0; n < 10 && !reached; ++n) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement && document.activeElement.id === 'file');
  }
  check(reached, 'the file chooser cannot be reached with the Tab key');
  check(await upload(page, fixture('two-groups.inp', '1101 3 1;\n0110 2 4;\n1000 1 0;\n0011 0 2;\n')) === 'import-failed', 'no choice asked');
  check((await unlabelled()).length === 0, 'choice controls without a label: ' + (await unlabelled()).join(', '));
  const outcome = await settle(page, async () => {
    await page.focus('#choice input[type=radio]');
    await page.keyboard.press(' ');
    await page.focus('#apply');
    await page.keyboard.press('Enter');
  });
  check(outcome === 'converted', 'a choice answered from the keyboard did not convert: ' + outcome);
  await page.close();
});

test('the single-file page converts the dipper example when opened from the disk, offline', async () => {
  const page = await openPage();
  if (engine === 'chromium') await page.setOfflineMode(true);
  await load(page, 'file://' + path.resolve(options.single));
  check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the dipper example did not convert');
  const expected = fs.readFileSync(path.join(examples, 'dipper.out'));
  const saved = await download(page, '#downloads a[download="obrantis.out"]', 'obrantis.out');
  check(saved.equals(expected), 'the downloaded model script differs from dipper.out');
  await screenshot(page, '09-single-file', 'the single-file page opened from the disk (file://), the dipper example converted');
  await noForeignRequests(page);
  await page.close();
});

test('the hosted page opened from the disk points to the single-file page', async () => {
  const page = await openPage();
  await page.goto('file://' + path.resolve(options.site, 'index.html'));
  await page.waitForFunction(() => ['ready', 'unsupported'].includes(document.body.dataset.state), { timeout: 20000 });
  const message = await text(page, '#support');
  if (await state(page) === 'ready') {
    // This engine starts the worker from the disk: then the page must work.
    check(await upload(page, path.join(examples, 'dipper.txt')) === 'converted', 'the page ready from the disk did not convert');
    figures.push('hosted page from the disk (' + engine + '): the worker starts, the page converts');
  } else {
    check(await state(page) === 'unsupported' && message.includes('obrantis.html'), 'no pointer to obrantis.html: ' + message);
  }
  page.problems = [];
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

// Firefox's preferences that stop its own traffic: updates, telemetry,
// safe browsing lists, captive-portal and connectivity checks, remote
// settings; and downloads saved without asking into one folder.
function firefoxPrefs(downloads) {
  return {
    'app.update.enabled': false,
    'app.update.auto': false,
    'browser.download.dir': downloads,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.manager.showWhenStarting': false,
    'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
    'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false,
    'browser.safebrowsing.downloads.enabled': false,
    'browser.safebrowsing.blockedURIs.enabled': false,
    'browser.safebrowsing.provider.mozilla.updateURL': '',
    'browser.search.update': false,
    'browser.newtabpage.enabled': false,
    'browser.ping-centre.telemetry': false,
    'datareporting.healthreport.uploadEnabled': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.enabled': false,
    'toolkit.telemetry.unified': false,
    'toolkit.telemetry.server': '',
    'extensions.update.enabled': false,
    'extensions.getAddons.cache.enabled': false,
    'extensions.blocklist.enabled': false,
    'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false,
    'network.dns.disablePrefetch': true,
    'network.prefetch-next': false,
    'network.predictor.enabled': false,
    'services.settings.server': 'http://127.0.0.1:9/',
    'media.gmp-manager.url': '',
    'media.gmp-gmpopenh264.enabled': false,
    'dom.push.enabled': false,
    'geo.enabled': false,
    'browser.region.network.url': '',
    'browser.topsites.contile.enabled': false,
    'messaging-system.rsexperimentloader.enabled': false,
    'app.normandy.enabled': false,
    'app.shield.optoutstudies.enabled': false,
  };
}

async function launch(name) {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  if (name === 'chromium') {
    return puppeteer.launch({
      browser: 'chrome',
      executablePath: options.chromium || '/usr/lib/chromium/chromium',
      headless: true,
      userDataDir: profile,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--js-flags=--expose-gc'],
    });
  }
  downloadFolder = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: options.firefox || '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
    protocolTimeout: 60000,
    extraPrefsFirefox: firefoxPrefs(downloadFolder),
  });
}

async function main() {
  const site = await serve(path.resolve(options.site));
  origin = 'http://127.0.0.1:' + site.address().port;
  let passed = 0;
  let failed = 0;
  for (const name of engines) {
    engine = name;
    screenshots = path.join(options.screenshots, name);
    fs.mkdirSync(screenshots, { recursive: true });
    browser = await launch(name);
    console.log('== ' + name + ': ' + await browser.version());
    figures = [];
    for (const { name: title, body } of cases.filter((c) => !options.only || new RegExp(options.only).test(c.name))) {
      const started = Date.now();
      try {
        await body();
        ++passed;
        console.log('ok     ' + title + ' (' + ((Date.now() - started) / 1000).toFixed(1) + ' s)');
      } catch (error) {
        ++failed;
        console.log('FAILED ' + title + '\n       ' + error.message);
        for (const page of await browser.pages()) if (page.url() !== 'about:blank') await page.close().catch(() => {});
      }
    }
    await browser.close();
    browser = null;
    for (const figure of figures) console.log('  ' + figure);
  }
  site.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  if (browser) browser.close();
  process.exitCode = 1;
});
