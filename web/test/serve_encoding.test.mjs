// The page's server sends a file's precompressed copy (FILE.br, FILE.gz)
// with its Content-Encoding where the request's Accept-Encoding takes it,
// the file as it is where not, and says Vary: Accept-Encoding for any file
// that has a copy, so that a cache between keeps the two apart.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startServer } from '../serve.mjs';

let folder, server, url;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'mode13-serve-'));
  writeFileSync(join(folder, 'both.js'), 'plain');
  writeFileSync(join(folder, 'both.js.br'), 'brotli');
  writeFileSync(join(folder, 'both.js.gz'), 'gzip');
  writeFileSync(join(folder, 'gzip-only.css'), 'plain css');
  writeFileSync(join(folder, 'gzip-only.css.gz'), 'gzip css');
  writeFileSync(join(folder, 'none.png'), 'png');
  ({ server, url } = await startServer(folder));
});
after(async () => {
  await new Promise((done) => server?.close(done));
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// The response as it came, undecoded: status, the headers that matter and the body.
function fetchRaw(path, acceptEncoding, method = 'GET') {
  return new Promise((resolve, reject) => {
    const headers = acceptEncoding === null ? {} : { 'Accept-Encoding': acceptEncoding };
    get(`${url}${path}`, { headers, method }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({
        status: response.statusCode,
        encoding: response.headers['content-encoding'] ?? null,
        vary: response.headers.vary ?? null,
        length: Number(response.headers['content-length']),
        type: response.headers['content-type'],
        body: Buffer.concat(chunks).toString(),
      }));
    }).on('error', reject);
  });
}

describe('the server\'s Content-Encoding', () => {
  for (const { path, accept, encoding, body } of [
    { path: 'both.js', accept: 'gzip, deflate, br, zstd', encoding: 'br', body: 'brotli' },
    { path: 'both.js', accept: 'gzip', encoding: 'gzip', body: 'gzip' },
    { path: 'both.js', accept: 'br;q=0, gzip;q=0.5', encoding: 'gzip', body: 'gzip' },
    { path: 'both.js', accept: 'BR', encoding: 'br', body: 'brotli' },
    { path: 'both.js', accept: '*', encoding: 'br', body: 'brotli' },
    { path: 'both.js', accept: '*;q=0, gzip', encoding: 'gzip', body: 'gzip' },
    { path: 'both.js', accept: 'identity', encoding: null, body: 'plain' },
    { path: 'both.js', accept: 'br;q=0, gzip;q=0', encoding: null, body: 'plain' },
    { path: 'both.js', accept: '', encoding: null, body: 'plain' },
    { path: 'both.js', accept: null, encoding: null, body: 'plain' },
    { path: 'gzip-only.css', accept: 'br, gzip', encoding: 'gzip', body: 'gzip css' },
    { path: 'gzip-only.css', accept: 'br', encoding: null, body: 'plain css' },
  ]) {
    test(`${path} asked with Accept-Encoding ${accept === null ? '(none)' : `'${accept}'`}: ` +
         `${encoding ?? 'as it is'}`, async () => {
      const r = await fetchRaw(path, accept);
      assert.equal(r.status, 200);
      assert.equal(r.encoding, encoding);
      assert.equal(r.body, body);
      assert.equal(r.length, Buffer.byteLength(body));
      assert.equal(r.vary, 'Accept-Encoding');
      // The type is the file's own, not its copy's.
      assert.match(r.type, path.endsWith('.js') ? /^text\/javascript/ : /^text\/css/);
    });
  }

  test('a file with no compressed copy comes as it is, without Vary', async () => {
    const r = await fetchRaw('none.png', 'br, gzip');
    assert.deepEqual([r.status, r.encoding, r.vary, r.body, r.type], [200, null, null, 'png', 'image/png']);
  });

  test('HEAD says what GET would send, and sends nothing', async () => {
    const r = await fetchRaw('both.js', 'br', 'HEAD');
    assert.deepEqual([r.status, r.encoding, r.length, r.body], [200, 'br', 6, '']);
  });
});
