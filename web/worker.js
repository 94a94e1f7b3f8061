// The page's Web Worker: loads the obrantis module and, on request, reads a
// file straight into the module's memory, imports it when it is not an
// obrantis input file and converts it, telling the page how far it got. The
// page never holds the file's bytes and never waits on this work. Every text
// travels as bytes; the page decodes what it shows. Each result's buffers
// are transferred to the page, not copied.
'use strict';
/* global createObrantisModule */

// The single-file page places the module in front of this script.
if (typeof createObrantisModule === 'undefined') importScripts('obrantis.js');

const started = performance.now();
const ready = createObrantisModule();
ready.then(
  () => postMessage({ kind: 'ready', ms: performance.now() - started }),
  (error) => postMessage({ kind: 'broken', message: String(error && error.message || error) }));

// The first words of the header directives of an obrantis input file.
const kDirectives = ['TITL', 'FORM', 'PRED', 'PERI', 'INTE', 'FIRS', 'NUMB'];
// The file is read in pieces of this size, the page told after each.
const kPiece = 1 << 20;
// At most this many input lines named by messages travel back with a result.
const kNamedLines = 20;

/** Whether `bytes` begin like an obrantis input file: a header directive on the first line. */
function isObrantisInput(bytes) {
  let start = 0;
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) start = 3;
  const head = String.fromCharCode(...bytes.subarray(start, start + 4)).toUpperCase();
  return kDirectives.includes(head);
}

/** What kind of file that is not text `bytes` begin like; null when they may be text.
 *  UTF-16 text with its mark is text; otherwise a NUL byte, or many control
 *  bytes, in the first 64 KB is what no text file holds. */
function notText(bytes) {
  const head = bytes.subarray(0, 65536);
  if ((head[0] === 0xff && head[1] === 0xfe) || (head[0] === 0xfe && head[1] === 0xff)) return null;
  if (head[0] === 0x50 && head[1] === 0x4b && head[2] === 0x03 && head[3] === 0x04) return 'zip';
  if (head[0] === 0x25 && head[1] === 0x50 && head[2] === 0x44 && head[3] === 0x46) return 'pdf';
  if (head[0] === 0xd0 && head[1] === 0xcf && head[2] === 0x11 && head[3] === 0xe0) return 'office';
  let control = 0;
  for (const byte of head) {
    if (byte === 0) return 'binary';
    if (byte < 32 && byte !== 9 && byte !== 10 && byte !== 13 && byte !== 12) ++control;
  }
  return control > head.length / 100 ? 'binary' : null;
}

/** The text of each input line (from 1) that `messages` name ("input line N"),
 *  from the file `bytes`: lines end at LF, CR LF or a lone CR, as the converter counts them. */
function namedLines(bytes, messages) {
  const wanted = new Set();
  for (const message of messages) {
    for (const match of new TextDecoder().decode(message).matchAll(/input line (\d+)/g)) {
      if (wanted.size < kNamedLines) wanted.add(Number(match[1]));
    }
  }
  const lines = {};
  if (!wanted.size) return lines;
  const last = Math.max(...wanted);
  let start = 0;
  for (let line = 1; line <= last && start <= bytes.length; ++line) {
    let end = start;
    while (end < bytes.length && bytes[end] !== 10 && bytes[end] !== 13) ++end;
    if (wanted.has(line)) lines[line] = bytes.slice(start, end);
    if (end === bytes.length) break;
    start = end + (bytes[end] === 13 && bytes[end + 1] === 10 ? 2 : 1);
  }
  return lines;
}

/** Reads `file` into the module's memory piece by piece; the caller frees it. */
async function readIn(module, file, progress) {
  const address = module._malloc(Math.max(file.size, 1));
  if (!address) throw new Error('the converter ran out of memory');
  let done = 0;
  const reader = file.stream().getReader();
  for (;;) {
    const { done: end, value } = await reader.read();
    if (end) break;
    if (done + value.length > file.size) throw new Error('the file changed while it was read');
    // The view is taken again each time: the memory may have grown.
    module.HEAPU8.set(value, address + done);
    done += value.length;
    progress('reading', done, file.size);
  }
  return { address, size: done };
}

/** The byte strings of a result block (see web_api.h), which it then frees. */
function takeParts(module, table) {
  if (!table) throw new Error('the converter ran out of memory');
  const words = module.HEAPU32;
  const first = table >>> 2;
  const parts = [];
  for (let k = 0; k < words[first]; ++k) {
    const address = words[first + 1 + 2 * k];
    parts.push(module.HEAPU8.slice(address, address + words[first + 2 + 2 * k]));
  }
  module._obrantis_web_free(table);
  return parts;
}

const decoder = new TextDecoder();

function convert(module, address, size) {
  const start = performance.now();
  const parts = takeParts(module, module._obrantis_web_convert(address, size));
  const ms = performance.now() - start;
  const numbers = JSON.parse(decoder.decode(parts[0]));
  return {
    ms,
    numbers,
    console: parts[1],
    diagnostics: parts[2],
    workFile: parts[3],
    modelScript: numbers.modelScript ? parts[4] : null,
    failure: parts[5],
    title: parts[6],
    warnings: parts.slice(7),
  };
}

const kOptionNames = ['shape', 'group', 'codes', 'history', 'count', 'counts', 'id', 'occasion', 'occasion_by',
  'date_order', 'lost', 'title', 'intervals', 'source'];

function importFile(module, address, size, options) {
  let text = '';
  for (const name of kOptionNames) {
    const value = options[name];
    if (value) text += name + '\0' + String(value).replace(/\0/g, '') + '\0';
  }
  const chosen = new TextEncoder().encode(text);
  const at = module._malloc(Math.max(chosen.length, 1));
  module.HEAPU8.set(chosen, at);
  let parts;
  try {
    parts = takeParts(module, module._obrantis_web_import(address, size, at, chosen.length, options.pool ? 1 : 0));
  } finally {
    module._free(at);
  }
  const numbers = JSON.parse(decoder.decode(parts[0]));
  return {
    status: numbers.status,
    reading: numbers.reading,
    choice: numbers.choice,
    inputFile: parts[1],
    summary: parts[2],
    failure: parts[3],
    warnings: parts.slice(4),
  };
}

/** Reads `file`, imports it unless it is an obrantis input file, and
 *  converts what it has: { notText } | { imported, converted }. */
async function run(module, file, options, progress) {
  const { address, size } = await readIn(module, file, progress);
  let copy = 0;
  try {
    const bytes = module.HEAPU8.subarray(address, address + size);
    const other = notText(bytes);
    if (other) return { notText: other, size };
    let imported = null;
    let input = address;
    let inputSize = size;
    if (!isObrantisInput(bytes)) {
      progress('importing');
      imported = importFile(module, address, size, options);
      if (imported.status !== 0) return { imported, size };
      copy = module._malloc(Math.max(imported.inputFile.length, 1));
      module.HEAPU8.set(imported.inputFile, copy);
      input = copy;
      inputSize = imported.inputFile.length;
    }
    progress('converting');
    const converted = convert(module, input, inputSize);
    converted.lines = namedLines(module.HEAPU8.subarray(input, input + inputSize),
      [converted.failure, ...converted.warnings]);
    return { imported, converted, size };
  } finally {
    module._free(address);
    if (copy) module._free(copy);
  }
}

/** The buffers of `value` and everything in it, to be transferred. */
function buffersOf(value, found = []) {
  if (value instanceof Uint8Array) found.push(value.buffer);
  else if (value && typeof value === 'object') for (const item of Object.values(value)) buffersOf(item, found);
  return found;
}

onmessage = (event) => {
  const { id, kind, file, options } = event.data;
  if (kind === 'close') {
    close();
    return;
  }
  ready.then(async (module) => {
    let last = 0;
    const progress = (phase, done, total) => {
      const now = performance.now();
      if (done !== undefined && done < total && now - last < 50) return;
      last = now;
      postMessage({ kind: 'progress', id, phase, done, total });
    };
    if (kind !== 'run') throw new Error('unknown request ' + kind);
    const result = await run(module, file, options || {}, progress);
    postMessage({ kind: 'result', id, result }, buffersOf(result));
  }).catch((error) => postMessage({ kind: 'error', id, message: String(error && error.message || error) }));
};
