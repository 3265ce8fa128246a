// The page: a program chosen, its dialogue as on a terminal, its figure on the canvas, the
// figure's PNG and SVG and its address, and the gallery. `programs` holds each program's
// module factory (page_library.js tells what a run is given), `gallery` the gallery's
// entries (make_gallery.js). document.body.dataset.state tells where a run is: dialogue,
// drawing, complete or ended.

// The program's palette (0xRRGGBB) as the canvas's pixels: its bytes are R, G, B, A, as a
// 32-bit number on a little-endian machine A B G R.
const canvasColours = (colours) =>
  Array.from(colours, (c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >> 16)) >>> 0);
const esc = 27;
const enter = 13;

const element = (id) => document.getElementById(id);
const [terminal, output, answer, figure, stage, canvas, status, sizeInput, downloads, notice] = [
  'terminal', 'output', 'answer', 'figure', 'stage', 'canvas', 'status', 'size', 'downloads', 'notice'].map(element);
const [stopButton, againButton, endButton, keyboardButton, keysInput] =
  ['stop', 'again', 'end', 'keyboard', 'keys'].map(element);
const programButtons = [...document.querySelectorAll('[data-program]')];

let run = null;  // the current run of a program
let kept = null;  // the figure shown complete: {name, words, pixels, rgba, width, height, size}
let shownAddress = null;  // the address the page itself put there or opened

// What the page keeps across reloads, where the browser lets it keep anything.
const store = {
  get(key, otherwise) {
    try {
      const value = localStorage.getItem('selfsim.' + key);
      return value === null ? otherwise : JSON.parse(value);
    } catch (e) {
      return otherwise;
    }
  },
  set(key, value) {
    try {
      localStorage.setItem('selfsim.' + key, JSON.stringify(value));
    } catch (e) {}  // a page kept nowhere works the same
  },
};

const stateWords = {dialogue: 'вопросы', drawing: 'рисует', complete: 'фигура готова', ended: 'завершена'};

function setState(state) {
  document.body.dataset.state = state;
  document.title = `${run.name}: ${stateWords[state]} — selfsim`;
  stopButton.hidden = state !== 'drawing';
  endButton.hidden = state !== 'complete';
  againButton.hidden = !(state === 'complete' || state === 'ended') || !lastAnswers(run.name);
  keyboardButton.hidden = state !== 'drawing' && state !== 'complete';
  keysInput.hidden = true;
}

// A word of the page's own above the dialogue: an error in its colour and word, or news.
function tell(text, isError) {
  notice.textContent = text && (isError ? 'Ошибка: ' + text : text);
  notice.className = isError ? 'error' : '';
  notice.hidden = !text;
}

function append(text, isError) {
  if (!text) return;
  const piece = document.createElement('span');
  if (isError) piece.className = 'error';
  piece.textContent = text;
  output.appendChild(piece);
  if (!terminal.hidden) answer.scrollIntoView({block: 'nearest'});
}

// Focus on what is hidden goes to what the person now uses: the figure or the answer.
function moveFocus(to) {
  const at = document.activeElement;
  if (!at || at === document.body || at.closest('[hidden]') || at === answer || at === canvas) to.focus({preventScroll: true});
}

// A run ended by the program's exit or a fault: the dialogue comes back, and Enter starts
// the program again.
function ended(r, text, isError) {
  r.over = true;
  figure.hidden = true;
  terminal.hidden = false;
  append(text, isError);
  setState('ended');
  moveFocus(answer);
}

// A fault of the run (the browser's stack overflowed, its memory ran out) ends it too; the
// program's own end is thrown as an ExitStatus, and onExit has told it.
function faulted(r, thrown) {
  if (!r.over && !(thrown && thrown.name === 'ExitStatus'))
    ended(r, `\n[Ошибка: ${r.name} остановлена: ${thrown && thrown.message || thrown}; Enter начинает заново]\n`, true);
}

// A run of the program `name`. `how.script` are answers the page types itself, as a person
// would, while the program takes them (a link); `how.ready` answers put in the field one
// by one for the person to take with Enter or edit (Again).
function start(name, how = {}) {
  if (run) {
    run.over = true;  // a run left behind has its output dropped
    run.handle.stop();
  }
  const r = {name, size: sizeInput.value.trim(), typed: [], lines: [], deliver: null, keys: [], over: false,
             shown: null, script: how.script || null, ready: how.ready || null, fromAddress: !!how.fromAddress,
             written: '', question: '', recalled: null, refusing: false, handle: null};
  run = r;
  kept = null;
  downloads.hidden = true;
  cancelExport('');
  tell('');
  output.textContent = '';
  figure.hidden = true;
  terminal.hidden = false;
  answer.value = '';
  answer.readOnly = false;
  setState('dialogue');
  for (const button of programButtons) button.setAttribute('aria-pressed', String(button.dataset.program === name));
  const decoders = {1: new TextDecoder(), 2: new TextDecoder()};
  r.handle = programs[name]({
    thisProgram: name,
    page: {
      settings: {size: r.size, output: '', screen: 'yes'},
      read(deliver) {
        if (r.over) return;
        if (r.typed.length) return deliver(r.typed.shift());
        r.deliver = deliver;
        asked(r);
      },
      write(fd, bytes) {
        if (r.over) return;
        const text = decoders[fd].decode(bytes, {stream: true});
        r.written += text;
        // A refusal up to its line's end in the errors' colour, as the program's errors.
        const end = r.refusing ? text.indexOf('\n') + 1 || text.length : 0;
        if (r.refusing && text.includes('\n')) r.refusing = false;
        append(text.slice(0, end), true);
        append(text.slice(end), fd === 2);
      },
      refused() { noteRefusal(r); },
      show(pixels, width, height, colours, text, complete, lines) {
        if (!r.over) show(r, pixels, width, height, colours, text, complete, lines);
      },
      key() { return r.over ? esc : r.keys.length ? r.keys.shift() : -1; },
    },
    onExit(code) {
      if (!r.over) ended(r, `\n[${name}: статус ${code}; Enter начинает заново]\n`, false);
    },
    quit(code, thrown) {
      faulted(r, thrown);
      throw thrown;
    },
  });
}

// An answer refused is not part of the figure's name, its address or Again's answers. The
// program tells the refusal before it writes its words of refusal.
function noteRefusal(r) {
  if (r.lines.length) r.lines[r.lines.length - 1].refused = true;
  r.refusing = true;
}

const accepted = (r) => r.lines.filter((line) => !line.refused).map((line) => line.text);

// The program waits for an answer to its question: the last line it wrote since the last
// answer (the next of the same question's answers when it wrote none, as gencurve's points).
function asked(r) {
  const line = r.written.split('\n').filter((text) => text.trim()).pop();
  r.question = line ? r.name + '\n' + line.trim() : r.question + '+';
  r.written = '';
  r.recalled = null;
  if (r.script) {
    const last = r.lines[r.lines.length - 1];
    if (last && last.refused) {
      r.script = null;
      tell(`ссылка не открыта: ${r.name} не принимает ответ «${last.text}».`, true);
    } else if (r.script.length) {
      typeVisibly(r, r.script.shift());
      return;
    } else {
      r.script = null;
    }
  }
  const done = accepted(r).length;
  if (r.ready && done < r.ready.length && answer.value === '') {
    answer.value = r.ready[done];
    answer.select();
  }
}

// A link's answer typed into the field a character at a time, and Enter.
function typeVisibly(r, text) {
  answer.value = '';
  answer.readOnly = true;
  let at = 0;
  const typing = setInterval(() => {
    if (r !== run || r.over) {
      clearInterval(typing);
    } else if (at < text.length) {
      answer.value += text[at++];
    } else {
      clearInterval(typing);
      answer.readOnly = false;
      submit(r);
    }
  }, 12);
}

// What `deliver` does after it has woken the program: its end, or a fault, is thrown to here.
function quietly(r, action) {
  try {
    action();
  } catch (e) {
    faulted(r, e);
  }
}

function type(r, bytes) {
  if (r.deliver) {
    const deliver = r.deliver;
    r.deliver = null;
    quietly(r, () => deliver(bytes));
  } else {
    r.typed.push(bytes);
  }
}

// Earlier answers to each question, the latest last, as a shell keeps its commands.
const historyLength = 50;
const earlierAnswers = store.get('history', {});

function remember(question, text) {
  const answers = (earlierAnswers[question] = (earlierAnswers[question] || []).filter((earlier) => earlier !== text));
  answers.push(text);
  answers.splice(0, answers.length - historyLength);
  store.set('history', earlierAnswers);
}

// Up (-1) and Down (+1) through the question's earlier answers; below the latest, what was
// being typed.
function recall(r, step) {
  const answers = earlierAnswers[r.question] || [];
  if (r.recalled === null) {
    if (step > 0 || !answers.length) return;
    r.recalled = {at: answers.length, draft: answer.value};
  }
  const at = Math.max(0, r.recalled.at + step);
  r.recalled.at = at;
  answer.value = at < answers.length ? answers[at] : r.recalled.draft;
  if (at >= answers.length) r.recalled = null;
  answer.setSelectionRange(answer.value.length, answer.value.length);
}

function submit(r) {
  const text = answer.value;
  answer.value = '';
  append(text + '\n', false);
  r.lines.push({text, refused: false});
  if (text.trim()) remember(r.question, text);
  r.recalled = null;
  type(r, new TextEncoder().encode(text + '\n'));
}

// The dialogue's keys, only while the answer field has the focus. The program may draw its
// figure before the Enter that woke it is done: that key is the answer's alone.
answer.addEventListener('keydown', (event) => {
  const r = run;
  if (!r || answer.readOnly || event.altKey || event.metaKey) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    event.stopPropagation();
    if (r.over) start(r.name);
    else submit(r);
  } else if (r.over) {
    return;
  } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && !event.ctrlKey && !event.shiftKey) {
    event.preventDefault();
    recall(r, event.key === 'ArrowUp' ? -1 : 1);
  } else if (event.key === 'd' && event.ctrlKey && answer.value === '') {
    event.preventDefault();
    type(r, new Uint8Array(0));  // the end of input, as Ctrl-D on a terminal
  }
});

// The code a key gives a program, as a terminal would send its first byte; -1 for a key
// the page leaves to the browser (Tab, the arrows, the function keys).
function keyCode(event) {
  if (event.key === 'Escape') return esc;
  if (event.key === 'Enter') return enter;
  if (event.key === 'Backspace') return 127;
  if ([...event.key].length === 1) return event.key.charCodeAt(0) & 0xff;
  return -1;
}

// The figure's keys, only while the figure (or the field that opens a phone's keyboard)
// has the focus, and never one the browser's shortcuts use.
function figureKey(event) {
  const state = document.body.dataset.state;
  if (!run || run.over || (state !== 'drawing' && state !== 'complete')) return;
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const code = keyCode(event);
  if (code < 0) return;
  event.preventDefault();
  run.keys.push(code);
}
canvas.addEventListener('keydown', figureKey);
keysInput.addEventListener('keydown', figureKey);
// A phone's keyboard tells its characters as text put into the field, not as keys.
keysInput.addEventListener('input', () => {
  if (run && !run.over) for (const c of keysInput.value) run.keys.push(c.charCodeAt(0) & 0xff);
  keysInput.value = '';
});
keyboardButton.addEventListener('click', () => {
  keysInput.hidden = false;
  keysInput.focus();
});
stopButton.addEventListener('click', () => run.keys.push(esc));
endButton.addEventListener('click', () => run.keys.push(enter));
againButton.addEventListener('click', () => {
  start(run.name, {ready: lastAnswers(run.name)});
  answer.focus();
});

// The last answers of a complete figure of each program, kept across reloads.
function lastAnswers(name) { return (store.get('answers', {}))[name]; }

// How the figure is shown in the room it has, in device pixels: reduced by a whole factor
// where it does not fit, a shown pixel of the highest colour number of those under it (the
// window's rule), so that every line stays visible; then enlarged to fill the room, each
// pixel a sharp square.
function fit(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const top = stage.getBoundingClientRect().top + window.scrollY;
  const across = Math.max(1, Math.floor(stage.clientWidth * ratio));
  const down = Math.max(1, Math.floor(Math.max(120, window.innerHeight - top - status.offsetHeight - 10) * ratio));
  const reduce = Math.max(1, Math.ceil(Math.max(width / across, height / down)));
  const shownWidth = Math.ceil(width / reduce), shownHeight = Math.ceil(height / reduce);
  const scale = Math.min(across / shownWidth, down / shownHeight) / ratio;
  return {reduce, shownWidth, shownHeight, cssWidth: shownWidth * scale, cssHeight: shownHeight * scale};
}

function shape(shown, width, height) {
  shown.shape = fit(width, height);
  canvas.width = shown.shape.shownWidth;
  canvas.height = shown.shape.shownHeight;
  canvas.style.width = shown.shape.cssWidth + 'px';
  canvas.style.height = shown.shape.cssHeight + 'px';
  shown.image = canvas.getContext('2d').createImageData(canvas.width, canvas.height);
}

function paint(shown, pixels, width, height) {
  const {shape: {reduce}, image, rgba} = shown;
  const to = new Uint32Array(image.data.buffer);
  if (reduce === 1) {
    for (let i = 0; i < pixels.length; i++) to[i] = rgba[pixels[i]];
  } else {
    const highest = new Uint8Array(to.length);
    for (let y = 0; y < height; y++) {
      const row = Math.floor(y / reduce) * canvas.width;
      for (let x = 0; x < width; x++) {
        const colour = pixels[y * width + x], at = row + Math.floor(x / reduce);
        if (colour > highest[at]) highest[at] = colour;
      }
    }
    for (let i = 0; i < to.length; i++) to[i] = rgba[highest[i]];
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function describe(r, words, lines) {
  const answers = words.length ? `, ответы: ${words.join('; ')}` : '';
  const count = lines > 0 ? `, линий: ${lines.toLocaleString('ru-RU')}` : '';
  canvas.setAttribute('aria-label', `Фигура ${r.name}${answers}${count}`);
}

function show(r, pixels, width, height, colours, text, complete, lines) {
  if (!r.shown) {
    terminal.hidden = true;
    figure.hidden = false;
    setState('drawing');
    window.scrollTo(0, 0);
    r.shown = {rgba: canvasColours(colours), width, height};
    shape(r.shown, width, height);
    describe(r, accepted(r), 0);
    moveFocus(canvas);
    if (r.script && r.script.length) tell(`в ссылке ответов больше, чем вопросов: лишние не введены.`, true);
    r.script = null;
  }
  if (!r.shown.shape) shape(r.shown, width, height);
  paint(r.shown, pixels, width, height);
  status.textContent = text;
  if (complete) completed(r, pixels.slice(), width, height, lines);
}

function completed(r, pixels, width, height, lines) {
  const words = accepted(r);
  kept = {name: r.name, words, pixels, rgba: r.shown.rgba, width, height, size: r.size, lines};
  describe(r, words, lines);
  downloads.hidden = false;
  setState('complete');
  const address = addressOf(r.name, words, r.size);
  if (address !== location.hash) {
    if (r.fromAddress) history.replaceState(null, '', address);
    else history.pushState(null, '', address);
  }
  shownAddress = location.hash;
  store.set('last', address);
  store.set('answers', Object.assign(store.get('answers', {}), {[r.name]: words}));
  againButton.hidden = false;
}

// The figure re-fitted when the window, its zoom or the phone's turn changes its room, and
// when what stands above it grows or shrinks (the header with the SVG's words, a notice).
let refitting = false;
function refit() {
  if (refitting) return;
  refitting = true;
  requestAnimationFrame(() => {
    refitting = false;
    const shown = run && run.shown;
    if (!shown || figure.hidden) return;
    shown.shape = null;  // a drawing is shaped anew when next shown
    if (kept) {
      shape(shown, kept.width, kept.height);
      paint(shown, kept.pixels, kept.width, kept.height);
    }
  });
}
window.addEventListener('resize', refit);
const above = new ResizeObserver(refit);
for (const part of [document.querySelector('header'), notice, element('controls')]) above.observe(part);

// A figure's address: `#program?a=answer,answer…&size=WxH`, each answer as a URI component.
function addressOf(name, words, size) {
  return `#${name}?a=${words.map(encodeURIComponent).join(',')}&size=${encodeURIComponent(size)}`;
}

const sizeLimit = 32767;
const sizeWords = `ширина x высота в пикселях, каждая от 2 до ${sizeLimit}`;

// The address read back: {name, answers, size}, or {error} in words; null for none.
function readAddress(hash) {
  const text = hash.replace(/^#/, '');
  if (!text) return null;
  const decoded = (part) => {
    try {
      return decodeURIComponent(part);
    } catch (e) {
      return null;
    }
  };
  const [name, query] = text.split(/\?(.*)/s);
  if (!Object.prototype.hasOwnProperty.call(programs, name))
    return {error: `нет программы «${decoded(name) ?? name}»; есть ${Object.keys(programs).join(', ')}.`};
  const link = {name, answers: [], size: null};
  for (const part of (query || '').split('&').filter((p) => p)) {
    const [key, value = ''] = part.split(/=(.*)/s);
    const words = value === '' ? [] : value.split(',').map(decoded);
    if (words.some((word) => word === null || /[\x00-\x1f]/.test(word)))
      return {error: `в ней испорченный знак: «${part}».`};
    if (key === 'a') {
      link.answers = words;
    } else if (key === 'size') {
      const size = /^(\d+)x(\d+)$/.exec(words.join(','));
      if (!size || [size[1], size[2]].some((n) => +n < 2 || +n > sizeLimit))
        return {error: `размер «${words.join(',')}» не ${sizeWords}.`};
      link.size = size[0];
    } else {
      return {error: `непонятная часть «${part}».`};
    }
  }
  return link;
}

// The address opened: its program's dialogue, its answers typed in, at its size.
function openAddress() {
  shownAddress = location.hash;
  const link = readAddress(location.hash);
  if (!link || link.error) {
    start(link && run ? run.name : 'gencurve');
    if (link) tell(`ссылка не открыта: ${link.error}`, true);
  } else {
    if (link.size) setSize(link.size);
    start(link.name, {script: link.answers, fromAddress: true});
  }
  answer.focus();
}

window.addEventListener('hashchange', () => {
  if (location.hash !== shownAddress) openAddress();
});

function setSize(size) {
  sizeInput.value = size;
  store.set('size', size);
}
sizeInput.addEventListener('input', () => store.set('size', sizeInput.value.trim()));

element('copy-link').addEventListener('click', async () => {
  const link = location.href;
  try {
    await navigator.clipboard.writeText(link);
    tell(`Ссылка скопирована: ${link}`, false);
  } catch (e) {
    tell(`Скопируйте ссылку: ${link}`, false);
  }
});

// The figure's file name: the program and the answers, each word as typed where it is safe
// in a name.
function fileName(figureKept, extension) {
  const words = figureKept.words.join(' ').trim().split(/\s+/).filter((word) => word);
  const name = [figureKept.name, ...words].join('_').replace(/[^0-9A-Za-z.,+_-]/g, '-');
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
  const name = fileName(kept, 'png');
  whole.toBlob((blob) => download(blob, name), 'image/png');
});

// The SVG, made while the page goes on, its progress and the program's warning told; it
// can be cancelled, and is when another run starts.
const [exportStatus, exportCancel] = ['export-status', 'export-cancel'].map(element);
let exporting = null;  // the SVG being made: {job: {cancel()}}

function exportEnded(text, isError) {
  exporting = null;
  element('svg').disabled = false;
  exportCancel.hidden = true;
  exportStatus.textContent = text;
  exportStatus.className = isError ? 'error' : '';
}

element('svg').addEventListener('click', () => {
  const figureKept = kept;
  const name = fileName(figureKept, 'svg');
  element('svg').disabled = true;
  exportCancel.hidden = false;
  exportStatus.textContent = 'SVG готовится…';
  exportStatus.className = '';
  const mine = (exporting = {job: null});
  mine.job = exportSvg({
    name: figureKept.name,
    input: new TextEncoder().encode(figureKept.words.map((word) => word + '\n').join('')),
    size: figureKept.size,
    fileName: name,
    lines: figureKept.lines,
  }, {
    progress(text) { if (exporting === mine) exportStatus.textContent = text; },
    warning(text) { if (exporting === mine) exportStatus.textContent = text; },
    done(blob) {
      if (exporting !== mine) return;
      exportEnded('', false);
      download(blob, name);
    },
    refused(text) { if (exporting === mine) exportEnded(`Ошибка: ${text}`, true); },
    failed(text) { if (exporting === mine) exportEnded(`Ошибка: SVG не записан${text ? ': ' + text : ''}`, true); },
  });
});

function cancelExport(text) {
  if (!exporting) return;
  if (exporting.job) exporting.job.cancel();
  exportEnded(text, false);
}
exportCancel.addEventListener('click', () => cancelExport('SVG отменён.'));

for (const button of programButtons)
  button.addEventListener('click', () => {
    const address = '#' + button.dataset.program;
    if (location.hash !== address) history.pushState(null, '', address);
    shownAddress = location.hash;
    start(button.dataset.program);
    answer.focus();
  });
terminal.addEventListener('click', () => answer.focus());

// The gallery: each entry a link to its figure, at the size its picture was drawn.
for (const entry of gallery) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = addressOf(entry.program, entry.answers, entry.size);
  const picture = document.createElement('img');
  picture.src = entry.picture;
  picture.alt = '';
  const title = document.createElement('span');
  title.textContent = entry.title;
  link.append(picture, title);
  // The entry shown already is drawn again: the address does not change.
  link.addEventListener('click', (event) => {
    if (link.hash === location.hash) {
      event.preventDefault();
      openAddress();
    }
  });
  item.appendChild(link);
  element('gallery').appendChild(item);
}

sizeInput.value = store.get('size', sizeInput.value);
if (!location.hash && store.get('last', '')) history.replaceState(null, '', store.get('last', ''));
openAddress();
