// The photo converter, in a Web Worker of its own: the page posts
// {id, file, input} (the File as opened or dropped, and the kind of picture
// its effect reads, pcx or tga) and gets back {id, bytes} (the file the
// effect reads) or {id, problem} (why there is none, in words). Decoding a
// photo can take seconds and gigabytes; here it holds up nothing but this
// worker. After {broken: true} the page makes a fresh worker.
'use strict';

importScripts('mode13_picture.js');

let module = null;  // mode13_picture.wasm, loaded on the first request

// A failure of the module itself, in words. A bare number is a C++
// exception that got out (its address), which the conversion step is built
// never to let happen.
function words(error) {
  if (typeof error === 'number') return 'The photo converter failed inside.';
  const text = `${error?.message ?? error}`;
  // emscripten's words for wasm memory that cannot grow (not "memory access
  // out of bounds", which is a fault).
  if (/out of memory|\bOOM\b|enlarge memory/i.test(text))
    return 'There is not enough memory to convert that picture.';
  return `The photo converter stopped: ${text}`;
}

async function load() {
  try {
    module ??= await createMode13Picture();
    return null;
  } catch (error) {
    return `The photo converter could not be loaded: ${error?.message ?? error}`;
  }
}

async function read(file, largest) {
  try {
    // One byte past the largest picture is enough to tell it is too large.
    return new Uint8Array(await file.slice(0, largest + 1).arrayBuffer());
  } catch {
    return null;
  }
}

async function convert(file, input) {
  const unloaded = await load();
  if (unloaded) return { problem: unloaded, broken: true };
  const bytes = await read(file, module._mode13_largest_picture_file());
  if (!bytes) return { problem: 'The opened file could not be read.' };
  const at = module._malloc(Math.max(bytes.length, 1));
  if (!at) return { problem: 'There is not enough memory to convert that picture.' };
  try {
    module.HEAPU8.set(bytes, at);
    const problem = module.ccall('mode13_convert_picture', 'string',
                                 ['string', 'number', 'number'], [input, at, bytes.length]);
    if (problem) return { problem };
    const start = module._mode13_converted_bytes();
    return { bytes: module.HEAPU8.slice(start, start + module._mode13_converted_size()) };
  } finally {
    module._free(at);
  }
}

self.onmessage = async ({ data: { id, file, input } }) => {
  try {
    const answer = await convert(file, input);
    self.postMessage({ id, ...answer }, answer.bytes ? [answer.bytes.buffer] : []);
  } catch (error) {
    // The module may be left in any state: this worker is done.
    module = null;
    self.postMessage({ id, problem: words(error), broken: true });
  }
};
