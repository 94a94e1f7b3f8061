// The page: takes a file, has a worker read it, import it when it is not an
// obrantis input file and convert it, and shows what came of it. Where the
// import needs a choice, the page asks with controls built from the choice
// the importer returns as data, and shows the same import as a command
// line. The state of the page is in document.body.dataset.state: loading,
// ready, busy, converted, format-error, failed, import-failed, not-text,
// unsupported.
'use strict';

const kSupportedBrowsers = 'Chrome or Edge 97 or later, Firefox 102 or later, or Safari 16.4 or later';
// The smallest modules that use a SIMD instruction and an exception handler.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
  65, 0, 253, 15, 253, 98, 11]);
const kExceptionsProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  6, 64, 25, 11, 11]);
const kStateNames = ['unmarked', 'marked'];
// A file larger than this gets a worker of its own, ended when it is done, so
// that the memory the module grew for it goes back at once.
const kLargeFile = 4 << 20;
// From this size on the page shows a progress bar.
const kProgressFrom = 1 << 20;
// At most this much of each text is shown on the page; the downloads hold all.
const kShownBytes = 256 << 10;

const $ = (id) => document.getElementById(id);
// One number format for the whole page: making one costs tens of milliseconds.
const numberFormat = new Intl.NumberFormat('en');
const count = (n) => numberFormat.format(n);
const timings = { moduleReadyMs: null, firstResultMs: null, lastConvertMs: null, lastRoundTripMs: null };
window.obrantisTimings = timings;

function setState(state) {
  document.body.dataset.state = state;
}

function say(text) {
  $('status').textContent = text;
}

/** A size in bytes as people read it: "812 bytes", "50.0 MB". */
function sizeText(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KB';
  return (bytes / 1024 / 1024).toFixed(1) + ' MB';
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
  $('file').disabled = true;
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

/** The text of `bytes` to show: at most kShownBytes of it, and a note when cut. */
function shownText(bytes) {
  if (bytes.length <= kShownBytes) return decode(bytes);
  let end = kShownBytes;
  while (end > 0 && bytes[end] !== 10) --end;
  return decode(bytes.subarray(0, end)) + '\n[… the first ' + sizeText(end) + ' of ' + sizeText(bytes.length) +
    ' shown: the download holds all of it]';
}

// ---------------------------------------------------------------- workers

let workerUrl = null;

/** Where a worker's script comes from: worker.js beside the page, or the
 *  worker the single-file page carries with it. */
function workerScript() {
  const inline = document.getElementById('worker-source');
  if (!inline) return 'worker.js';
  if (!workerUrl) workerUrl = URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }));
  return workerUrl;
}

let nextRequest = 1;

/** A worker and its requests; `ready` settles when its module is loaded. */
function spawn() {
  const w = { worker: new Worker(workerScript()), pending: new Map() };
  w.ready = new Promise((resolve, reject) => {
    w.started = resolve;
    w.broken = reject;
  });
  w.ready.catch(() => {});
  w.worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === 'ready') return w.started(message.ms);
    if (message.kind === 'broken') return w.broken(new Error(message.message));
    const request = w.pending.get(message.id);
    if (!request) return undefined;
    if (message.kind === 'progress') return request.progress(message);
    w.pending.delete(message.id);
    if (message.kind === 'result') request.resolve(message.result);
    else request.reject(new Error(message.message));
    return undefined;
  };
  w.worker.onerror = (event) => {
    event.preventDefault();
    const error = new Error(event.message || 'the converter stopped');
    w.broken(error);
    for (const request of w.pending.values()) request.reject(error);
    w.pending.clear();
  };
  return w;
}

function ask(w, kind, payload, progress = () => {}) {
  return new Promise((resolve, reject) => {
    const id = nextRequest++;
    w.pending.set(id, { resolve, reject, progress });
    w.worker.postMessage(Object.assign({ id, kind }, payload));
  });
}

let main = null;  // the worker for files that are not large, kept between files

/** Starts the worker kept between files; `first`: the page's start. */
function startMain(first) {
  main = spawn();
  const mine = main;
  main.ready.then((ms) => {
    if (mine !== main) return;
    $('file').disabled = false;
    if (!first) return;  // a fresh worker after a failure: the failure stays on show
    timings.moduleReadyMs = performance.now();
    timings.moduleInstantiateMs = ms;
    say('Ready: choose a file.');
    setState('ready');
  }, (error) => {
    if (mine !== main || !first) return;
    const where = location.protocol === 'file:'
      ? ' Opened from the disk, this page cannot start its worker: open obrantis.html, the single-file page, instead, or serve this folder.'
      : '';
    refuse('The converter could not start' + (error.message ? ' (' + error.message + ')' : '') + '.' + where +
      ' It needs ' + kSupportedBrowsers + '.');
  });
}

/** Ends a large file's worker: it closes itself, so that its memory is
 *  given back on its own thread, not while the page waits. */
function end(w) {
  w.worker.postMessage({ kind: 'close' });
}

function restartMain() {
  for (const request of main.pending.values()) request.reject(new Error('the converter was restarted'));
  main.worker.terminate();
  $('file').disabled = true;
  startMain(false);
}

// ---------------------------------------------------------------- the run

let run = 0;            // the latest run; the results of older ones are dropped
let current = null;     // { name, file } of the file in hand
let answers = {};       // the import's options chosen so far for the file in hand
const objectUrls = [];  // the downloads on show, released when they go

function clearDownloads() {
  while (objectUrls.length) URL.revokeObjectURL(objectUrls.pop());
  $('downloads').replaceChildren();
  $('imported-download').replaceChildren();
}

/** A link that saves `bytes` under `name`, byte for byte. The bytes go into
 *  a Blob; the page keeps no other copy. */
function downloadLink(bytes, name, label) {
  const blob = new Blob([bytes], { type: 'application/octet-stream' });
  const url = URL.createObjectURL(blob);
  objectUrls.push(url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = label + ' (' + name + ', ' + count(bytes.length) + ' bytes)';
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
  $('file-problem').hidden = true;
  $('file-problem').replaceChildren();
}

function clearImport() {
  $('import').hidden = true;
  for (const id of ['import-failure', 'choice', 'import-warning-list', 'columns']) $(id).replaceChildren();
  for (const id of ['import-failure', 'choice-form', 'preview', 'import-warnings', 'columns-details']) $(id).hidden = true;
  $('summary').textContent = '';
}

function showProgress(phase, done, total) {
  const bar = $('progress');
  const label = $('progress-label');
  $('progress-box').hidden = false;
  if (done !== undefined && total > 0) {
    bar.max = total;
    bar.value = done;
    label.textContent = 'Reading: ' + sizeText(done) + ' of ' + sizeText(total);
  } else {
    bar.removeAttribute('value');  // a bar that shows work going on, without a share
    label.textContent = phase === 'importing' ? 'Importing…' : 'Converting…';
  }
}

function hideProgress() {
  $('progress-box').hidden = true;
}

/** Takes a file chosen or dropped: says so at once, then reads it. */
function takeFile(file) {
  ++run;
  current = { name: file.name, file };
  answers = {};
  clearResults();
  clearImport();
  $('options').reset();
  setState('busy');
  say('Reading ' + file.name + ' … ' + sizeText(file.size));
  return runFile();
}

/** The import's options: the answers so far and the fields of "More options". */
function chosenOptions() {
  const form = $('options');
  const options = Object.assign({}, answers);
  const shape = form.elements.shape.value;
  if (shape !== 'automatic') options.shape = shape;
  const countColumn = form.elements.count.value;
  if (countColumn) options.count = countColumn;
  // A group column chosen (or changed) here: the import asks for its level.
  const group = form.elements.group.value;
  if (group && !(options.group || '').startsWith(group + '=')) options.group = group;
  if (!group && options.group && !$('group-field').hidden) delete options.group;
  const title = form.elements.title.value.trim();
  if (title) options.title = title;
  // Lengths may be written with blanks or commas between them.
  const intervals = form.elements.intervals.value.split(/[\s,;]+/).filter(Boolean).join(',');
  if (intervals) options.intervals = intervals;
  options.source = current.name;
  return options;
}

/** Reads, imports (when needed) and converts the file in hand. A large file
 *  gets a worker of its own, ended when it is done. */
async function runFile() {
  if (!current) return;
  const mine = ++run;
  const file = current.file;
  const options = chosenOptions();
  const large = file.size > kLargeFile;
  setState('busy');
  if (file.size > kProgressFrom) showProgress('reading', 0, file.size);
  const start = performance.now();
  const w = large ? spawn() : main;
  let result;
  try {
    await w.ready;
    result = await ask(w, 'run', { file, options }, (message) => {
      if (mine !== run) return;
      if (message.phase !== 'reading') say((message.phase === 'importing' ? 'Importing ' : 'Converting ') + current.name + '…');
      if (file.size > kProgressFrom) showProgress(message.phase, message.done, message.total);
    });
  } catch (error) {
    if (mine === run) broken(error, large);
    return;
  } finally {
    // Ended once the result is on show: a worker's teardown beside the
    // page's own work would hold the page up.
    if (large) setTimeout(() => end(w), 500);
    if (mine === run) hideProgress();
  }
  if (mine !== run) return;
  if (result.notText) {
    showNotText(result.notText);
    return;
  }
  if (result.imported) showImport(result.imported, options);
  if (result.converted) {
    await show(result.converted, mine);
    if (mine !== run) return;
    timings.lastConvertMs = result.converted.ms;
    timings.lastRoundTripMs = performance.now() - start;
    if (timings.firstResultMs === null) timings.firstResultMs = performance.now();
  }
}

/** The worker failed on the file in hand: says so, and starts a fresh worker
 *  for the next file (a WebAssembly module that stopped cannot go on). */
function broken(error, large) {
  clearResults();
  say('The converter stopped on this file: ' + error.message + '. Choose a file to try again.');
  setState('failed');
  if (!large) restartMain();
}

const kNotText = {
  zip: 'a spreadsheet workbook or another zip archive',
  pdf: 'a PDF document',
  office: 'an old-style Office document',
  binary: 'binary data',
};

function showNotText(kind) {
  const box = $('file-problem');
  box.replaceChildren(
    paragraph(current.name + ' is not a text file of capture histories: it looks like ' + kNotText[kind] + '.'),
    paragraph('Save your data as text (from a spreadsheet: as CSV, comma-separated values) and choose that file.'));
  box.hidden = false;
  say(current.name + ' is not a text file: nothing was read.');
  setState('not-text');
}

// ---------------------------------------------------------------- the import

const kCodeMeanings = [['', 'Choose…'], ['0', 'not caught'], ['1', 'caught'], ['lost', 'caught and not released']];
const kOccasionUnits = [['day', 'day'], ['week', 'week'], ['month', 'month'], ['year', 'year']];
const kDateOrders = [['', 'not needed (no dates such as 7/8/2021)'], ['mdy', 'month first (7/8/2021 is July 8)'],
  ['dmy', 'day first (7/8/2021 is 7 August)']];
// The options of `obrantis import` in the order the command line shows them.
const kCommandOptions = [['shape', '--shape'], ['history', '--history'], ['count', '--count'], ['counts', '--counts'],
  ['group', '--group'], ['pool', '--pool'], ['codes', '--codes'], ['id', '--id'], ['occasion', '--occasion'],
  ['occasion_by', '--occasion-by'], ['date_order', '--date-order'], ['lost', '--lost'], ['title', '--title'],
  ['intervals', '--intervals']];

/** `text` as one word of a POSIX shell. */
function shellWord(text) {
  return /^[A-Za-z0-9_./=,:+@%-]+$/.test(text) ? text : "'" + text.replace(/'/g, "'\\''") + "'";
}

/** The `obrantis import` command line that reads the file as `options` do. */
function commandLine(options) {
  const words = ['obrantis', 'import', shellWord(options.source)];
  for (const [name, option] of kCommandOptions) {
    if (name === 'pool') {
      if (options.pool) words.push(option);
    } else if (options[name]) {
      words.push(option, shellWord(String(options[name])));
    }
  }
  return words.join(' ') + ' > obrantis-input.txt';
}

/** The columns a table's rows can be grouped by, for "More options". */
function offerGroupColumns(reading) {
  const select = $('group-column');
  const chosen = select.value;
  const columns = reading && reading.columns ? reading.columns.filter((c) => c.role === 'not read' || c.role === 'group') : [];
  const table = reading && reading.shape && !/^history strings|^codes/.test(reading.shape) && columns.some((c) => c.name);
  select.replaceChildren(element('option', { value: '' }, 'all rows'));
  if (!table) {
    $('group-field').hidden = true;
    return;
  }
  for (const c of columns) select.append(element('option', { value: columnValue(columns, reading, c) }, 'column ' + c.column + (c.name ? ': ' + c.name : '')));
  select.value = [...select.options].some((o) => o.value === chosen) ? chosen : '';
  $('group-field').hidden = false;
}

/** How an option names column `c`: by its header in a table where no other
 *  column has the same one, else by its number (codes per period, whose
 *  header cells are labels only). */
function columnValue(columns, reading, c) {
  const unique = c.name && columns.filter((other) => other.name === c.name).length === 1;
  return unique && !/^codes/.test(reading.shape) ? c.name : String(c.column);
}

/** The columns that can be the count column, for "More options": every
 *  column of a table or of codes per period (not after history strings, whose
 *  count columns are asked as a choice). */
function offerCountColumns(reading) {
  const select = $('count-column');
  const chosen = select.value;
  let columns = reading && reading.columns ? reading.columns : [];
  if (!columns.length && reading && /^codes/.test(reading.shape || '') && reading.periods > 0) {
    // Codes per period whose columns are not listed: one column per period read so far.
    columns = Array.from({ length: reading.periods }, (_, k) => ({ column: k + 1, name: '' }));
  }
  select.replaceChildren(element('option', { value: '' }, 'as the importer finds it'));
  if (!columns.length || !reading.shape || /^history strings/.test(reading.shape)) {
    $('count-field').hidden = true;
    return;
  }
  select.append(element('option', { value: 'none' }, 'none: one animal per line'));
  for (const c of columns) select.append(element('option', { value: columnValue(columns, reading, c) }, 'column ' + c.column + (c.name ? ': ' + c.name : '')));
  // The column chosen stays chosen, also where this reading does not list it.
  if (chosen && ![...select.options].some((o) => o.value === chosen)) {
    select.append(element('option', { value: chosen }, /^\d+$/.test(chosen) ? 'column ' + chosen : chosen));
  }
  select.value = chosen;
  $('count-field').hidden = false;
}

function showImport(imported, options) {
  $('import').hidden = false;
  offerCountColumns(imported.reading);
  offerGroupColumns(imported.reading);
  $('command').textContent = commandLine(options);
  $('summary').textContent = decode(imported.summary);
  $('preview').hidden = imported.summary.length === 0;
  showColumns(imported.reading);
  if (imported.warnings.length) {
    for (const warning of imported.warnings) $('import-warning-list').append(listItem(paragraph(decode(warning))));
    $('import-warnings').hidden = false;
  }
  if (imported.status === 0) {
    $('imported-download').append(downloadLink(imported.inputFile, 'obrantis-input.txt', 'Download the imported input file'));
    return;
  }
  const box = $('import-failure');
  // A needed choice is a question, not an error.
  box.className = imported.choice ? 'question' : 'alert';
  box.setAttribute('role', imported.choice ? 'status' : 'alert');
  box.replaceChildren(paragraph((imported.choice ? 'The import needs a choice: ' : 'The file could not be imported: ') +
    decode(imported.failure)));
  box.hidden = false;
  const reading = imported.reading;
  if (imported.choice) {
    showChoice(imported.choice, reading);
    say('The import of ' + current.name + ' needs a choice: answer below.');
  } else if (!options.id && reading && /^a table/.test(reading.shape || '') && reading.columns.length > 1 &&
             !reading.columns.some((c) => c.role === 'history')) {
    // A table without histories may hold one row per capture: the page
    // offers that reading's controls beside the importer's message.
    showChoice({ kind: 'capture_columns', subject: '', pool: false, candidates: [] }, reading);
    say('The file could not be imported as it is: if each row is one capture, say which columns hold what.');
  } else {
    say('The file could not be imported: see the message.');
  }
  setState('import-failed');
}

/** What each column was read as, in a table. */
function showColumns(reading) {
  if (!reading || !reading.columns || !reading.columns.length) return;
  const table = document.createElement('table');
  table.className = 'columns';
  table.createCaption().textContent = 'Each column, and what the import read it as' +
    (reading.shape ? ' (' + reading.shape + ')' : '');
  const head = table.createTHead().insertRow();
  for (const title of ['Column', 'Header', 'Read as', 'Why']) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = title;
    head.append(th);
  }
  const body = table.createTBody();
  for (const column of reading.columns) {
    const row = body.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = String(column.column);
    row.append(th);
    row.insertCell().textContent = column.name;
    row.insertCell().textContent = column.role;
    row.insertCell().textContent = column.given ? 'as chosen' : column.why;
  }
  $('columns').append(scrollBox(table, 'Each column and what the import read it as'));
  $('columns-details').hidden = false;
}

function element(name, attributes = {}, text) {
  const made = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  if (text !== undefined) made.textContent = text;
  return made;
}

let controlNumber = 0;

/** A labelled select of `choices` ([value, text] pairs). */
function selectField(label, choices, value = '', note) {
  const id = 'control-' + ++controlNumber;
  const field = element('div', { class: 'field' });
  const select = element('select', { id });
  for (const [v, text] of choices) select.append(element('option', { value: v }, text));
  select.value = value;
  field.append(element('label', { for: id }, label), select);
  if (note) {
    field.append(element('small', { id: id + '-note' }, note));
    select.setAttribute('aria-describedby', id + '-note');
  }
  return { field, control: select };
}

/** A group of radio buttons, one per [value, text]. */
function radioGroup(legend, choices) {
  const name = 'control-' + ++controlNumber;
  const fieldset = element('fieldset', { class: 'radios' });
  fieldset.append(element('legend', {}, legend));
  for (const [value, text] of choices) {
    const id = name + '-' + fieldset.children.length;
    const row = element('div', { class: 'radio' });
    const input = element('input', { type: 'radio', name, id, value });
    row.append(input, element('label', { for: id }, text));
    fieldset.append(row);
  }
  return { field: fieldset, value: () => (fieldset.querySelector('input:checked') || {}).value };
}

/** `label` and the candidate's animals, unless the label already gives them. */
function withAnimals(label, candidate) {
  return candidate.animals < 0 || /animals?\b/.test(label) ? label : label + ': ' + animalsText(candidate);
}

function animalsText(candidate, what = 'animals') {
  if (candidate.animals < 0) return '';
  let text = count(candidate.animals) + ' ' + what;
  if (candidate.lost > 0) text += ', ' + count(candidate.lost) + ' of them lost';
  return text;
}

/** The choices of the columns of a table: by header where it has one, else by number. */
function columnChoices(reading, candidates) {
  if (reading && reading.columns && reading.columns.length) {
    return reading.columns.map((c) => [c.name || String(c.column),
      'column ' + c.column + (c.name ? ': ' + c.name : '')]);
  }
  return candidates.map((c) => [c.value, c.label || c.value]);
}

/** Where the answer to which count column goes: --group after history
 *  strings (the count columns of an .inp file), --count in a table or codes. */
function countOption(reading) {
  return !reading || !reading.shape || /^history strings/.test(reading.shape) ? 'group' : 'count';
}

// The controls on show: each checks its entry, marks it when it is wrong,
// and writes its answer into the import's options.
let choiceControls = [];

function invalid(control, text) {
  control.setAttribute('aria-invalid', 'true');
  const note = element('p', { class: 'invalid-note', id: 'invalid-' + ++controlNumber }, text);
  control.setAttribute('aria-describedby', ((control.getAttribute('aria-describedby') || '') + ' ' + note.id).trim());
  (control.matches('fieldset') ? control : control.parentElement).append(note);
  return control;
}

function clearInvalid() {
  for (const note of $('choice').querySelectorAll('.invalid-note')) note.remove();
  for (const control of $('choice').querySelectorAll('[aria-invalid]')) {
    control.removeAttribute('aria-invalid');
    const kept = (control.getAttribute('aria-describedby') || '').split(' ').filter((id) => id && !id.startsWith('invalid-'));
    if (kept.length) control.setAttribute('aria-describedby', kept.join(' '));
    else control.removeAttribute('aria-describedby');
  }
}

/** Builds the controls that answer `choice`, the importer's needed choice. */
function showChoice(choice, reading) {
  const box = $('choice');
  box.replaceChildren();
  choiceControls = [];
  box.dataset.kind = choice.kind;
  const candidates = choice.candidates || [];
  const add = (field, answer) => {
    box.append(field);
    choiceControls.push(answer);
  };

  if (choice.kind === 'count_column') {
    const option = countOption(reading);
    const total = candidates.every((c) => c.animals >= 0) ? candidates.reduce((sum, c) => sum + c.animals, 0) : -1;
    const group = radioGroup('Which count column holds the animals to read?', candidates.map((c) =>
      [c.value, withAnimals('column ' + (c.label || c.value), c)])
      .concat(choice.pool ? [[' pool', 'all of them, added up' + (total >= 0 ? ' (' + count(total) + ' animals)' : '')]] : []));
    add(group.field, (options) => {
      const value = group.value();
      if (value === undefined) return invalid(group.field, 'Choose a count column.');
      delete options.group;
      delete options.count;
      delete options.pool;
      if (value === ' pool') options.pool = true;
      else options[option] = value;
      return null;
    });
  } else if (choice.kind === 'count_columns') {
    const group = radioGroup('How many of the columns after the history are counts?',
      candidates.map((c) => [c.value, c.label || c.value]));
    add(group.field, (options) => {
      const value = group.value();
      if (value === undefined) return invalid(group.field, 'Choose how many columns are counts.');
      options.counts = value;
      return null;
    });
  } else if (choice.kind === 'group_level') {
    const { field, control } = selectField('Which level of ' + (choice.subject || 'the group column') + ' to read?',
      [['', 'Choose a level…']].concat(candidates.map((c) => [c.value,
        (c.label || c.value) + (c.animals >= 0 ? ' (' + animalsText(c) + ')' : '')])));
    add(field, (options) => {
      if (!control.value) return invalid(control, 'Choose a level.');
      options.group = choice.subject + '=' + control.value;
      return null;
    });
  } else if (choice.kind === 'code_meanings') {
    codeControls(candidates, add);
  } else if (choice.kind === 'history_columns') {
    const group = radioGroup('Which column or columns hold the histories?', candidates.map((c) =>
      [c.value, withAnimals(c.label || c.value, c)]));
    add(group.field, (options) => {
      const value = group.value();
      if (value === undefined) return invalid(group.field, 'Choose the histories\' columns.');
      options.history = value;
      return null;
    });
  } else if (choice.kind === 'capture_columns') {
    captureControls(reading, candidates, add);
  } else if (choice.kind === 'date_order') {
    const group = radioGroup('How are the dates written?', candidates.length
      ? candidates.map((c) => [c.value, c.label || c.value]) : kDateOrders.slice(1));
    add(group.field, (options) => {
      const value = group.value();
      if (value === undefined) return invalid(group.field, 'Choose the order of the dates.');
      options.date_order = value;
      return null;
    });
  }
  $('choice-form').hidden = choiceControls.length === 0;
}

/** A select per code found, with its count; missing marks apart. Codes 0
 *  and 1 start as not caught and caught; no other code gets a meaning
 *  until the user gives it one. */
function codeControls(candidates, add) {
  const known = new Map();
  for (const pair of (answers.codes || '').split(',')) {
    const at = pair.lastIndexOf('=');
    if (at > 0) known.set(pair.slice(0, at), pair.slice(at + 1));
  }
  const selects = [];
  const fieldset = (legend, list, missing) => {
    if (!list.length) return;
    const set = element('fieldset', { class: 'codes' });
    set.append(element('legend', {}, legend));
    for (const c of list) {
      const start = known.get(c.value) || (c.value === '0' ? '0' : c.value === '1' ? '1' : '');
      const name = missing ? (c.value === '' ? 'an empty cell' : 'the mark "' + c.value + '"') : 'code ' + c.value;
      const found = c.animals >= 0 ? 'found ' + count(c.animals) + (c.animals === 1 ? ' time' : ' times') : '';
      const note = [found, c.place ? 'first at ' + c.place : ''].filter(Boolean).join(', ');
      const { field, control } = selectField(missing ? name[0].toUpperCase() + name.slice(1) : 'Code ' + c.value,
        kCodeMeanings, start, note || undefined);
      control.dataset.code = c.value;
      set.append(field);
      selects.push({ control, code: c.value, name });
    }
    add(set, null);
  };
  fieldset('What does each code mean?', candidates.filter((c) => !c.missingMark), false);
  fieldset('Marks of a missing value', candidates.filter((c) => c.missingMark), true);
  if (!$('count-field').hidden) {
    $('choice').append(paragraph('Is a column of these numbers a count of animals? Then choose it as the count column ' +
      'under "More options" and import again.'));
  }
  choiceControls = choiceControls.filter(Boolean);
  choiceControls.push((options) => {
    let wrong = null;
    const map = [];
    for (const { control, code, name } of selects) {
      if (!control.value) wrong = wrong || invalid(control, 'Choose what ' + name + ' means.');
      else if (code === '' || code.includes(',') || code.trim() !== code) {
        // A code map names each code between commas, trimmed of blanks.
        wrong = wrong || invalid(control, 'This code cannot be named in a code map: change it in the file.');
      }
      else map.push(code + '=' + control.value);
    }
    if (wrong) return wrong;
    options.codes = map.join(',');
    return null;
  });
}

/** Selects for the columns of a table with one row per capture, and the date's unit and order. */
function captureControls(reading, candidates, add) {
  const columns = columnChoices(reading, candidates);
  const none = [['', 'Choose a column…']];
  const id = selectField('The animal\'s ID', none.concat(columns), answers.id || '');
  const occasion = selectField('The occasion (a whole number or a date)', none.concat(columns), answers.occasion || '');
  const by = selectField('Dates count as one occasion per', kOccasionUnits, answers.occasion_by || 'day');
  const order = selectField('Order of day and month in dates', kDateOrders, answers.date_order || '');
  const lostAt = (answers.lost || '').lastIndexOf('=');
  const lost = selectField('Column marking an animal not released (optional)', [['', 'none']].concat(columns),
    lostAt > 0 ? answers.lost.slice(0, lostAt) : '');
  const valueId = 'control-' + ++controlNumber;
  const lostValue = element('div', { class: 'field' });
  const valueInput = element('input', { id: valueId, type: 'text', autocomplete: 'off' });
  valueInput.value = lostAt > 0 ? answers.lost.slice(lostAt + 1) : '';
  lostValue.append(element('label', { for: valueId }, 'Its value for "not released"'), valueInput);
  id.control.dataset.option = 'id';
  occasion.control.dataset.option = 'occasion';
  by.control.dataset.option = 'occasion_by';
  order.control.dataset.option = 'date_order';
  lost.control.dataset.option = 'lost';
  // The value that marks an animal not released is asked only with its column.
  const showValue = () => { lostValue.hidden = !lost.control.value; };
  lost.control.addEventListener('change', showValue);
  showValue();
  const set = element('fieldset', { class: 'captures' });
  set.append(element('legend', {}, 'One row per capture: which columns hold what?'), id.field, occasion.field,
    by.field, order.field, lost.field, lostValue);
  add(set, (options) => {
    let wrong = null;
    if (!id.control.value) wrong = invalid(id.control, 'Choose the ID column.');
    if (!occasion.control.value) wrong = wrong || invalid(occasion.control, 'Choose the occasion\'s column.');
    else if (occasion.control.value === id.control.value) {
      wrong = wrong || invalid(occasion.control, 'The occasion cannot be the ID column.');
    }
    if (lost.control.value && !valueInput.value.trim()) {
      wrong = wrong || invalid(valueInput, 'Give the value that marks an animal not released.');
    }
    if (wrong) return wrong;
    options.id = id.control.value;
    options.occasion = occasion.control.value;
    options.occasion_by = by.control.value === 'day' ? '' : by.control.value;
    options.date_order = order.control.value;
    options.lost = lost.control.value ? lost.control.value + '=' + valueInput.value.trim() : '';
    return null;
  });
}

/** Takes the answers of the controls on show and imports again; marks the
 *  controls whose entry cannot be used. */
function answerChoice() {
  clearInvalid();
  const options = Object.assign({}, answers);
  let first = null;
  for (const answer of choiceControls) {
    const wrong = answer(options);
    first = first || wrong;
  }
  if (first) {
    say('An answer is missing or cannot be used: see the marked control.');
    (first.matches('fieldset') ? first.querySelector('input') : first).focus();
    return;
  }
  for (const [key, value] of Object.entries(options)) if (value === '' || value === undefined) delete options[key];
  answers = options;
  clearResults();
  clearImport();
  say('Importing ' + current.name + '…');
  runFile();
}

// ---------------------------------------------------------------- showing a result

function paragraph(text) {
  const p = document.createElement('p');
  p.textContent = text;
  return p;
}

function listItem(child) {
  const item = document.createElement('li');
  item.append(child);
  return item;
}

/** A message, and the input line it names ("input line N: ...") beneath it. */
function messageWithLine(text, lines) {
  const parts = [paragraph(text)];
  const named = /input line (\d+)/.exec(text);
  const line = named && lines ? lines[named[1]] : undefined;
  if (line !== undefined) {
    const figure = document.createElement('div');
    figure.className = 'named-line';
    const label = document.createElement('span');
    label.textContent = 'Input line ' + named[1] + ':';
    const pre = document.createElement('pre');
    pre.textContent = decode(line);
    figure.append(label, pre);
    parts.push(figure);
  }
  return parts;
}

async function show(result, mine) {
  const status = result.numbers.status;
  $('results').hidden = false;
  const warnings = result.warnings.length + $('import-warning-list').children.length;

  const outcome = $('outcome');
  const name = current.name;
  if (status === 0) {
    outcome.className = warnings ? 'outcome-warn' : 'outcome-good';
    outcome.textContent = name + ' was converted' + (warnings ? ', with ' + warnings + (warnings === 1 ? ' warning' : ' warnings') +
      ' (see below)' : '') + ': ' + count(result.numbers.recordsRead) + ' records read (in ' +
      result.ms.toFixed(1) + ' ms).';
  } else {
    outcome.className = 'outcome-bad';
    outcome.textContent = name + (status === 1 ? ' has a record or a layout that cannot be read'
      : ' could not be converted') + ' (exit status ' + status + '): no model script was written.';
  }

  if (result.failure.length) {
    const box = $('failure');
    box.replaceChildren(...messageWithLine(decode(result.failure), result.lines));
    box.hidden = false;
  }
  if (result.warnings.length) {
    for (const warning of result.warnings) {
      const item = document.createElement('li');
      item.append(...messageWithLine(decode(warning), result.lines));
      $('warning-list').append(item);
    }
    $('warnings').hidden = false;
  }

  $('console').textContent = shownText(result.console);
  if (result.modelScript) {
    $('downloads').append(listItem(downloadLink(result.modelScript, 'obrantis.out', 'Download the model script')));
    $('script').textContent = shownText(result.modelScript);
    $('script-details').hidden = false;
  }
  if (status === 0 && result.workFile.length) {
    $('downloads').append(listItem(downloadLink(result.workFile, 'obrantis.tmp', 'Download the work file')));
    $('work').textContent = shownText(result.workFile);
    $('work-details').hidden = false;
  }
  // The tallies' pictures and tables are built in tasks of their own, so
  // that no one task holds the page up for long.
  if (status === 0) await showTallies(result.numbers, mine);
  if (mine !== run) return;

  say(status !== 0 ? 'The conversion of ' + name + ' stopped: see the message.'
    : 'Converted ' + name + (warnings ? ', with ' + warnings + (warnings === 1 ? ' warning.' : ' warnings.') : '.'));
  document.body.dataset.warnings = String(warnings);
  setState(status === 0 ? 'converted' : status === 1 ? 'format-error' : 'failed');
}

/** `table` in a box that scrolls it both ways, reachable from the keyboard. */
function scrollBox(table, label) {
  const scroll = document.createElement('div');
  scroll.className = 'table-scroll';
  scroll.tabIndex = 0;
  scroll.setAttribute('role', 'region');
  scroll.setAttribute('aria-label', label);
  scroll.append(table);
  return scroll;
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

/** The pictures and tables of both release states. Both pictures share one
 *  colour scale, so that the same shade means the same share in each. */
/** A promise kept at the next task, after the browser has had its turn. */
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

async function showTallies(numbers, mine) {
  const periods = numbers.periods;
  if (!(periods > 1)) return;
  const states = [];
  let highest = 0;
  for (const state of [0, 1]) {
    const t = tallies(numbers, state);
    const cohorts = [];
    for (let i = 1; i < periods; ++i) if (t.released(i) > 0) cohorts.push(i);
    if (!cohorts.length) continue;
    for (const i of cohorts) for (let j = i + 1; j <= periods; ++j) highest = Math.max(highest, t.next(i, j) / t.released(i));
    states.push({ state, t, cohorts });
  }
  if (!states.length) return;
  $('marray').hidden = false;
  // The room each picture has: side by side where two fit, else the whole width.
  // Taken from the window's width, not measured: measuring would lay out the
  // whole page at once, a long task after a large file.
  const padding = window.innerWidth < 640 ? 2 * 10 : 2 * 16;
  const room = Math.min(window.innerWidth - 16, 1024) - padding;
  const width = states.length === 2 && room >= 2 * 330 + 32 ? (room - 32) / 2 : room;
  for (const { state, t, cohorts } of states) {
    await nextTask();
    if (mine !== run) return;
    $('pictures').append(sharePicture(t, cohorts, periods, state, highest, width, states.length));
    await nextTask();
    if (mine !== run) return;
    $('tables').append(marrayTable(t, periods, state));
  }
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
    return cell;
  };
  th(top, 'Released in period', 'col', { rows: 2 }).className = 'corner';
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
      td.textContent = value === null ? '' : count(value);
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
  return scrollBox(table, caption.textContent);
}

const kSvg = 'http://www.w3.org/2000/svg';
// The pictures' text is never drawn smaller than this (CSS pixels), on any
// screen: the picture scrolls sideways instead, and labels are thinned out.
const kLabelPx = 12;

function svg(name, attributes, text) {
  const made = document.createElementNS(kSvg, name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  if (text !== undefined) made.textContent = text;
  return made;
}

/** A colour from pale to deep blue for a share from 0 to `top`. */
function shade(share, top) {
  const x = top > 0 ? Math.min(share / top, 1) : 0;
  const mix = (a, b) => Math.round(a + (b - a) * Math.sqrt(x));
  return 'rgb(' + mix(239, 8) + ',' + mix(243, 48) + ',' + mix(255, 107) + ')';
}

/** A grid: one row per release period, one column per later period, each
 *  cell shaded by the share of the released animals next caught then, on
 *  the scale from 0 to `highest` that both pictures share. Drawn at its own
 *  size (never scaled down), its cells as large as `room` allows. */
function sharePicture(t, cohorts, periods, state, highest, room, pictures) {
  const left = 78;
  const top = 34;
  const cell = Math.max(8, Math.min(36, Math.floor((room - left - 12) / (periods - 1))));
  const width = left + cell * (periods - 1) + 12;
  const height = top + cell * cohorts.length + 48;
  // Every how many periods a label fits without overlapping its neighbour.
  const everyColumn = Math.ceil((2 * kLabelPx) / cell);
  const everyRow = Math.ceil((kLabelPx + 3) / cell);
  const id = 'share-' + state;
  const picture = svg('svg', { viewBox: '0 0 ' + width + ' ' + height, width, height, class: 'share', role: 'img',
    'aria-labelledby': id + '-title' });
  const title = 'Released ' + kStateNames[state] + ': share of the animals released in each period that were next caught in each later period';
  picture.append(svg('title', { id: id + '-title' }, title));
  picture.append(svg('text', { x: left, y: 12 }, 'next caught in period →'));
  picture.append(svg('text', { x: 2, y: top - 6 }, 'released'));
  for (let j = 2; j <= periods; ++j) {
    if ((j - 2) % everyColumn === 0) {
      picture.append(svg('text', { x: left + (j - 2) * cell + cell / 2, y: top - 6, 'text-anchor': 'middle' }, String(j)));
    }
  }
  cohorts.forEach((i, row) => {
    const y = top + row * cell;
    if (row % everyRow === 0) {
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
  // The scale, the same in both pictures.
  const scaleY = top + cell * cohorts.length + 14;
  const steps = 10;
  for (let k = 0; k < steps; ++k) {
    picture.append(svg('rect', { x: left + k * 14, y: scaleY, width: 14, height: 10, fill: shade(highest * (k + 0.5) / steps, highest) }));
  }
  picture.append(svg('text', { x: left - 6, y: scaleY + 9, 'text-anchor': 'end' }, '0%'));
  picture.append(svg('text', { x: left + steps * 14 + 4, y: scaleY + 9 }, (100 * highest).toFixed(0) + '%'));

  const figure = document.createElement('figure');
  const heading = document.createElement('h4');
  heading.textContent = 'Released ' + kStateNames[state];
  const scroll = document.createElement('div');
  scroll.className = 'picture-scroll';
  scroll.append(picture);
  const caption = document.createElement('figcaption');
  caption.textContent = title + ': the darker the cell, the larger the share' +
    (pictures > 1 ? '; both pictures share one colour scale, from 0% to ' + (100 * highest).toFixed(0) + '%' : '') +
    '. The tables below give the numbers.';
  figure.append(heading, scroll, caption);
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
    startMain(true);
  } catch (error) {
    refuse('The converter could not start (' + error.message + '). Open obrantis.html, the single-file page, or serve this folder.');
    return;
  }

  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) takeFile(file);
  });
  // A control changed (or typed in) is no longer marked as wrong.
  const unmark = (event) => {
    const control = event.target.closest('fieldset.radios') || event.target;
    if (control.getAttribute('aria-invalid') !== 'true') return;
    control.removeAttribute('aria-invalid');
    for (const id of (control.getAttribute('aria-describedby') || '').split(' ')) {
      if (id.startsWith('invalid-') && $(id)) $(id).remove();
    }
    const kept = (control.getAttribute('aria-describedby') || '').split(' ').filter((id) => id && !id.startsWith('invalid-'));
    if (kept.length) control.setAttribute('aria-describedby', kept.join(' '));
    else control.removeAttribute('aria-describedby');
  };
  $('choice').addEventListener('change', unmark);
  $('choice').addEventListener('input', unmark);
  $('choice-form').addEventListener('submit', (event) => {
    event.preventDefault();
    answerChoice();
  });
  $('options').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!current) return;
    clearResults();
    clearImport();
    runFile();
  });
  $('start-over').addEventListener('click', () => {
    if (!current) return;
    answers = {};
    $('options').reset();
    clearResults();
    clearImport();
    runFile();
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
