"""usage: /usr/bin/python3 engine_test.py PAGE REFERENCE_BIN

The page's engine (platform/web/engine.js, svg_export.js) driven through its own calls in a
headless Chromium opened on the page's file: deep figures drawn by several workers, their
joined pixels the native PNG's; Esc ending every worker of a drawing; the deepest figure
the browser's stack holds drawn as the native SVG, and one level deeper refused at its
question by the program itself; the SVG export of gencurve at depth 12 made while the page's
timers keep running, as the native SVG, and cancelled; a file too large for the browser
refused before anything is made; a helper's fault while it draws told as the run's fault.
"""
import base64
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left beside the tests
from headless import chromium

page, reference = (pathlib.Path(p).resolve() for p in sys.argv[1:3])
work = pathlib.Path(tempfile.mkdtemp(prefix="selfsim-engine-"))
failures = []


def fail(why):
    failures.append(why)
    print("FAIL:", why, file=sys.stderr)


def gencurve(k, depth, points, size="1.0"):
    return f"{k}\n{depth}\n{len(points)}\n" + "".join(f"{x} {y}\n" for x, y in points) + size + "\n"


example = [(0.45, 0), (0.5, 0.45), (0.55, 0)]
zigzag = [(i / 10, 0.1 if i % 2 else -0.1) for i in range(1, 10)]


def native(program, answers, extension, size="640x480"):
    """The path of the file that the program in REFERENCE_BIN writes for these answers."""
    out = work / f"native.{extension}"
    environment = dict(os.environ, SELFSIM_DRIVER="none", SELFSIM_SIZE=size, SELFSIM_OUTPUT=str(out))
    subprocess.run([str(reference / program)], input=answers.encode(), env=environment, check=True,
                   timeout=600, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


# What the test adds to the page: the workers made and ended counted, a run of a program to
# its end, its figure compared with a PNG, and an SVG export with the longest gap between
# the page's timer ticks while it is made.
helpers = r"""
window.made = 0; window.running = new Set();
const PageWorker = Worker;
window.Worker = class extends PageWorker {
  constructor(...a) { super(...a); made++; running.add(this); }
  terminate() { running.delete(this); super.terminate(); }
};
// Runs `name` on these answers; resolves once the figure is complete (or the run ends),
// pressing Esc after `escAfter` frames of the growing figure if given. The complete figure
// is kept as window.figure, and told by its size and a digest of its lit pixels.
window.draw = (name, answers, settings, escAfter) => new Promise((resolve) => {
  let input = new TextEncoder().encode(answers), frames = 0, escape = false;
  const told = {text: '', refused: 0, file: []};
  const run = programs[name]({thisProgram: name, page: {settings: {size: '640x480', output: '', screen: 'yes', ...settings},
    read(deliver) { const bytes = input; input = new Uint8Array(0); deliver(bytes); },
    write(fd, bytes) { told.text += new TextDecoder().decode(bytes); },
    refused() { told.refused++; },
    file(bytes) { told.file.push(bytes); },
    key() { return escape ? (escape = false, 27) : -1; },
    show(pixels, width, height, colours, status, complete, lines) {
      if (escAfter !== undefined && ++frames === escAfter) escape = true;
      if (!complete) return;
      run.stop();
      window.figure = {pixels, width, height, colours: Array.from(colours)};
      let digest = 0;
      for (let i = 0; i < pixels.length; i++) if (pixels[i]) digest = (digest * 31 + i + 1) % 1000000007;
      resolve({...told, complete: true, width, height, lines, digest});
    }},
    onExit(code) {
      const whole = new Uint8Array(told.file.reduce((n, block) => n + block.length, 0));
      told.file.reduce((at, block) => (whole.set(block, at), at + block.length), 0);
      let text = '';
      for (let i = 0; i < whole.length; i += 8192) text += String.fromCharCode(...whole.subarray(i, i + 8192));
      resolve({...told, file: btoa(text), exit: code});
    },
    quit(code, thrown) { resolve({...told, fault: String(thrown)}); }});
});
// The pixels that differ from the PNG's, as the browser decodes it.
window.differing = async (png) => {
  const figure = window.figure;
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
  if (image.width !== figure.width || image.height !== figure.height) return -1;
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const rgba = context.getImageData(0, 0, image.width, image.height).data;
  let differ = 0;
  for (let i = 0; i < figure.pixels.length; i++) {
    const c = figure.colours[figure.pixels[i]];
    if (rgba[4 * i] !== c >> 16 || rgba[4 * i + 1] !== ((c >> 8) & 255) || rgba[4 * i + 2] !== (c & 255)) differ++;
  }
  return differ;
};
const slice = 16 << 20;
window.exportWithTimer = (figure, cancelAfterMs) => new Promise((resolve) => {
  let last = performance.now(), longest = 0, progress = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
  const stop = () => clearInterval(timer);
  const end = (result) => { stop(); resolve({...result, longest, progress}); };
  const input = new TextEncoder().encode(figure.answers);
  const job = exportSvg({...figure, input}, {
    progress() { progress++; }, warning(text) { window.warned = text; },
    // Read back a slice at a time, each slice's SHA-256, where asked.
    async done(blob) {
      stop();
      const digests = [];
      for (let at = 0; figure.readBack && at < blob.size; at += slice) {
        const digest = await crypto.subtle.digest('SHA-256', await blob.slice(at, at + slice).arrayBuffer());
        digests.push(Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''));
      }
      end({size: blob.size, digests});
    },
    refused(text) { end({refused: text}); }, failed(text) { end({failed: text}); },
  });
  if (cancelAfterMs !== undefined) setTimeout(() => { job.cancel(); setTimeout(() => end({cancelled: true}), 500); },
                                              cancelAfterMs);
});
"""

# Put before the text of triangle's workers: a helper's second figure shown is thrown, as a
# fault of the program while it draws its items. Its workers are made on their first run.
fault_in_helper = r"""
const program = document.getElementById('program-triangle');
program.textContent = `
let helper = false, shows = 0;
addEventListener('message', ({data}) => { if (data.type === 'start') helper = data.settings.instance > 0; });
const post = postMessage;
postMessage = (message, transfer) => {
  if (helper && message.type === 'show' && ++shows === 2) throw new RangeError('a fault of the test');
  post(message, transfer);
};
` + program.textContent;
"""

browser = chromium()
browser.set_script_timeout(120)


def call(script, *arguments):
    return browser.execute_async_script(
        f"const given = Array.from(arguments), done = given.pop(); ({script})(...given).then(done, (e) => done({{error: String(e)}}));", *arguments)


def counts():
    """The workers made so far, and those of them not ended."""
    return browser.execute_script("return [made, running.size]")


try:
    browser.get(page.as_uri())
    browser.execute_script(helpers)

    # Deep figures on several workers: the figure joined as the native PNG, at odd sizes too.
    for program, answers, size in (("triangle", "12\n", "640x480"), ("gencurve", gencurve(1, 6, zigzag), "1001x701"),
                                   ("sqcurve", "9\n0.4\n", "333x555")):
        before = counts()
        figure = call("draw", program, answers, {"workers": 4, "size": size})
        made = counts()[0] - before[0]
        if not figure.get("complete"):
            fail(f"{program} on 4 workers did not complete: {figure}")
            continue
        png = base64.b64encode(native(program, answers, "png", size).read_bytes()).decode()
        differ = call("differing", png)
        if differ:
            fail(f"{program} on 4 workers: {differ} pixels differ from the native PNG")
        if made < 2:
            fail(f"{program}'s figure was drawn by {made} worker")
        if counts()[1]:
            fail(f"{program}: {counts()[1]} workers left running after the figure")

    # Many figures split among 2 to 8 workers in turn, each as on one: the pieces handed out,
    # the instances started late or not needed, the framebuffers joined. A call that does
    # not end within the script's time limit fails the test.
    one = {}
    for turn in range(24):
        program, answers = [("triangle", f"{11 + turn % 2}\n"), ("gencurve", gencurve(4, 8, example)),
                            ("gencurve", gencurve(1, 5 + turn % 2, zigzag))][turn % 3]
        figure = call("draw", program, answers, {"workers": 1 if answers not in one else 2 + turn % 7})
        if not figure.get("complete"):
            fail(f"{program} {answers!r}, turn {turn}: {figure}")
            break
        if one.setdefault(answers, figure["digest"]) != figure["digest"]:
            fail(f"{program} {answers!r} on {2 + turn % 7} workers: not the pixels of one")
    if counts()[1]:
        fail(f"{counts()[1]} workers left running after the figures")

    # Esc while drawing ends the run, as the program ends on Esc, and every one of its workers.
    figure = call("draw", "triangle", "18\n", {"workers": 4}, 5)
    if figure.get("exit") != 0:
        fail(f"Esc during triangle 18 on 4 workers: {figure}")
    if counts()[1]:
        fail(f"Esc left {counts()[1]} workers running")

    # The deepest figure of no points that the browser's stack holds, as the native SVG; one
    # level deeper is refused at the depth question, the refusal told by the program.
    answers = "1\n1537\n0\n1536\n1.0\n"
    figure = call("draw", "gencurve", answers, {"output": "/figure.svg", "screen": ""})
    if figure.get("exit") != 0 or figure["refused"] != 1 or "не больше 1536 уровней" not in figure["text"]:
        fail(f"gencurve at depth 1537: not refused at its question once: {figure.get('exit')}, "
             f"{figure['refused']} refusals, {figure['text'][-300:]!r}")
    else:
        made = base64.b64decode(figure["file"])
        if made != native("gencurve", "1\n1536\n0\n1.0\n", "svg").read_bytes():
            (work / "page.svg").write_bytes(made)
            fail("gencurve at depth 1536: the SVG is not the native one (page.svg beside it)")

    # The SVG export: gencurve 9's the native SVG, read back; gencurve 12's (67 M lines, read
    # back only by its size: Chromium's blob storage was seen not to answer reads of half a
    # gigabyte, where a download of it succeeds) made while the page's timer never waits
    # 100 ms; another cancelled, and its worker ended.
    for depth, read_back in ((9, True), (12, False)):
        answers = gencurve(4, depth, example)
        figure = {"name": "gencurve", "answers": answers, "size": "640x480", "fileName": "g.svg",
                  "lines": 4 * 4 ** depth, "readBack": read_back}
        made = call("exportWithTimer", figure)
        svg = native("gencurve", answers, "svg")
        with open(svg, "rb") as f:
            expected = [hashlib.sha256(part).hexdigest() for part in iter(lambda: f.read(16 << 20), b"")]
        if made.get("size") != svg.stat().st_size or read_back and made.get("digests") != expected:
            fail(f"the SVG export of gencurve {depth} is not the native SVG: {made.get('size')} bytes")
        svg.unlink()
    if made["longest"] > 100:
        fail(f"the page's timer waited {made['longest']:.0f} ms while the SVG was made")
    if not made["progress"] or "Внимание: SVG-файл" not in (browser.execute_script("return window.warned") or ""):
        fail(f"the export told no progress or size warning: {made['progress']} progress lines")
    print(f"engine_test: gencurve 12's SVG of {made.get('size', 0) / 1e6:.0f} MB made, the longest timer gap "
          f"{made['longest']:.0f} ms")
    cancelled = call("exportWithTimer", figure, 1000)
    if not cancelled.get("cancelled") or counts()[1]:
        fail(f"the cancelled export: {cancelled}, {counts()[1]} workers left running")

    # A file too large for the browser is refused before anything is made, with the command
    # that writes it.
    before = counts()[0]
    refused = call("exportWithTimer", {**figure, "answers": gencurve(1, 9, zigzag), "lines": 10 ** 9})
    if counts()[0] != before or "SELFSIM_OUTPUT=" not in refused.get("refused", "") or "gencurve" not in refused[
            "refused"]:
        fail(f"a 10^9-line SVG: {refused}, {counts()[0] - before} workers made")

    # A helper's fault while it draws its items ends the run as a fault, every worker ended,
    # where the figure would wait for that helper for ever; on a page opened anew, whose
    # triangle has made no workers yet.
    browser.get(page.as_uri())
    browser.execute_script(helpers)
    browser.execute_script(fault_in_helper)
    figure = call("draw", "triangle", "18\n", {"workers": 4})
    if "RangeError: a fault of the test" not in figure.get("fault", "") or counts()[1]:
        fail(f"a helper's fault while drawing: {figure.get('fault') or figure}, {counts()[1]} workers left running")
finally:
    browser.quit()
    if not failures:
        shutil.rmtree(work)

if failures:
    sys.exit(f"engine_test: {len(failures)} failures (files in {work})")
print("engine_test: the engine's figures, stops, refusals and exports are the native program's")
