// The page's static server (serve.mjs) answers every request and never
// ends: files replaced or removed while they are sent (a rebuild under a
// running `scripts/web --serve`), and links inside the folder that lead out
// of it, which are not followed.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, renameSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { startServer } from '../serve.mjs';

let top;
let site;
let server;
let url;
before(async () => {
  top = mkdtempSync(join(tmpdir(), 'mode13-serve-'));
  site = join(top, 'site');
  mkdirSync(join(site, 'sub'), { recursive: true });
  writeFileSync(join(top, 'outside.txt'), 'outside');
  writeFileSync(join(site, 'page.js'), 'inside');
  writeFileSync(join(site, 'empty.txt'), '');
  symlinkSync('../outside.txt', join(site, 'out-link.txt'));
  symlinkSync(top, join(site, 'out-folder'));
  symlinkSync('page.js', join(site, 'in-link.js'));
  symlinkSync('nowhere.js', join(site, 'dangling.js'));
  ({ server, url } = await startServer(site));
});
after(() => {
  server?.closeAllConnections();
  server?.close();
  rmSync(top, { recursive: true, force: true });
});

async function answer(path) {
  const response = await fetch(url + path);
  return { status: response.status, body: await response.text() };
}

test('links are followed only where they stay inside the folder', async () => {
  for (const [path, status, body] of [
    ['page.js', 200, 'inside'],
    ['in-link.js', 200, 'inside'],
    ['empty.txt', 200, ''],
    ['out-link.txt', 404, 'not found\n'],
    ['out-folder/outside.txt', 404, 'not found\n'],
    ['out-folder/site/page.js', 200, 'inside'],  // out and back: the file is inside
    ['dangling.js', 404, 'not found\n'],
    ['sub', 404, 'not found\n'],
    ['sub/', 404, 'not found\n'],
    ['%2e%2e/outside.txt', 404, 'not found\n'],
    ['missing.js', 404, 'not found\n'],
  ]) {
    assert.deepEqual(await answer(path), { status, body }, path);
  }
});

// The answer's first bytes, then the rest once `meanwhile` has run.
function readAround(path, meanwhile) {
  return new Promise((done, fail) => {
    get(url + path, (response) => {
      const chunks = [];
      let ran = false;
      response.on('data', (chunk) => {
        chunks.push(chunk);
        if (!ran) {
          ran = true;
          response.pause();
          meanwhile();
          response.resume();
        }
      });
      response.on('end', () => done({ status: response.statusCode,
                                      length: Number(response.headers['content-length']),
                                      body: Buffer.concat(chunks) }));
      response.on('error', fail);
    }).on('error', fail);
  });
}

test('a file replaced or removed while it is sent: that answer is the old file whole, '
     + 'and the server goes on', async () => {
  const old = Buffer.alloc(4 << 20, 'a');
  for (const [change, edit, next] of [
    ['replaced', (file) => { writeFileSync(`${file}.new`, 'new'); renameSync(`${file}.new`, file); },
     { status: 200, body: 'new' }],
    ['removed', (file) => unlinkSync(file), { status: 404, body: 'not found\n' }],
  ]) {
    const file = join(site, 'mode13.wasm');
    writeFileSync(file, old);
    const sent = await readAround('mode13.wasm', () => edit(file));
    assert.equal(sent.status, 200, change);
    assert.equal(sent.length, old.length, change);
    assert.ok(sent.body.equals(old), `${change}: the old file, whole`);
    assert.deepEqual(await answer('mode13.wasm'), next, change);
    assert.deepEqual(await answer('page.js'), { status: 200, body: 'inside' }, change);
  }
});
