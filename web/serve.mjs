// A plain static server for the page, on 127.0.0.1 only: what any static
// host does (a file's precompressed copy sent with its Content-Encoding
// where the browser takes it), and nothing more (no cross-origin isolation
// headers, which the page does not need). `node web/serve.mjs FOLDER [PORT]` prints the
// address; the browser test starts it in-process.
import { open, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.webmanifest': 'application/manifest+json',
  '.ico': 'image/x-icon',
};

// Whether path is folder or lies inside it.
const inside = (folder, path) => path === folder || path.startsWith(folder + sep);

// The build writes FILE.br and FILE.gz beside each text and WebAssembly
// file (cmake/page_compress.cmake). The encodings a request's
// Accept-Encoding takes, best first: brotli, then gzip; none with q=0.
const ENCODINGS = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

export function acceptedEncodings(header = '') {
  const quality = new Map();
  for (const part of header.split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = parameters.map((p) => p.trim().match(/^q=([0-9.]+)$/)).find(Boolean);
    quality.set(name, q ? Number(q[1]) : 1);
  }
  const takes = (name) => (quality.get(name) ?? quality.get('*') ?? 0) > 0;
  return ENCODINGS.filter((e) => takes(e.name));
}

// Which file to send for file and a request's Accept-Encoding: {path,
// encoding} (encoding null for the file as it is); vary: whether another
// request could be sent other bytes for it (the response says Vary).
export async function negotiate(file, acceptEncoding) {
  let vary = false;
  for (const { name, suffix } of ENCODINGS) {
    const encoded = await stat(file + suffix).catch(() => null);
    if (!encoded?.isFile()) continue;
    vary = true;
    if (acceptedEncodings(acceptEncoding).some((e) => e.name === name))
      return { path: file + suffix, encoding: name, vary };
  }
  return { path: file, encoding: null, vary };
}

// Serves folder on 127.0.0.1:port (0: any free port). Resolves to
// { server, url } once it listens. No request can end the server: a file
// replaced or removed while it is sent (a rebuild) ends that answer only,
// and a link inside the folder to a file outside it is not followed.
export function startServer(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const send = (code, text) => {
      if (response.headersSent) return response.destroy();
      response.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text);
    };
    response.on('error', () => response.destroy());
    if (request.method !== 'GET' && request.method !== 'HEAD') return send(405, 'GET only\n');
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return send(400, 'bad address\n');
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(root, `.${path}`);
    // Nothing outside the folder, whatever the address says.
    if (!inside(root, file)) return send(404, 'not found\n');
    let handle;
    try {
      // Nor through a link: where the file really is must be in the folder
      // as it really is. The file opened is the one found there, and what
      // is sent is read from it, so a new file put in its place meanwhile
      // changes nothing of this answer.
      const sent = await negotiate(file, request.headers['accept-encoding']);
      const real = await realpath(sent.path);
      if (!inside(await realpath(root), real)) return send(404, 'not found\n');
      handle = await open(real, 'r');
      const info = await handle.stat();
      if (!info.isFile()) {
        await handle.close();
        return send(404, 'not found\n');
      }
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': info.size,
        'Cache-Control': 'no-cache',
        ...(sent.encoding ? { 'Content-Encoding': sent.encoding } : {}),
        ...(sent.vary ? { Vary: 'Accept-Encoding' } : {}),
      });
      if (request.method === 'HEAD') {
        await handle.close();
        return response.end();
      }
      const stream = handle.createReadStream({ start: 0, end: Math.max(0, info.size - 1) });
      handle = null;  // the stream closes it
      stream.on('error', () => response.destroy());
      if (info.size === 0) {
        stream.destroy();
        return response.end();
      }
      stream.pipe(response);
    } catch (error) {
      await handle?.close().catch(() => {});
      // Not there (gone, or a link to nowhere): 404; anything else: 500.
      if (['ENOENT', 'ENOTDIR', 'ELOOP'].includes(error?.code)) send(404, 'not found\n');
      else send(500, 'cannot read it\n');
    }
  });
  server.on('clientError', (error, socket) => socket.destroy());
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      // Once it listens, a failure to take a connection (out of file
      // descriptors, say) is said and the server goes on.
      server.on('error', (error) => console.error(`serve.mjs: ${error.message}`));
      const { port: actual } = server.address();
      resolvePromise({ server, url: `http://127.0.0.1:${actual}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '8013'] = process.argv.slice(2);
  if (!folder || !/^\d{1,5}$/.test(port) || Number(port) > 65535) {
    console.error('usage: node web/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const { url } = await startServer(folder, Number(port)).catch((error) => {
    console.error(`Cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
  console.log(`Serving ${folder} at ${url} (Ctrl-C stops it)`);
}
