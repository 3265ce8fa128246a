// The page: a program chosen, its dialogue as on a terminal, its figure on the canvas, the
// figure's PNG and SVG and its address, and the gallery. `programs` holds each program's
// run in workers (engine.js; page_library.js tells what a run is given), `gallery` the
// gallery's entries (make_gallery.js). document.body.dataset.state tells where a run is: dialogue,
// drawing, complete or ended. This part holds the page's state, the runs, the dialogue and
// the keys; page_figure.js shows the figure, page_address.js makes it a link,
// page_files.js its files, and page_start.js starts the page.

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

// A fault of the run (the browser's stack overflowed, its memory ran out, a worker failed)
// ends it too, told by the engine in words.
function faulted(r, thrown) {
  if (!r.over) ended(r, `\n[Ошибка: ${r.name} остановлена: ${thrown.message}; Enter начинает заново]\n`, true);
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

function type(r, bytes) {
  if (r.deliver) {
    const deliver = r.deliver;
    r.deliver = null;
    deliver(bytes);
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

// The dialogue's keys, only while the answer field has the focus. The Enter that gives an
// answer is the answer's alone: the figure that follows must not take it as its key.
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
