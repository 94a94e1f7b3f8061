// The page: takes a file, imports it when it is not an obrantis input file,
// has the worker convert it and shows what the conversion produced. The
// state of the page is in document.body.dataset.state: loading, ready,
// busy, converted, format-error, failed, import-failed, unsupported.
'use strict';

const kSupportedBrowsers = 'Chrome or Edge 95 or later, Firefox 100 or later, or Safari 16.4 or later';
// The smallest modules that use a SIMD instruction and an exception handler.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
  65, 0, 253, 15, 253, 98, 11]);
const kExceptionsProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  6, 64, 25, 11, 11]);
// The first words of the header directives of an obrantis input file.
const kDirectives = ['TITL', 'FORM', 'PRED', 'PERI', 'INTE', 'FIRS', 'NUMB'];
const kStateNames = ['unmarked', 'marked'];

const $ = (id) => document.getElementById(id);
const timings = { moduleReadyMs: null, firstResultMs: null, lastConvertMs: null, lastRoundTripMs: null };
window.obrantisTimings = timings;

function setState(state) {
  document.body.dataset.state = state;
}

function say(text) {
  $('status').textContent = text;
}

/** What this browser lacks of what the module needs; empty when nothing. */
function missingFeatures() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.validate !== 'function') return ['WebAssembly'];
  const missing = [];
  if (!WebAssembly.validate(kSimdProbe)) missing.push('WebAssembly SIMD');
  if (!WebAssembly.validate(kExceptionsProbe)) missing.push('WebAssembly exceptions');
  if (typeof Worker !== 'function') missing.push('Web Workers');
  return missing;
}

function refuse(text) {
  const box = $('support');
  box.textContent = text;
  box.hidden = false;
  say('The converter cannot run in this browser.');
  setState('unsupported');
}

// ---------------------------------------------------------------- bytes

const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin = new TextDecoder('windows-1252');

/** The text of `bytes`: UTF-8 where they are valid UTF-8, Windows-1252 otherwise. */
function decode(bytes) {
  try {
    return utf8.decode(bytes);
  } catch (error) {
    return latin.decode(bytes);
  }
}

/** Whether `bytes` begin like an obrantis input file: a header directive on the first line. */
function isObrantisInput(bytes) {
  let start = 0;
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) start = 3;
  const head = String.fromCharCode(...bytes.subarray(start, start + 4)).toUpperCase();
  return kDirectives.includes(head);
}

/** The text of line `number` (from 1) of the file `bytes`, or null. Lines end
 *  at LF, CR LF or a lone CR, as the converter counts them. */
function lineOf(bytes, number) {
  let start = 0;
  for (let line = 1; start <= bytes.length; ++line) {
    let end = start;
    while (end < bytes.length && bytes[end] !== 10 && bytes[end] !== 13) ++end;
    if (line === number) return decode(bytes.subarray(start, end));
    if (end === bytes.length) return null;
    start = end + (bytes[end] === 13 && bytes[end + 1] === 10 ? 2 : 1);
  }
  return null;
}

// ---------------------------------------------------------------- the worker

let worker = null;
let workerStarts = 0;
let nextRequest = 1;
const pending = new Map();

function startWorker() {
  const start = ++workerStarts;
  const inline = document.getElementById('worker-source');
  if (inline) {
    // The single-file page carries the worker and the module with it.
    const url = URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }));
    worker = new Worker(url);
  } else {
    worker = new Worker('worker.js');
  }
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === 'ready') {
      $('file').disabled = false;
      if (start > 1) return;  // a fresh worker after a failure: the failure stays on show
      timings.moduleReadyMs = performance.now();
      timings.moduleInstantiateMs = message.ms;
      say('Ready: choose a file.');
      setState('ready');
      return;
    }
    if (message.kind === 'broken') {
      refuse('The converter could not start: ' + message.message + '. It needs ' + kSupportedBrowsers + '.');
      return;
    }
    const request = pending.get(message.id);
    if (!request) return;
    pending.delete(message.id);
    if (message.kind === 'result') request.resolve(message.result);
    else request.reject(new Error(message.message));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (start > 1 || !$('file').disabled) {
      // The worker stopped after it had started: what it was doing fails
      // (and starts a fresh one), or, idle, it is replaced at once.
      const waiting = [...pending.values()];
      pending.clear();
      for (const request of waiting) request.reject(new Error(event.message || 'the converter stopped'));
      if (!waiting.length) restartWorker();
      return;
    }
    const where = location.protocol === 'file:'
      ? ' Opened from the disk, this page cannot start its worker: open obrantis.html, the single-file page, instead, or serve this folder.'
      : '';
    refuse('The converter could not start.' + where);
    for (const request of pending.values()) request.reject(new Error('the converter stopped'));
    pending.clear();
  };
}

function ask(kind, payload) {
  return new Promise((resolve, reject) => {
    const id = nextRequest++;
    pending.set(id, { resolve, reject });
    worker.postMessage(Object.assign({ id, kind }, payload));
  });
}

// ---------------------------------------------------------------- the run

let run = 0;            // the latest run; the results of older ones are dropped
let current = null;     // { name, bytes } of the file in hand
const objectUrls = [];  // the downloads on show, released when they go

function clearDownloads() {
  while (objectUrls.length) URL.revokeObjectURL(objectUrls.pop());
  $('downloads').replaceChildren();
  $('imported-download').replaceChildren();
}

/** A link that saves `bytes` under `name`, byte for byte. */
function downloadLink(bytes, name, label) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  objectUrls.push(url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = label + ' (' + name + ', ' + bytes.length.toLocaleString('en') + ' bytes)';
  return link;
}

/** Empties every result on show, so nothing of an earlier file remains. */
function clearResults() {
  clearDownloads();
  $('results').hidden = true;
  for (const id of ['outcome', 'failure', 'warning-list', 'console', 'pictures', 'tables', 'script', 'work']) {
    $(id).replaceChildren();
  }
  for (const id of ['failure', 'warnings', 'marray', 'script-details', 'work-details']) $(id).hidden = true;
}

function clearImport() {
  $('import').hidden = true;
  $('import-failure').hidden = true;
  $('import-failure').replaceChildren();
  $('preview').hidden = true;
  $('summary').textContent = '';
}

async function takeFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  current = { name: file.name, bytes };
  clearResults();
  clearImport();
  if (isObrantisInput(bytes)) {
    await convert(bytes);
  } else {
    $('choices').reset();
    $('import').hidden = false;
    await importAndConvert();
  }
}

function chosenOptions() {
  const form = $('choices');
  const options = {};
  for (const name of ['shape', 'group', 'codes', 'history', 'count', 'title', 'intervals']) {
    options[name] = form.elements[name].value.trim();
  }
  options.pool = form.elements.pool.checked ? '1' : '';
  options.source = current.name;
  return options;
}

async function importAndConvert() {
  if (!current) return;
  const mine = ++run;
  clearResults();
  $('import-failure').hidden = true;
  $('preview').hidden = true;
  setState('busy');
  say('Importing ' + current.name + '…');
  let result;
  try {
    result = await ask('import', { bytes: current.bytes, options: chosenOptions() });
  } catch (error) {
    if (mine === run) broken(error);
    return;
  }
  if (mine !== run) return;
  $('summary').textContent = decode(result.summary);
  $('preview').hidden = result.summary.length === 0;
  if (result.status !== 0) {
    const box = $('import-failure');
    box.replaceChildren(paragraph('The file could not be imported: ' + decode(result.failure)));
    box.hidden = false;
    say('The import needs a choice: see the message.');
    setState('import-failed');
    return;
  }
  $('imported-download').append(downloadLink(result.inputFile, 'obrantis-input.txt', 'Download the imported input file'));
  await convert(result.inputFile, mine);
}

/** Converts `input` (the file itself, or what the importer made of it). */
async function convert(input, mine = ++run) {
  setState('busy');
  say('Converting ' + current.name + '…');
  const start = performance.now();
  let result;
  try {
    result = await ask('convert', { bytes: input });
  } catch (error) {
    if (mine === run) broken(error);
    return;
  }
  if (mine !== run) return;
  show(result, input);
  timings.lastConvertMs = result.ms;
  timings.lastRoundTripMs = performance.now() - start;
  if (timings.firstResultMs === null) timings.firstResultMs = performance.now();
}

/** The worker failed on the file in hand: says so, and starts a fresh worker
 *  for the next file (a WebAssembly module that stopped cannot go on). */
function broken(error) {
  clearResults();
  say('The converter stopped on this file: ' + error.message + '. Choose a file to try again.');
  setState('failed');
  restartWorker();
}

function restartWorker() {
  for (const request of pending.values()) request.reject(new Error('the converter was restarted'));
  pending.clear();
  worker.terminate();
  $('file').disabled = true;
  startWorker();
}

// ---------------------------------------------------------------- showing a result

function paragraph(text) {
  const p = document.createElement('p');
  p.textContent = text;
  return p;
}

/** A message, and the input line it names ("input line N: ...") beneath it. */
function messageWithLine(text, input) {
  const parts = [paragraph(text)];
  const named = /input line (\d+)/.exec(text);
  const line = named ? lineOf(input, Number(named[1])) : null;
  if (line !== null) {
    const figure = document.createElement('div');
    figure.className = 'named-line';
    const label = document.createElement('span');
    label.textContent = 'Input line ' + named[1] + ':';
    const pre = document.createElement('pre');
    pre.textContent = line;
    figure.append(label, pre);
    parts.push(figure);
  }
  return parts;
}

function show(result, input) {
  const status = result.numbers.status;
  $('results').hidden = false;

  const outcome = $('outcome');
  const name = current.name;
  if (status === 0) {
    outcome.className = 'outcome-good';
    outcome.textContent = name + ' was converted: ' + result.numbers.recordsRead.toLocaleString('en') +
      ' records read (in ' + result.ms.toFixed(1) + ' ms).';
  } else {
    outcome.className = 'outcome-bad';
    outcome.textContent = name + (status === 1 ? ' has a record or a layout that cannot be read'
      : ' could not be converted') + ' (exit status ' + status + '): no model script was written.';
  }

  if (result.failure.length) {
    const box = $('failure');
    box.replaceChildren(...messageWithLine(decode(result.failure), input));
    box.hidden = false;
  }
  if (result.warnings.length) {
    for (const warning of result.warnings) {
      const item = document.createElement('li');
      item.append(...messageWithLine(decode(warning), input));
      $('warning-list').append(item);
    }
    $('warnings').hidden = false;
  }

  $('console').textContent = decode(result.console);
  if (result.modelScript) {
    $('downloads').append(listItem(downloadLink(result.modelScript, 'obrantis.out', 'Download the model script')));
    $('script').textContent = decode(result.modelScript);
    $('script-details').hidden = false;
  }
  if (status === 0 && result.workFile.length) {
    $('downloads').append(listItem(downloadLink(result.workFile, 'obrantis.tmp', 'Download the work file')));
    $('work').textContent = decode(result.workFile);
    $('work-details').hidden = false;
  }
  if (status === 0) showTallies(result.numbers);

  say(status === 0 ? 'Converted ' + name + '.' : 'The conversion of ' + name + ' stopped: see the message.');
  setState(status === 0 ? 'converted' : status === 1 ? 'format-error' : 'failed');
}

function listItem(child) {
  const item = document.createElement('li');
  item.append(child);
  return item;
}

// ---------------------------------------------------------------- the m-array

/** The tallies of one release state: released[i], lost[i] and next[i][j], periods from 1. */
function tallies(numbers, state) {
  const periods = numbers.periods;
  const at = (i) => state * periods + i - 1;
  return {
    released: (i) => numbers.released[at(i)],
    lost: (i) => numbers.lost[at(i)],
    next: (i, j) => numbers.nextCaught[at(i) * periods + j - 1],
  };
}

function showTallies(numbers) {
  const periods = numbers.periods;
  if (!(periods > 1)) return;
  let any = false;
  for (const state of [0, 1]) {
    const t = tallies(numbers, state);
    const cohorts = [];
    for (let i = 1; i < periods; ++i) if (t.released(i) > 0) cohorts.push(i);
    if (!cohorts.length) continue;
    any = true;
    $('pictures').append(sharePicture(t, cohorts, periods, state));
    $('tables').append(marrayTable(t, periods, state));
  }
  $('marray').hidden = !any;
}

function marrayTable(t, periods, state) {
  const table = document.createElement('table');
  table.className = 'marray';
  const caption = table.createCaption();
  caption.textContent = 'Animals released ' + kStateNames[state] + ' in period i, and when they were next caught';
  const head = table.createTHead();
  const top = head.insertRow();
  const periodsRow = head.insertRow();
  const th = (row, text, scope, span = {}) => {
    const cell = document.createElement('th');
    cell.textContent = text;
    cell.scope = scope;
    if (span.rows) cell.rowSpan = span.rows;
    if (span.columns) cell.colSpan = span.columns;
    row.append(cell);
  };
  th(top, 'Released in period', 'col', { rows: 2 });
  th(top, 'Released', 'col', { rows: 2 });
  th(top, 'Lost', 'col', { rows: 2 });
  th(top, 'Next caught in period', 'colgroup', { columns: periods - 1 });
  th(top, 'Not caught again', 'col', { rows: 2 });
  for (let j = 2; j <= periods; ++j) th(periodsRow, String(j), 'col');
  const body = table.createTBody();
  for (let i = 1; i <= periods; ++i) {
    if (t.released(i) === 0 && t.lost(i) === 0) continue;
    const row = body.insertRow();
    th(row, String(i), 'row');
    let caught = 0;
    const cell = (value) => {
      const td = row.insertCell();
      td.textContent = value === null ? '' : value.toLocaleString('en');
      if (value === 0) td.className = 'zero';
    };
    cell(t.released(i));
    cell(t.lost(i));
    for (let j = 2; j <= periods; ++j) {
      if (j <= i) {
        cell(null);
      } else {
        caught += t.next(i, j);
        cell(t.next(i, j));
      }
    }
    cell(t.released(i) - caught);
  }
  const scroll = document.createElement('div');
  scroll.className = 'table-scroll';
  scroll.tabIndex = 0;
  scroll.setAttribute('role', 'region');
  scroll.setAttribute('aria-label', caption.textContent);
  scroll.append(table);
  return scroll;
}

const kSvg = 'http://www.w3.org/2000/svg';

function svg(name, attributes, text) {
  const element = document.createElementNS(kSvg, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

/** A colour from pale to deep blue for a share from 0 to `top`. */
function shade(share, top) {
  const x = top > 0 ? Math.min(share / top, 1) : 0;
  const mix = (a, b) => Math.round(a + (b - a) * Math.sqrt(x));
  return 'rgb(' + mix(239, 8) + ',' + mix(243, 48) + ',' + mix(255, 107) + ')';
}

/** A grid: one row per release period, one column per later period, each
 *  cell shaded by the share of the released animals next caught then. */
function sharePicture(t, cohorts, periods, state) {
  const cell = Math.max(6, Math.min(36, Math.floor(600 / (periods - 1))));
  const left = 70;
  const top = 34;
  const width = left + cell * (periods - 1) + 10;
  const height = top + cell * cohorts.length + 46;
  let highest = 0;
  for (const i of cohorts) for (let j = i + 1; j <= periods; ++j) highest = Math.max(highest, t.next(i, j) / t.released(i));
  const id = 'share-' + state;
  const picture = svg('svg', { viewBox: '0 0 ' + width + ' ' + height, width, height, class: 'share', role: 'img',
    'aria-labelledby': id + '-title' });
  const title = 'Share of the animals released ' + kStateNames[state] + ' in each period that were next caught in each later period';
  picture.append(svg('title', { id: id + '-title' }, title));
  picture.append(svg('text', { x: left, y: 12 }, 'next caught in period →'));
  picture.append(svg('text', { x: 2, y: top - 4 }, 'released'));
  const every = Math.ceil((periods - 1) / 20);
  for (let j = 2; j <= periods; ++j) {
    if ((j - 2) % every === 0) {
      picture.append(svg('text', { x: left + (j - 2) * cell + cell / 2, y: top - 6, 'text-anchor': 'middle' }, String(j)));
    }
  }
  cohorts.forEach((i, row) => {
    const y = top + row * cell;
    if (row % every === 0 || cohorts.length <= 20) {
      picture.append(svg('text', { x: left - 6, y: y + cell / 2 + 4, 'text-anchor': 'end' }, 'period ' + i));
    }
    for (let j = i + 1; j <= periods; ++j) {
      const share = t.next(i, j) / t.released(i);
      const rect = svg('rect', { x: left + (j - 2) * cell, y, width: cell - 1, height: cell - 1, fill: shade(share, highest) });
      rect.append(svg('title', {}, 'released in ' + i + ', next caught in ' + j + ': ' + t.next(i, j) + ' of ' +
        t.released(i) + ' (' + (100 * share).toFixed(1) + '%)'));
      picture.append(rect);
    }
  });
  // The scale.
  const scaleY = top + cell * cohorts.length + 14;
  const steps = 10;
  for (let k = 0; k < steps; ++k) {
    picture.append(svg('rect', { x: left + k * 14, y: scaleY, width: 14, height: 10, fill: shade(highest * (k + 0.5) / steps, highest) }));
  }
  picture.append(svg('text', { x: left - 6, y: scaleY + 9, 'text-anchor': 'end' }, '0%'));
  picture.append(svg('text', { x: left + steps * 14 + 4, y: scaleY + 9 }, (100 * highest).toFixed(0) + '%'));

  const figure = document.createElement('figure');
  const caption = document.createElement('figcaption');
  caption.textContent = title + ': the darker the cell, the larger the share. The table below gives the numbers.';
  figure.append(picture, caption);
  return figure;
}

// ---------------------------------------------------------------- start

function start() {
  const missing = missingFeatures();
  if (missing.length) {
    refuse('This browser lacks ' + missing.join(' and ') + ', which the converter needs. It works in ' +
      kSupportedBrowsers + '.');
    return;
  }
  try {
    startWorker();
  } catch (error) {
    refuse('The converter could not start (' + error.message + '). Open obrantis.html, the single-file page, or serve this folder.');
    return;
  }

  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) takeFile(file);
  });
  $('choices').addEventListener('submit', (event) => {
    event.preventDefault();
    importAndConvert();
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file && !$('file').disabled) takeFile(file);
  });
}

start();
