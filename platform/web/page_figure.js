// The figure on the canvas: fitted to the room it has, painted, described for a reader,
// and fitted again when the room changes (page.js holds the run it shows).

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

// `image` filled with the colours of `numbers`, a colour number a pixel, as `rgba` gives
// them (canvasColours).
function colourIn(image, numbers, rgba) {
  const to = new Uint32Array(image.data.buffer);
  for (let i = 0; i < to.length; i++) to[i] = rgba[numbers[i]];
}

function paint(shown, pixels, width, height) {
  const {shape: {reduce}, image, rgba} = shown;
  let numbers = pixels;
  if (reduce > 1) {
    numbers = new Uint8Array(image.width * image.height);
    for (let y = 0; y < height; y++) {
      const row = Math.floor(y / reduce) * image.width;
      for (let x = 0; x < width; x++) {
        const colour = pixels[y * width + x], at = row + Math.floor(x / reduce);
        if (colour > numbers[at]) numbers[at] = colour;
      }
    }
  }
  colourIn(image, numbers, rgba);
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
  if (complete) completed(r, pixels, width, height, lines);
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
