// The page: a program chosen, its dialogue as on a terminal, its figure on the canvas, and
// the figure's PNG and SVG. `programs` holds each program's module factory
// (page_library.js tells what a run is given). document.body.dataset.state tells where a
// run is: dialogue, drawing, complete or ended.
'use strict';

// The program's palette (0xRRGGBB) as the canvas's pixels: its bytes are R, G, B, A, as a
// 32-bit number on a little-endian machine A B G R.
const canvasColours = (colours) =>
  Array.from(colours, (c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >> 16)) >>> 0);
const esc = 27;

const element = (id) => document.getElementById(id);
const terminal = element('terminal');
const output = element('output');
const answer = element('answer');
const figure = element('figure');
const canvas = element('canvas');
const status = element('status');
const sizeInput = element('size');
const downloads = element('downloads');

let run = null;  // the current run of a program
let kept = null;  // the last complete figure: {name, words, lines, pixels, rgba, width, height, size}

function setState(state) { document.body.dataset.state = state; }

function append(text, isError) {
  if (!text) return;
  const piece = document.createElement('span');
  if (isError) piece.className = 'error';
  piece.textContent = text;
  output.appendChild(piece);
  answer.scrollIntoView({block: 'nearest'});
}

// A run ended by the program's exit or a fault: the dialogue comes back, and Enter starts
// the program again.
function ended(r, text) {
  r.over = true;
  figure.hidden = true;
  terminal.hidden = false;
  append(text, false);
  setState('ended');
  answer.focus();
}

// A fault of the run (the browser's stack overflowed, its memory ran out) ends it too; the
// program's own end is thrown as an ExitStatus, and onExit has told it.
function faulted(r, thrown) {
  if (!r.over && !(thrown && thrown.name === 'ExitStatus'))
    ended(r, `\n[${r.name} остановлена: ${thrown}; Enter начинает заново]\n`);
}

function start(name) {
  if (run) run.over = true;  // a run left behind sees Esc and its output dropped
  const r = {name, typed: [], lines: [], deliver: null, keys: [], over: false, shown: null};
  run = r;
  output.textContent = '';
  figure.hidden = true;
  terminal.hidden = false;
  setState('dialogue');
  for (const button of document.querySelectorAll('[data-program]'))
    button.classList.toggle('chosen', button.dataset.program === name);
  const decoders = {1: new TextDecoder(), 2: new TextDecoder()};
  programs[name]({
    thisProgram: name,
    page: {
      settings: {size: sizeInput.value.trim(), output: '', screen: 'yes'},
      read(deliver) {
        if (r.over) return;
        if (r.typed.length) deliver(r.typed.shift());
        else r.deliver = deliver;
      },
      write(fd, bytes) {
        if (r.over) return;
        const text = decoders[fd].decode(bytes, {stream: true});
        // An answer refused is not part of the figure's name.
        if (r.lines.length && /Ошибка|больше/.test(text)) r.lines[r.lines.length - 1].refused = true;
        append(text, fd === 2);
      },
      show(pixels, width, height, colours, text, complete) {
        if (!r.over) show(r, pixels, width, height, colours, text, complete);
      },
      key() { return r.over ? esc : r.keys.length ? r.keys.shift() : -1; },
    },
    onExit(code) {
      if (!r.over) ended(r, `\n[${name}: статус ${code}; Enter начинает заново]\n`);
    },
    quit(code, thrown) {
      faulted(r, thrown);
      throw thrown;
    },
  });
}

// What `deliver` does after it has woken the program: its end, or a fault, is thrown to here.
function quietly(r, action) {
  try {
    action();
  } catch (e) {
    faulted(r, e);
  }
}

function type(bytes) {
  const r = run;
  if (r.deliver) {
    const deliver = r.deliver;
    r.deliver = null;
    quietly(r, () => deliver(bytes));
  } else {
    r.typed.push(bytes);
  }
}

// The program may draw its figure before the Enter that woke it is done: that key is the
// answer's alone.
answer.addEventListener('keydown', (event) => {
  if (!run || document.body.dataset.state === 'drawing' || document.body.dataset.state === 'complete') return;
  if (event.key === 'Enter') {
    event.preventDefault();
    event.stopPropagation();
    if (run.over) {
      start(run.name);
      return;
    }
    const text = answer.value;
    answer.value = '';
    append(text + '\n', false);
    run.lines.push({text, refused: false});
    type(new TextEncoder().encode(text + '\n'));
  } else if (event.key === 'd' && event.ctrlKey && answer.value === '' && !run.over) {
    event.preventDefault();
    type(new Uint8Array(0));  // the end of input, as Ctrl-D on a terminal
  }
});

// The code a key gives a program, as a terminal would send its first byte.
function keyCode(event) {
  if (event.key === 'Escape') return esc;
  if (event.key === 'Enter') return 13;
  if (event.key === 'Backspace') return 127;
  if (event.key === 'Tab') return 9;
  if (event.key.length === 1) return event.key.charCodeAt(0) & 0xff;
  return 0;
}

document.addEventListener('keydown', (event) => {
  const state = document.body.dataset.state;
  if (!run || run.over || (state !== 'drawing' && state !== 'complete')) return;
  if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock'].includes(event.key)) return;
  event.preventDefault();
  run.keys.push(keyCode(event));
});

// The largest whole zoom at which the figure fits the page, or, where it does not fit, the
// whole factor it is reduced by, a shown pixel lit where any pixel under it is.
function fit(width, height) {
  const room = figure.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const across = Math.max(1, (window.innerWidth - 2 * room.left) * ratio);
  const down = Math.max(1, (window.innerHeight - room.top - status.offsetHeight - 16) * ratio);
  const zoom = Math.floor(Math.min(across / width, down / height));
  if (zoom >= 1) return {zoom, reduce: 1};
  return {zoom: 1, reduce: Math.ceil(Math.max(width / across, height / down))};
}

function show(r, pixels, width, height, colours, text, complete) {
  if (!r.shown) {
    terminal.hidden = true;
    figure.hidden = false;
    downloads.hidden = true;
    setState('drawing');
    const shape = fit(width, height);
    r.shown = {shape, image: null, rgba: canvasColours(colours)};
    canvas.width = Math.ceil(width / shape.reduce);
    canvas.height = Math.ceil(height / shape.reduce);
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = (canvas.width * shape.zoom) / ratio + 'px';
    canvas.style.height = (canvas.height * shape.zoom) / ratio + 'px';
    r.shown.image = canvas.getContext('2d').createImageData(canvas.width, canvas.height);
  }
  const {shape, image, rgba} = r.shown;
  const to = new Uint32Array(image.data.buffer);
  if (shape.reduce === 1) {
    for (let i = 0; i < pixels.length; i++) to[i] = rgba[pixels[i]];
  } else {
    to.fill(rgba[0]);
    for (let y = 0; y < height; y++) {
      const row = Math.floor(y / shape.reduce) * canvas.width;
      for (let x = 0; x < width; x++) {
        const colour = pixels[y * width + x];
        if (colour) to[row + Math.floor(x / shape.reduce)] = rgba[colour];
      }
    }
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
  status.textContent = text;
  if (complete) {
    kept = {
      name: r.name,
      words: r.lines.filter((line) => !line.refused).map((line) => line.text),
      lines: r.lines.map((line) => line.text + '\n').join(''),
      pixels: pixels.slice(),
      rgba,
      width,
      height,
      size: sizeInput.value.trim(),
    };
    downloads.hidden = false;
    setState('complete');
  }
}

// The figure's file name: the program and the answers, each word as typed where it is safe
// in a name.
function fileName(extension) {
  const words = kept.words.join(' ').trim().split(/\s+/).filter((word) => word);
  const name = [kept.name, ...words].join('_').replace(/[^0-9A-Za-z.,+_-]/g, '-');
  return name.slice(0, 120) + '.' + extension;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The PNG: the figure's pixels, one a pixel, as the canvas encodes them.
element('png').addEventListener('click', () => {
  const whole = document.createElement('canvas');
  whole.width = kept.width;
  whole.height = kept.height;
  const context = whole.getContext('2d');
  const image = context.createImageData(kept.width, kept.height);
  const to = new Uint32Array(image.data.buffer);
  for (let i = 0; i < kept.pixels.length; i++) to[i] = kept.rgba[kept.pixels[i]];
  context.putImageData(image, 0, 0);
  const name = fileName('png');
  whole.toBlob((blob) => download(blob, name), 'image/png');
});

// The SVG: the program run again on the same lines typed with no screen, its SVG writer's file.
element('svg').addEventListener('click', (event) => {
  const button = event.currentTarget;
  const figureKept = kept;
  let input = new TextEncoder().encode(figureKept.lines);
  button.disabled = true;
  programs[figureKept.name]({
    thisProgram: figureKept.name,
    page: {
      settings: {size: figureKept.size, output: '/figure.svg', screen: ''},
      read(deliver) {
        const bytes = input;
        input = new Uint8Array(0);
        deliver(bytes);
      },
      write() {},
    },
    onExit(code) {
      button.disabled = false;
      if (code === 0) download(new Blob([this.FS.readFile('/figure.svg')], {type: 'image/svg+xml'}), fileName('svg'));
    },
  });
});

for (const button of document.querySelectorAll('[data-program]'))
  button.addEventListener('click', () => {
    start(button.dataset.program);
    answer.focus();
  });
terminal.addEventListener('click', () => answer.focus());

start(programs[location.hash.slice(1)] ? location.hash.slice(1) : 'gencurve');
answer.focus();
