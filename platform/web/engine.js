// The programs' engine on the page. `programs[name]({thisProgram, page, onExit, quit})` runs
// the program as a module would run on the page's thread (page_library.js tells what `page`
// gives), but in Web Workers, each an instance of the program made from its text in the
// page (so from file:// too): the page's thread is never held by a drawing. A figure deep
// enough to be split into pieces is drawn by as many instances as `page.settings.workers`
// says (by default one a CPU, at most 8): the first, which holds the dialogue, hands the
// others the answers read, each takes the pieces handed out here by index, and their
// framebuffers are joined: the figures are drawn in one colour on black, so a pixel is lit
// where any instance lit it, as on one thread. Esc while drawing ends every instance at once,
// as the program ends on Esc. The value returned has stop(): the run ends at once, with no
// callback after it.

// A worker's fault in the page's words, the browser's own text after them in brackets.
function faultInWords(text) {
  if (/call stack|too much recursion/i.test(text)) return `не хватило стека [${text}]`;
  if (/memory|allocation failed|OOM/i.test(text)) return `не хватило памяти [${text}]`;
  return text ? `ошибка исполнителя [${text}]` : 'ошибка исполнителя';
}

const programs = (() => {
  const esc = 27;
  const mostWorkers = 8;
  // While drawing, the joined figure is shown at most this often.
  const showEveryMs = 40;
  // Keys are looked for this often.
  const keyEveryMs = 15, keysPerLook = 16;

  // One instance of the program in a worker; this function's text is the worker's own
  // script after the program's, so it sees nothing of the page's.
  function instance() {
    const input = [];  // given ahead of a read
    const keys = [];
    let reading = null;  // the read that waits for input
    let itemWanted = null;  // the promise's resolve of the item waited for
    let page = null;
    const post = (message, transfer) => postMessage(message, transfer || []);
    // A woken program may end, which throws its exit out of the module's run.
    const resume = (action) => {
      try {
        action();
      } catch (e) {
        if (!(e && e.name === 'ExitStatus')) throw e;
      }
    };
    // A fault of the program woken from a promise (its wait for the next item) is no error
    // event of the worker's, and would leave the figure waiting for this instance for ever.
    addEventListener('unhandledrejection', ({reason}) => {
      if (!(reason && reason.name === 'ExitStatus')) post({type: 'fault', text: String(reason)});
    });
    onmessage = ({data}) => {
      if (data.type === 'start') {
        start(data);
      } else if (data.type === 'input') {
        if (!reading) return void input.push(data.bytes);
        const deliver = reading;
        reading = null;
        resume(() => deliver(data.bytes));
      } else if (data.type === 'key') {
        keys.push(data.code);
      } else if (data.type === 'item') {
        page.elsewhere = data.elsewhere;
        const wanted = itemWanted;
        itemWanted = null;
        wanted(data.index);
      }
    };
    function start({thisProgram, settings}) {
      const first = !settings.instance;
      page = {
        settings,
        elsewhere: 0,
        read(deliver) {
          if (input.length) return void deliver(input.shift());
          reading = deliver;
          post({type: 'read'});
        },
        write(fd, bytes) {
          if (first) post({type: 'write', fd, bytes}, [bytes.buffer]);
        },
        show(pixels, width, height, colours, status, complete, lines) {
          const copy = pixels.slice();
          post({type: 'show', pixels: copy, width, height, colours: Array.from(colours), status, complete, lines},
               [copy.buffer]);
        },
        key: () => (keys.length ? keys.shift() : -1),
        refused() {
          if (first) post({type: 'refused'});
        },
        file(bytes) {
          const copy = bytes.slice();
          post({type: 'file', bytes: copy}, [copy.buffer]);
        },
        crew: (threads) => post({type: 'crew', threads}),
        nextItem: (count, drawn) =>
          new Promise((resolve) => {
            itemWanted = resolve;
            post({type: 'next', count, drawn});
          }),
      };
      resume(() =>
        Module({
          thisProgram,
          page,
          onExit: (code) => post({type: 'exit', code}),
          quit(code, thrown) {
            if (!(thrown && thrown.name === 'ExitStatus')) post({type: 'fault', text: String(thrown)});
            throw thrown;
          },
        }));
    }
  }

  // Each program's worker script, from the page's script element of its text.
  const scripts = {};
  function script(name) {
    if (!scripts[name]) {
      const text = document.getElementById('program-' + name).textContent;
      const blob = new Blob([text, '\n(', instance.toString(), ')();\n'], {type: 'text/javascript'});
      scripts[name] = URL.createObjectURL(blob);
    }
    return scripts[name];
  }

  // The framebuffers joined into `into`: a pixel lit in any of them is lit, four at a time.
  function join(into, framebuffers) {
    into.set(framebuffers[0]);
    const whole = into.length >> 2, to = new Uint32Array(into.buffer, 0, whole);
    for (const pixels of framebuffers.slice(1)) {
      const from = new Uint32Array(pixels.buffer, 0, whole);
      for (let i = 0; i < whole; i++) to[i] |= from[i];
      for (let i = whole << 2; i < into.length; i++) into[i] |= pixels[i];
    }
    return into;
  }

  function run(name, {thisProgram, page, onExit, quit}) {
    const workers = page.settings.workers || Math.min(navigator.hardwareConcurrency || 1, mostWorkers);
    const instances = [];  // {worker, pixels, complete, took, lines, base}
    const typed = [];  // what the first instance was given to read, for the others
    let state = 'dialogue';  // then drawing, complete, over
    let shape = null;  // of the latest framebuffer: {width, height, colours, status, lines}
    let shownMs = 0, nextItem = 0;
    let keyTimer = null;

    function start(index) {
      const worker = new Worker(script(name));
      instances[index] = {worker, pixels: null, complete: false, took: false, lines: 0, base: -1};
      worker.onmessage = ({data}) => state !== 'over' && message(index, data);
      worker.onerror = (event) => {
        event.preventDefault();
        fault(event.message || '');
      };
      worker.postMessage({type: 'start', thisProgram: thisProgram || name, settings: {...page.settings, workers,
                                                                                     instance: index}});
      if (index > 0) {
        const all = new Uint8Array(typed.reduce((n, bytes) => n + bytes.length, 0));
        typed.reduce((at, bytes) => (all.set(bytes, at), at + bytes.length), 0);
        worker.postMessage({type: 'input', bytes: all});
      }
    }

    function stop() {
      state = 'over';
      clearInterval(keyTimer);
      for (const one of instances) one.worker.terminate();
    }

    function fault(text) {
      if (state === 'over') return;
      stop();
      if (quit) quit(1, new Error(faultInWords(text)));
    }

    // The figure joined from the instances that drew a part of it; complete once each has.
    function show(complete) {
      const drawn = instances.filter((one, i) => one.pixels && (i === 0 || one.took));
      const pixels = join(new Uint8Array(drawn[0].pixels.length), drawn.map((one) => one.pixels));
      shownMs = performance.now();
      page.show(pixels, shape.width, shape.height, shape.colours, shape.status, complete, shape.lines);
    }

    function showWhenComplete() {
      const first = instances[0];
      if (!first.complete || instances.some((one) => one.took && !one.complete)) return;
      // One that took no piece drew only what the first drew too.
      for (const one of instances.slice(1)) if (!one.complete) one.worker.terminate();
      state = 'complete';
      show(true);
    }

    function message(index, data) {
      const one = instances[index], worker = one.worker;
      switch (data.type) {
        case 'read':
          if (index > 0) return void worker.postMessage({type: 'input', bytes: new Uint8Array(0)});
          page.read((bytes) => {
            if (state === 'over') return;
            typed.push(bytes);
            worker.postMessage({type: 'input', bytes});
          });
          break;
        case 'write':
          page.write(data.fd, data.bytes);
          break;
        case 'refused':
          if (page.refused) page.refused();
          break;
        case 'file':
          if (page.file) page.file(data.bytes);
          break;
        case 'crew':
          if (index === 0)
            for (let i = 1; i < Math.min(data.threads, workers); i++) start(i);
          break;
        case 'next': {
          if (one.base < 0) one.base = data.drawn;
          one.lines = data.drawn;
          const index_ = nextItem < data.count ? nextItem++ : -1;
          if (index_ >= 0) one.took = true;
          const elsewhere = instances.reduce((n, other) => (other === one || other.base < 0 ? n : n + Math.max(0,
                                                                                     other.lines - other.base)), 0);
          worker.postMessage({type: 'item', index: index_, elsewhere});
          break;
        }
        case 'show':
          one.pixels = data.pixels;
          one.complete = data.complete;
          if (index === 0) shape = data;
          if (state === 'dialogue') state = 'drawing';
          if (!shape) break;
          if (data.complete) {
            if (index > 0) worker.terminate();
            showWhenComplete();
          } else if (state === 'drawing' && (index === 0 || performance.now() - shownMs >= showEveryMs)) {
            show(false);
          }
          break;
        case 'exit':
          // A helper that ends before its part is complete would leave the figure waiting
          // for it for ever.
          if (index > 0) {
            if (one.took && !one.complete) fault('помощник закончил, не дорисовав своей части');
            break;
          }
          stop();
          if (onExit) onExit(data.code);
          break;
        case 'fault':
          fault(data.text);
          break;
      }
    }

    // A few keys a look, as a page may answer Esc to every look once it has left a run. The
    // program is given only those pressed on its complete figure; while it is drawn, Esc
    // ends it and the others are dropped.
    keyTimer = setInterval(() => {
      for (let n = 0, key; n < keysPerLook && state !== 'over' && page.key && (key = page.key()) >= 0; n++) {
        if (state === 'complete') {
          instances[0].worker.postMessage({type: 'key', code: key});
        } else if (state === 'drawing' && key === esc) {
          stop();
          if (onExit) onExit(0);
        }
      }
    }, keyEveryMs);
    start(0);
    return {stop};
  }

  const all = {};
  for (const element of document.querySelectorAll('script[id^="program-"]')) {
    const name = element.id.slice('program-'.length);
    all[name] = (options) => run(name, options);
  }
  return all;
})();
