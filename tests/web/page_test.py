"""usage: /usr/bin/python3 page_test.py PAGE REFERENCE_BIN SOURCE_DIR ARTEFACT_DIR

The browser build's page used as a person uses it, in a headless Chromium opened on the
page's file: each README figure chosen and answered (a bad answer first, asked again), its
canvas read back pixel for pixel against the PNG of the program in REFERENCE_BIN, its PNG
and SVG downloaded against that program's files, a key that ends it; Esc during a long
figure. A screenshot of the README's gencurve figure is left in ARTEFACT_DIR/page.png, and
the times taken are told.
"""
import base64
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

page, reference, source, artefacts = (pathlib.Path(p).resolve() for p in sys.argv[1:5])
work = pathlib.Path(tempfile.mkdtemp(prefix="selfsim-page-"))
downloads = work / "downloads"
downloads.mkdir()
failures = []


def fail(why):
    failures.append(why)
    print("FAIL:", why, file=sys.stderr)


def decode_png(data):
    """The pixels of a PNG of a palette (8 bits or less) or of 8-bit RGB or RGBA, not
    interlaced, as RGB bytes."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, palette = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (colour == 3 and depth <= 8 or colour in (2, 6) and depth == 8) and interlace == 0
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    bits = depth * {2: 3, 3: 1, 6: 4}[colour]
    stride, unit = (width * bits + 7) // 8, max(1, bits // 8)
    rgb = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - unit] if i >= unit else 0
            up, corner = previous[i], previous[i - unit] if i >= unit else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                row[i] = (row[i] + near) & 0xFF
        if colour == 3:
            for x in range(width):
                index = (row[x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
                rgb += palette[3 * index : 3 * index + 3]
        else:
            for x in range(width):
                rgb += row[x * unit : x * unit + 3]
        previous = row
    return width, height, bytes(rgb)


def native(program, answers, extension):
    """The file that the program in REFERENCE_BIN writes for these answers."""
    out = work / f"{program}.{extension}"
    environment = dict(os.environ, SELFSIM_DRIVER="none", SELFSIM_SIZE="640x480", SELFSIM_OUTPUT=str(out))
    subprocess.run([str(reference / program)], input=answers.encode(), env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    return out.read_bytes()


def same_pixels(what, expected, width, height, rgb):
    w, h, want = decode_png(expected)
    if (w, h) != (width, height):
        fail(f"{what}: {width}x{height}, the native PNG {w}x{h}")
        return
    differ = [i // 3 for i in range(0, len(want), 3) if want[i : i + 3] != rgb[i : i + 3]]
    if differ:
        fail(f"{what}: {len(differ)} pixels differ from the native PNG, the first at "
             f"({differ[0] % w}, {differ[0] // w})")


options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                 "--window-size=1280,1000", "--force-device-scale-factor=1"):
    options.add_argument(argument)
options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                          "download.prompt_for_download": False})
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})


def state():
    return browser.execute_script("return document.body.dataset.state")


def output():
    return browser.find_element(By.ID, "output").text


def wait(condition, seconds, what):
    until = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > until:
            raise AssertionError(f"not within {seconds} s: {what}; the page is {state()}, its status "
                                 f"{browser.find_element(By.ID, 'status').text!r}, its dialogue ends "
                                 f"{output()[-300:]!r}")
        time.sleep(0.01)


def answer(line):
    browser.find_element(By.ID, "answer").send_keys(line + Keys.ENTER)


def canvas_rgb():
    encoded = browser.execute_script("""
        const canvas = document.getElementById('canvas');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
        return [canvas.width, canvas.height, btoa(text)];""")
    return encoded[0], encoded[1], base64.b64decode(encoded[2])


def downloaded(extension):
    wait(lambda: [f for f in downloads.iterdir() if f.suffix == "." + extension], 20, f"the {extension} download")
    (file,) = [f for f in downloads.iterdir() if f.suffix == "." + extension]
    time.sleep(0.2)  # the download's last write
    data = file.read_bytes()
    file.unlink()
    return file.name, data


def choose(program):
    browser.find_element(By.CSS_SELECTOR, f"[data-program={program}]").click()
    wait(lambda: state() == "dialogue" and output().strip(), 5, f"{program}'s first question")


def draw(lines):
    """Answers the chosen program and waits for its complete figure; the seconds from the
    last answer's Enter."""
    for line in lines[:-1]:
        answer(line)
    started = time.monotonic()
    answer(lines[-1])
    wait(lambda: state() == "complete", 60, "the figure")
    return time.monotonic() - started


try:
    opened = time.monotonic()
    browser.get(page.as_uri())
    wait(lambda: "Введите 1" in output(), 10, "the first question")
    print(f"page_test: the first question seen {time.monotonic() - opened:.2f} s after the page was asked for, "
          f"{browser.execute_script('return performance.now()') / 1000:.2f} s after its navigation began")

    for program in ("gencurve", "sqcurve", "triangle"):
        lines = (source / "docs" / "examples" / f"{program}.txt").read_text().splitlines()
        answers = "".join(line + "\n" for line in lines)
        choose(program)
        if program == "gencurve":
            answer("4,5")
            wait(lambda: output().count("Для базы в виде") == 2, 5, "the question asked again")
            if "Ошибка: нужно целое число от -32768 до 32767." not in output():
                fail("a bad answer gets no message: " + output())
        draw(lines)
        png = native(program, answers, "png")
        same_pixels(f"{program}'s canvas", png, *canvas_rgb())
        if program == "gencurve":
            browser.save_screenshot(str(artefacts / "page.png"))
        browser.find_element(By.ID, "png").click()
        name, data = downloaded("png")
        expected_name = "_".join([program] + answers.split()) + ".png"
        if name != expected_name:
            fail(f"the PNG is named {name}, not {expected_name}")
        same_pixels(f"{program}'s PNG", png, *decode_png(data))
        browser.find_element(By.ID, "svg").click()
        name, data = downloaded("svg")
        if data != native(program, answers, "svg"):
            fail(f"{program}'s SVG differs from the native one")
        browser.find_element(By.TAG_NAME, "body").send_keys(" ")
        wait(lambda: state() == "ended", 5, f"{program} ended by a key")
        if f"[{program}: статус 0;" not in output():
            fail(f"{program} did not end with status 0: " + output()[-200:])

    # The README's gencurve figure at depth 8, 262,144 lines.
    deep = ["4", "8", "3", "0.45 0", "0.5 0.45", "0.55 0", "1.0"]
    choose("gencurve")
    seconds = draw(deep)
    print(f"page_test: gencurve at depth 8 drawn {seconds:.2f} s after its last answer")
    same_pixels("gencurve at depth 8", native("gencurve", "\n".join(deep) + "\n", "png"), *canvas_rgb())
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ENTER)
    wait(lambda: state() == "ended", 5, "gencurve ended by Enter")

    # Esc during a figure of 268,435,456 lines, some seconds long.
    choose("gencurve")
    for line in ["4", "13", "3", "0.45 0", "0.5 0.45", "0.55 0", "1.0"]:
        answer(line)
    wait(lambda: state() == "drawing" and "из 268 435 456" in browser.find_element(By.ID, "status").text, 10,
         "the long figure drawn")
    browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
    wait(lambda: state() == "ended", 2, "the drawing stopped by Esc")
    if "[gencurve: статус 0;" not in output():
        fail("Esc did not end the drawing with status 0: " + output()[-200:])
    if browser.find_element(By.ID, "downloads").is_displayed():
        fail("a stopped figure can be downloaded")
finally:
    browser.quit()
    for file in downloads.iterdir():
        file.unlink()
    downloads.rmdir()
    for file in work.iterdir():
        file.unlink()
    work.rmdir()

if failures:
    sys.exit(1)
print("page_test: the page's figures are the native ones")
