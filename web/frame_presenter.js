// Puts the effect's frames on the page's canvas. mode13.wasm hands over the
// 320x200 video memory and the DAC as they are (64000 + 768 bytes a frame)
// and the browser scales them to the canvas, 4:3 and sharp with edges soft
// by at most one device pixel, as the window draws them:
//
// - webgl: the frame and the DAC are two small textures and the shader
//   looks each device pixel's colour up in the palette, blending two source
//   pixels by their share of it where it straddles their edge. The canvas's
//   drawing buffer is its box on screen in device pixels.
// - 2d: the frame through the DAC into a 320x200 canvas (putImageData), drawn
//   by nearest into the smallest whole multiple of 320x200 at least as large
//   as the box on screen, which the browser's filtered scaling shrinks to it.
//
// WebGL is taken where a GPU draws it; a software rasteriser (SwiftShader,
// llvmpipe) costs more CPU than the 2D canvas does, so there the 2D canvas
// draws. window.mode13Draw ('webgl' or '2d', set before the page's scripts)
// chooses one whatever the machine has.
'use strict';

window.mode13Presenter = (() => {
  const WIDTH = 320;
  const HEIGHT = 200;

  // The largest 4:3 box that fits width x height, centred (display/frame_scaler.cpp's fit).
  function fit(width, height) {
    let w = width, h = height;
    if (w * 3 > h * 4) w = Math.floor((h * 4 + 1) / 3);
    else h = Math.floor((w * 3 + 2) / 4);
    return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
  }

  // The DAC's 6-bit values as 8-bit channels, the project's rule
  // (display/dac_colour.h): v * 255 / 63, rounded.
  const to8 = (v) => Math.floor(((v & 63) * 255 + 31) / 63);

  function canvas2d(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    const frame = document.createElement('canvas');
    frame.width = WIDTH;
    frame.height = HEIGHT;
    const frameContext = frame.getContext('2d', { alpha: false });
    const image = new ImageData(WIDTH, HEIGHT);
    const pixels = new Uint32Array(image.data.buffer);
    const palette = new Uint32Array(256);
    return {
      kind: '2d',
      size: (w, h) => ({ width: WIDTH * Math.max(1, Math.ceil(w / WIDTH)),
                         height: HEIGHT * Math.max(1, Math.ceil(h / HEIGHT)) }),
      take(vram, dac) {
        // RGBA bytes in memory, as ImageData holds them: red in the lowest byte.
        for (let i = 0; i < 256; i++) {
          palette[i] = 0xFF000000 | to8(dac[3 * i + 2]) << 16 | to8(dac[3 * i + 1]) << 8 |
                       to8(dac[3 * i]);
        }
        for (let i = 0; i < WIDTH * HEIGHT; i++) pixels[i] = palette[vram[i]];
      },
      draw() {
        frameContext.putImageData(image, 0, 0);
        context.imageSmoothingEnabled = false;
        context.drawImage(frame, 0, 0, canvas.width, canvas.height);
      },
      read: () => context.getImageData(0, 0, canvas.width, canvas.height).data,
    };
  }

  const VERTEX = `#version 300 es
    in vec2 corner;
    void main() { gl_Position = vec4(corner, 0.0, 1.0); }`;
  // Each device pixel spans [p, p + 1) of the box, that is [p, p + 1) * scale
  // source pixels (scale = source / box < 1): it takes source pixel `first`
  // with the share of it inside that pixel, and the next one with the rest.
  const FRAGMENT = `#version 300 es
    precision highp float;
    precision highp int;
    uniform highp usampler2D frame;
    uniform highp usampler2D dac;
    uniform vec2 box;
    out vec4 colour;
    vec3 rgb(int x, int y) {
      uint index = texelFetch(frame, ivec2(x, y), 0).r;
      uvec3 v = texelFetch(dac, ivec2(int(index), 0), 0).rgb & 63u;
      return vec3((v * 255u + 31u) / 63u) / 255.0;
    }
    void main() {
      vec2 source = vec2(${WIDTH}.0, ${HEIGHT}.0);
      vec2 scale = source / box;
      // Rows counted from the top, as video memory holds them.
      vec2 p = vec2(floor(gl_FragCoord.x), box.y - 1.0 - floor(gl_FragCoord.y));
      vec2 begin = p * scale;
      vec2 first = floor(begin);
      vec2 share = clamp((first + 1.0 - begin) / scale, 0.0, 1.0);
      ivec2 a = ivec2(first);
      ivec2 b = min(a + 1, ivec2(source) - 1);
      vec3 top = mix(rgb(b.x, a.y), rgb(a.x, a.y), share.x);
      vec3 bottom = mix(rgb(b.x, b.y), rgb(a.x, b.y), share.x);
      colour = vec4(mix(bottom, top, share.y), 1.0);
    }`;

  function webgl(canvas, gl) {
    let program = null, boxAt = null, frameTexture = null, dacTexture = null;

    function compile(type, text) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    }
    function texture(unit) {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
      for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
      return t;
    }
    // Programs, buffers and textures: made at the start and again when a
    // lost context comes back.
    function setUp() {
      program = gl.createProgram();
      gl.attachShader(program, compile(gl.VERTEX_SHADER, VERTEX));
      gl.attachShader(program, compile(gl.FRAGMENT_SHADER, FRAGMENT));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      const corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      frameTexture = texture(0);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, WIDTH, HEIGHT, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, null);
      dacTexture = texture(1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8UI, 256, 1, 0, gl.RGB_INTEGER, gl.UNSIGNED_BYTE, null);
      gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
      gl.uniform1i(gl.getUniformLocation(program, 'dac'), 1);
      boxAt = gl.getUniformLocation(program, 'box');
    }
    setUp();
    // The last frame's bytes, drawn again once a lost context is back.
    const vram = new Uint8Array(WIDTH * HEIGHT);
    const dacBytes = new Uint8Array(768);
    let taken = false;
    canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
    canvas.addEventListener('webglcontextrestored', () => {
      setUp();
      draw();
    });
    function draw() {
      if (!taken || gl.isContextLost()) return;
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, frameTexture);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, WIDTH, HEIGHT, gl.RED_INTEGER, gl.UNSIGNED_BYTE, vram);
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, dacTexture);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB_INTEGER, gl.UNSIGNED_BYTE, dacBytes);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.uniform2f(boxAt, canvas.width, canvas.height);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
    return {
      kind: 'webgl',
      size: (w, h) => ({ width: w, height: h }),
      take(frameBytes, dacFrom) {
        vram.set(frameBytes);
        dacBytes.set(dacFrom);
        taken = true;
      },
      draw,
      // Drawn again first: what the screen shows is gone from a WebGL buffer once shown.
      read() {
        draw();
        const { width, height } = canvas;
        const rows = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        const top = new Uint8ClampedArray(rows.length);
        for (let y = 0; y < height; y++)
          top.set(rows.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
        return top;
      },
    };
  }

  const GL_OPTIONS = { alpha: false, antialias: false, depth: false, powerPreference: 'low-power' };

  // Whether WebGL 2 is drawn by a GPU here (asked of a canvas of its own:
  // a canvas that has had a WebGL context never has a 2D one).
  function gpuDraws() {
    const gl = document.createElement('canvas').getContext('webgl2', GL_OPTIONS);
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer);
  }

  // A WebGL 2 context for canvas where it is chosen or a GPU draws it, or null.
  function gpuContext(canvas, chosen) {
    if (chosen === '2d' || (chosen !== 'webgl' && !gpuDraws())) return null;
    return canvas.getContext('webgl2', GL_OPTIONS);
  }

  // The presenter of canvas, which lies inside stage (whose background is the bars).
  function create(canvas) {
    const chosen = window.mode13Draw;
    const gl = gpuContext(canvas, chosen);
    let presenter = null;
    if (gl) {
      try {
        presenter = webgl(canvas, gl);
      } catch (error) {
        console.warn(`WebGL could not draw the frames (${error.message}); the 2D canvas does.`);
      }
    }
    // A canvas that once had a WebGL context has no 2D one: a fresh canvas in its place.
    if (!presenter && gl) {
      const fresh = canvas.cloneNode(false);
      canvas.replaceWith(fresh);
      canvas = fresh;
    }
    presenter ??= canvas2d(canvas);
    let pending = false;
    const flush = () => {
      if (!pending) return;
      pending = false;
      presenter.draw();
    };
    return {
      canvas,
      kind: presenter.kind,
      // The frame, shown at the next refresh of the screen: a frame that
      // another replaces before then (the effects run at 70 frames a
      // second, most screens refresh at 60) is never drawn.
      show(vram, dac) {
        presenter.take(vram, dac);
        if (pending) return;
        pending = true;
        requestAnimationFrame(flush);
      },
      // The drawing buffer's pixels, RGBA rows from the top, the last frame drawn.
      pixels() {
        flush();
        return presenter.read();
      },
      // The stage is width x height device pixels at ratio device pixels to
      // a CSS pixel: the canvas becomes its 4:3 box. True when the drawing
      // buffer changed size, which clears it.
      place(width, height, ratio) {
        const box = fit(width, height);
        if (box.w <= 0 || box.h <= 0) return false;
        const style = canvas.style;
        style.left = `${box.x / ratio}px`;
        style.top = `${box.y / ratio}px`;
        style.width = `${box.w / ratio}px`;
        style.height = `${box.h / ratio}px`;
        canvas.classList.add('placed');
        const size = presenter.size(box.w, box.h);
        if (canvas.width === size.width && canvas.height === size.height) return false;
        canvas.width = size.width;
        canvas.height = size.height;
        return true;
      },
    };
  }

  return { create, fit };
})();
