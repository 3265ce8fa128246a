// The figure's files: its PNG from the pixels shown, its SVG made while the page goes on
// (svg_export.js), each named after the program and the answers of the figure drawn.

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
  colourIn(image, kept.pixels, kept.rgba);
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
