// The SVG of a figure shown, made off the page's thread: `exportSvg(figure, ui)` runs the
// program again in a worker of its own with the figure's answers and size and no screen,
// its SVG writer's file handed to the page as it is written and made a Blob once the
// program ends with status 0.
//   figure  {name, input: the answers' bytes, size: 'WxH', fileName, lines: the figure's count}
//   ui      {progress(text), warning(text), done(blob), refused(text), failed(text)}
// progress() gets the program's own progress line each time it is rewritten, warning() each
// whole line it writes on standard error (its size warning, a reason); refused() says, before
// anything is made, that the file would be too large for the browser to hand over, and the
// native command that writes it. Returns {cancel()}: the worker is ended, nothing is made.
const exportSvg = (() => {
  // An SVG takes about this many bytes a line, as the program estimates in its warning.
  const bytesPerLine = 8;
  // The largest file the page hands over: a Blob beyond it fails in the browser's download
  // without a word, or takes the browser's memory.
  const largestBytes = 1.5e9;
  // The file's blocks are gathered into a Blob of about this size at a time, so that no
  // one step copies much on the page's thread.
  const gatherBytes = 8 << 20;

  function tooLarge(figure) {
    const gigabytes = ((figure.lines * bytesPerLine) / 1e9).toFixed(1).replace('.', ',');
    const quoted = (text) => `'${text.replace(/'/g, "'\\''")}'`;
    const lines = new TextDecoder().decode(figure.input).replace(/\n$/, '').split('\n');
    return (
      `SVG-файл этой фигуры займёт около ${gigabytes} ГБ: браузер не отдаёт файлы больше ` +
      `${(largestBytes / 1e9).toFixed(1).replace('.', ',')} ГБ. Его запишет программа, установленная в систему:\n` +
      `printf '%s\\n' ${lines.map(quoted).join(' ')} | SELFSIM_SIZE=${figure.size} ` +
      `SELFSIM_OUTPUT=${quoted(figure.fileName)} ${figure.name}`
    );
  }

  return function exportSvg(figure, ui) {
    if (figure.lines * bytesPerLine > largestBytes) {
      ui.refused(tooLarge(figure));
      return {cancel() {}};
    }
    let input = figure.input;
    const blobs = [], blocks = [];
    let gathered = 0;
    const gather = () => {
      blobs.push(new Blob(blocks.splice(0), {type: 'image/svg+xml'}));
      gathered = 0;
    };
    const errors = new TextDecoder();
    let pending = '';
    const run = programs[figure.name]({
      thisProgram: figure.name,
      page: {
        settings: {size: figure.size, output: '/figure.svg', screen: '', workers: 1},
        read(deliver) {
          const bytes = input;
          input = new Uint8Array(0);
          deliver(bytes);
        },
        write(fd, bytes) {
          if (fd !== 2) return;
          // A line ended by a line break is a message; one ended by a return or by the
          // terminal's erase is the progress line, rewritten in place.
          pending += errors.decode(bytes, {stream: true});
          for (let end; (end = pending.search(/[\n\r]|\x1b\[K/)) >= 0;) {
            const text = pending.slice(0, end), ending = pending[end];
            pending = pending.slice(end + (ending === '\x1b' ? 3 : 1));
            if (ending === '\n' && text) ui.warning(text);
            else if (text) ui.progress(text);
          }
        },
        file(bytes) {
          blocks.push(bytes);
          gathered += bytes.length;
          if (gathered >= gatherBytes) gather();
        },
      },
      onExit(code) {
        if (code !== 0) return void ui.failed(`статус ${code}`);
        gather();
        ui.done(new Blob(blobs, {type: 'image/svg+xml'}));
      },
      quit(code, thrown) { ui.failed(String(thrown && thrown.message || thrown)); },
    });
    return {cancel: () => run.stop()};
  };
})();
