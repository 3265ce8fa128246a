"""usage: tests/private_home.sh /usr/bin/python3 bench/page_workers.py PAGE [PAIRS] [WORKERS]

The page's deep figures drawn by WORKERS (default 8) Web Workers against one, in a headless
Chromium opened on the page's file (make web: build-web/index.html): each pair runs the two
in turns, the order alternating, timed from the run's start to its complete figure as the
page is told it; the lit pixels of the two compared. Prints a table in Markdown of the
medians and of the median of the pairs' ratios, with the machine's load. Chromium leaves
folders of its own in the home folder and the temporary one: private_home.sh gives it its
own, removed after it.
"""
import os
import pathlib
import statistics
import sys

sys.dont_write_bytecode = True  # no __pycache__ left beside the tests
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
from headless import chromium

page = pathlib.Path(sys.argv[1]).resolve()
pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
workers = int(sys.argv[3]) if len(sys.argv) > 3 else 8

zigzag = "1\n9\n9\n" + "".join(f"{i / 10} {0.1 if i % 2 else -0.1}\n" for i in range(1, 10)) + "1.0\n"
figures = [("triangle 18", "triangle", "18\n"), ("gencurve `1 9 9`, 10^9 lines", "gencurve", zigzag)]

browser = chromium()
browser.set_script_timeout(600)

# A run to its complete figure: its milliseconds and a digest of its lit pixels.
draw = """
const [name, answers, workers, done] = arguments;
let input = new TextEncoder().encode(answers);
const started = performance.now();
const run = programs[name]({thisProgram: name, page: {settings: {size: '640x480', output: '', screen: 'yes', workers},
  read(deliver) { const bytes = input; input = new Uint8Array(0); deliver(bytes); },
  write() {}, key: () => -1,
  show(pixels, width, height, colours, status, complete) {
    if (!complete) return;
    const ms = performance.now() - started;
    run.stop();
    let digest = 0;
    for (let i = 0; i < pixels.length; i++) if (pixels[i]) digest = (digest * 31 + i + 1) % 1000000007;
    done([ms, digest]);
  }},
  onExit: (code) => done([-1, code]), quit: (code, thrown) => done([-1, String(thrown)])});
"""

try:
    browser.get(page.as_uri())
    load = os.getloadavg()[0]
    rows = []
    for title, program, answers in figures:
        times = {1: [], workers: []}
        ratios = []
        for pair in range(pairs):
            order = (1, workers) if pair % 2 == 0 else (workers, 1)
            got = {n: browser.execute_async_script(draw, program, answers, n) for n in order}
            if got[1][1] != got[workers][1]:
                sys.exit(f"{title}: the pixels on {workers} workers are not those on one")
            for n in order:
                times[n].append(got[n][0] / 1e3)
            ratios.append(got[1][0] / got[workers][0])
        rows.append(f"| {title} | {statistics.median(times[1]):.2f} | {statistics.median(times[workers]):.2f} | "
                    f"{statistics.median(ratios):.1f}x |")
    print(f"Chromium, 640x480, {pairs} pairs, load {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end\n")
    print(f"| figure | 1 worker, s | {workers} workers, s | speed-up (median of pairs) |")
    print("|---|---|---|---|")
    print("\n".join(rows))
finally:
    browser.quit()
