// The page's Web Worker: loads the obrantis module and runs imports and
// conversions on request, so the page never waits on them. Every text
// travels as bytes; the page decodes what it shows.
'use strict';
/* global createObrantisModule */

// The single-file page places the module in front of this script.
if (typeof createObrantisModule === 'undefined') importScripts('obrantis.js');

const started = performance.now();
const ready = createObrantisModule();
ready.then(
  () => postMessage({ kind: 'ready', ms: performance.now() - started }),
  (error) => postMessage({ kind: 'broken', message: String(error && error.message || error) }));

/** Copies `bytes` into the module's memory; the caller frees the copy. */
function copyIn(module, bytes) {
  const address = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, address);
  return address;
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

function convert(module, bytes) {
  const input = copyIn(module, bytes);
  const start = performance.now();
  let parts;
  try {
    parts = takeParts(module, module._obrantis_web_convert(input, bytes.length));
  } finally {
    module._free(input);
  }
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

const kChoices = ['shape', 'group', 'pool', 'codes', 'history', 'count', 'title', 'intervals', 'source'];

function importFile(module, bytes, options) {
  const encoder = new TextEncoder();
  const choices = encoder.encode(kChoices.map((name) => (options[name] || '').replace(/\0/g, '') + '\0').join(''));
  const input = copyIn(module, bytes);
  const chosen = copyIn(module, choices);
  let parts;
  try {
    parts = takeParts(module, module._obrantis_web_import(input, bytes.length, chosen, choices.length));
  } finally {
    module._free(input);
    module._free(chosen);
  }
  const numbers = JSON.parse(decoder.decode(parts[0]));
  return { status: numbers.status, inputFile: parts[1], summary: parts[2], failure: parts[3] };
}

onmessage = (event) => {
  const { id, kind, bytes, options } = event.data;
  ready.then((module) => {
    const result = kind === 'convert' ? convert(module, bytes) : importFile(module, bytes, options);
    const buffers = Object.values(result).concat(result.warnings || [])
      .filter((value) => value instanceof Uint8Array).map((value) => value.buffer);
    postMessage({ kind: 'result', id, result }, buffers);
  }).catch((error) => postMessage({ kind: 'error', id, message: String(error && error.message || error) }));
};
