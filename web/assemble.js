// Assembles the web page: the site folder (the page's files beside the
// module) and the single-file page, which carries its style, its script,
// the worker and the module (WebAssembly included) inside one HTML file.
// The single-file page's policy allows exactly its one script and its one
// style, by their hashes, workers made from the page's own blobs, and reading
// the module from the data: address it carries it in.
// Usage: node assemble.js <web sources> <module folder> <site folder> <single-file page>
'use strict';
const fs = require('fs');
const crypto = require('crypto');
const path = require('path');

const [source, modules, site, single] = process.argv.slice(2);
const read = (folder, name) => fs.readFileSync(path.join(folder, name), 'utf8');

fs.mkdirSync(site, { recursive: true });
for (const name of ['index.html', 'page.css', 'page.js', 'worker.js']) {
  fs.copyFileSync(path.join(source, name), path.join(site, name));
}
for (const name of ['obrantis.js', 'obrantis.wasm']) {
  fs.copyFileSync(path.join(modules, name), path.join(site, name));
}

/** `text` placed inside an element whose content the HTML parser reads as raw text. */
function rawText(text, element, what) {
  for (const bad of ['</' + element, '<!--']) {
    if (text.toLowerCase().includes(bad)) throw new Error(what + ' holds "' + bad + '", which would end its <' + element + '> early');
  }
  return text;
}

/** `html` with `from` replaced by `to`; `from` must be there once. */
function replaceOnce(html, from, to) {
  const at = html.indexOf(from);
  if (at < 0 || html.indexOf(from, at + 1) >= 0) throw new Error('index.html must hold "' + from + '" once');
  return html.slice(0, at) + to + html.slice(at + from.length);
}

/** The policy's source for exactly the text `text`. */
const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";

let html = read(source, 'index.html');
const style = '\n' + rawText(read(source, 'page.css'), 'style', 'page.css');
const script = '\n' + rawText(read(source, 'page.js'), 'script', 'page.js');
html = replaceOnce(html, "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; style-src 'self';",
  'script-src ' + hash(script) + " 'wasm-unsafe-eval'; worker-src blob:; connect-src data:; style-src " + hash(style) + ';');
html = replaceOnce(html, '<link rel="stylesheet" href="page.css">', '<style>' + style + '</style>');
const worker = read(modules, 'obrantis-single.js') + '\n' + read(source, 'worker.js');
html = replaceOnce(html, '<script src="page.js" defer></script>',
  '<script type="text/plain" id="worker-source">\n' + rawText(worker, 'script', 'the worker') + '</script>');
html = replaceOnce(html, '</body>', '<script>' + script + '</script>\n</body>');
fs.writeFileSync(single, html);
