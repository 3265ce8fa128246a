"""usage: /usr/bin/python3 page_test.py PAGE REFERENCE_BIN SOURCE_DIR ARTEFACT_DIR

The browser build's page used as a person uses it, in a headless Chromium opened on the
page's file: each README figure chosen and answered (a bad answer first, asked again), its
canvas read back pixel for pixel against the PNG of the program in REFERENCE_BIN, its PNG
and SVG downloaded against that program's files, a key that ends it; the keys of the size
field and the browser's shortcuts during a drawing and on a complete figure left alone;
Stop, Again and End; the figure as a link, in a new tab, back and forward, refused when
bad; earlier answers recalled; what a reload keeps; each gallery entry against its picture;
the figure fitted on a phone and a large screen, also once turned or resized, and reduced
with every line kept; axe-core's checks on the dialogue, a drawing and a complete figure.
Screenshots of these states are left in ARTEFACT_DIR (page.png, the README's gencurve
figure, and page-*.png), and the times taken are told.
"""
import base64
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no __pycache__ left beside the tests
from headless import chromium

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


def native(program, answers, extension, size="640x480"):
    """The file that the program in REFERENCE_BIN writes for these answers."""
    out = work / f"{program}.{extension}"
    environment = dict(os.environ, SELFSIM_DRIVER="none", SELFSIM_SIZE=size, SELFSIM_OUTPUT=str(out))
    subprocess.run([str(reference / program)], input=answers.encode(), env=environment, check=True,
                   timeout=600, stdout=subprocess.DEVNULL)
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


browser = None
axe = (source / "tests" / "web" / "node_modules" / "axe-core" / "axe.min.js").read_text()
readme = {program: (source / "docs" / "examples" / f"{program}.txt").read_text().splitlines()
          for program in ("gencurve", "sqcurve", "triangle")}
readme_link = "#gencurve?a=4,4,3,0.45%200,0.5%200.45,0.55%200,1.0&size=640x480"
# gencurve's largest figure, a zigzag of 10^9 lines, long on every core the page may have.
long_figure = ["1", "9", "9"] + [f"0.{i} {0.05 if i % 2 else -0.05}" for i in range(1, 10)] + ["1.0"]


def state():
    return browser.execute_script("return document.body.dataset.state")


def element(id):
    return browser.find_element(By.ID, id)


def output():
    return browser.execute_script("return document.getElementById('output').textContent")


def wait(condition, seconds, what):
    until = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > until:
            raise AssertionError(f"not within {seconds} s: {what}; the page is {state()}, its status "
                                 f"{element('status').text!r}, its notice {element('notice').text!r}, its "
                                 f"dialogue ends {output()[-300:]!r}")
        time.sleep(0.01)


def answer(line):
    element("answer").send_keys(line + Keys.ENTER)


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


def shown(what):
    """A screenshot of the page as it is now, kept as ARTEFACT_DIR/page-WHAT.png."""
    browser.save_screenshot(str(artefacts / f"page-{what}.png"))


def accessible(what):
    """axe-core's checks of the levels A and AA on the page as it is now."""
    if not browser.execute_script("return !!window.axe"):
        browser.execute_script(axe)
    found = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})
          .then((result) => done(result.violations.map((v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target).join(' ')}`)));""")
    for violation in found:
        fail(f"axe-core on {what}: {violation}")


def record_keys():
    """From now on the page's keys are kept with whether the page took each from the browser."""
    browser.execute_script("""
        window.keysSeen = [];
        window.addEventListener('keydown', (e) => keysSeen.push([e.key, e.defaultPrevented]));""")


def taken_keys():
    return [key for key, prevented in browser.execute_script("return keysSeen") if prevented]


# Tab last: it takes the focus from the figure.
shortcuts = [(Keys.CONTROL, "a"), (None, Keys.F5), (Keys.CONTROL, "r"), (Keys.CONTROL, "f"), (Keys.CONTROL, "p"),
             (Keys.CONTROL, "s"), (Keys.CONTROL, "="), (Keys.CONTROL, "-"), (Keys.CONTROL, "0"), (Keys.ALT, Keys.LEFT),
             (None, Keys.TAB)]


def keys_left_alone(what, drawing):
    """Ctrl-A, typing and Tab in the size field, and the browser's shortcuts on the figure,
    leave the figure and its program alone: none taken from the browser, none the program's."""
    before = state(), browser.execute_script("return location.href")
    record_keys()
    size = element("size")
    size.click()
    ActionChains(browser).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).send_keys("800x600").perform()
    size.send_keys(Keys.TAB)
    if size.get_attribute("value") != "800x600":
        fail(f"{what}: Ctrl-A and typing in the size field give {size.get_attribute('value')!r}")
    element("canvas").click()
    chain = ActionChains(browser)  # one chain, quick enough for a drawing on every core
    for modifier, key in shortcuts:
        if modifier:
            chain.key_down(modifier).send_keys(key).key_up(modifier)
        else:
            chain.send_keys(key)
    chain.perform()
    if taken_keys():
        fail(f"{what}: the page took {taken_keys()} from the browser")
    if (state(), browser.execute_script("return location.href")) != before:
        fail(f"{what}: the keys left the page {state()}, not {before}")
    if drawing and state() != "drawing":
        fail(f"{what}: the drawing did not go on")
    size.clear()
    size.send_keys("640x480")


def fitted(what):
    """The whole figure within the window and filling its room across or down, its shape kept."""
    box = browser.execute_script("""
        const c = document.getElementById('canvas').getBoundingClientRect();
        const room = document.getElementById('stage').getBoundingClientRect();
        const status = document.getElementById('status').getBoundingClientRect();
        return {left: c.left, top: c.top, right: c.right, bottom: c.bottom, width: innerWidth, height: innerHeight,
                across: room.width, below: status.bottom, shown: [canvas.width, canvas.height]};""")
    if box["left"] < 0 or box["top"] < 0 or box["right"] > box["width"] + 0.5 or box["bottom"] > box["height"] + 0.5:
        fail(f"{what}: the figure is not all in the window: {box}")
    if box["below"] > box["height"] + 0.5:
        fail(f"{what}: the status is below the window: {box}")
    across, down = box["right"] - box["left"], box["bottom"] - box["top"]
    if abs(across - box["across"]) > 1.5 and box["height"] - box["bottom"] > 120:
        fail(f"{what}: the figure does not fill its room: {box}")
    if abs(across / down - box["shown"][0] / box["shown"][1]) > 0.02:
        fail(f"{what}: the figure's shape changed: {box}")


try:
    browser = chromium("--window-size=1280,1000", "--force-device-scale-factor=1", downloads=downloads)
    opened = time.monotonic()
    browser.get(page.as_uri())
    wait(lambda: "Введите 1" in output(), 10, "the first question")
    print(f"page_test: the first question seen {time.monotonic() - opened:.2f} s after the page was asked for, "
          f"{browser.execute_script('return performance.now()') / 1000:.2f} s after its navigation began")
    shown("dialogue")
    accessible("the dialogue")
    if browser.title != "gencurve: вопросы — selfsim":
        fail(f"the title is {browser.title!r}")

    for program in ("gencurve", "sqcurve", "triangle"):
        lines = readme[program]
        answers = "".join(line + "\n" for line in lines)
        choose(program)
        if browser.find_element(By.CSS_SELECTOR, f"[data-program={program}]").get_attribute("aria-pressed") != "true":
            fail(f"{program}'s button is not shown pressed")
        if program == "gencurve":
            answer("4,5")
            wait(lambda: output().count("Для базы в виде") == 2, 5, "the question asked again")
            if "Ошибка: нужно целое число от -32768 до 32767." not in output():
                fail("a bad answer gets no message: " + output())
            if not browser.find_elements(By.CSS_SELECTOR, "#output .error"):
                fail("the refusal is not shown as an error")
        draw(lines)
        png = native(program, answers, "png")
        same_pixels(f"{program}'s canvas", png, *canvas_rgb())
        # The canvas's text alternative: the program, its answers and its count of lines, as
        # gencurve's 4 edges x 4 pieces^4.
        label = element("canvas").get_attribute("aria-label")
        count = "1\xa0024" if program == "gencurve" else "[1-9][0-9\xa0]*"
        if not re.fullmatch(f"Фигура {program}, ответы: {re.escape('; '.join(lines))}, линий: {count}", label):
            fail(f"the canvas's text alternative is {label!r}")
        if program == "gencurve":
            browser.save_screenshot(str(artefacts / "page.png"))
            accessible("a complete figure")
            # The files are of the figure drawn, whatever the size field says now.
            keys_left_alone("a complete figure", drawing=False)
            element("size").clear()
            element("size").send_keys("200x100")
        element("png").click()
        name, data = downloaded("png")
        expected_name = "_".join([program] + answers.split()) + ".png"
        if name != expected_name:
            fail(f"the PNG is named {name}, not {expected_name}")
        same_pixels(f"{program}'s PNG", png, *decode_png(data))
        element("svg").click()
        name, data = downloaded("svg")
        if data != native(program, answers, "svg"):
            fail(f"{program}'s SVG differs from the native one")
        element("size").clear()
        element("size").send_keys("640x480")
        element("canvas").send_keys(" ")
        wait(lambda: state() == "ended", 5, f"{program} ended by a key")
        if f"[{program}: статус 0;" not in output():
            fail(f"{program} did not end with status 0: " + output()[-200:])
        if browser.title != f"{program}: завершена — selfsim":
            fail(f"the title is {browser.title!r}")
    # The next run offers no files of the last.
    choose("gencurve")
    if element("downloads").is_displayed():
        fail("the files of triangle's figure are offered for gencurve's questions")

    # Keys during a long drawing, axe-core on it, and Stop.
    for line in long_figure:
        answer(line)
    wait(lambda: state() == "drawing" and "из 1 000 000 000" in element("status").text, 10, "the long figure drawn")
    keys_left_alone("a drawing", drawing=True)
    accessible("a drawing")
    shown("drawing")
    element("stop").click()
    wait(lambda: state() == "ended", 2, "the drawing stopped by Stop")
    if "[gencurve: статус 0;" not in output():
        fail("Stop did not end the drawing with status 0: " + output()[-200:])
    if element("downloads").is_displayed():
        fail("a stopped figure can be downloaded")
    # Esc on the figure does the same.
    choose("gencurve")
    for line in long_figure:
        answer(line)
    wait(lambda: state() == "drawing", 10, "the long figure drawn")
    element("canvas").send_keys(Keys.ESCAPE)
    wait(lambda: state() == "ended", 2, "the drawing stopped by Esc")

    # The README's gencurve figure at depth 8, 262,144 lines; End reached by Tab from the figure.
    deep = ["4", "8", "3", "0.45 0", "0.5 0.45", "0.55 0", "1.0"]
    choose("gencurve")
    seconds = draw(deep)
    print(f"page_test: gencurve at depth 8 drawn {seconds:.2f} s after its last answer")
    same_pixels("gencurve at depth 8", native("gencurve", "\n".join(deep) + "\n", "png"), *canvas_rgb())
    element("canvas").click()
    ActionChains(browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    if browser.switch_to.active_element.get_attribute("id") != "end":
        fail(f"Shift-Tab twice from the figure reaches {browser.switch_to.active_element.get_attribute('id')!r}")
    browser.switch_to.active_element.send_keys(Keys.ENTER)
    wait(lambda: state() == "ended", 5, "gencurve ended by End")

    # Up and Down through the first question's earlier answers, the latest first, each once;
    # below the latest, what was being typed.
    choose("gencurve")
    element("answer").send_keys("7")
    recalled = []
    for key in (Keys.UP, Keys.UP, Keys.UP, Keys.UP, Keys.DOWN, Keys.DOWN, Keys.DOWN):
        element("answer").send_keys(key)
        recalled.append(element("answer").get_attribute("value"))
    if recalled != ["4", "1", "4,5", "4,5", "1", "4", "7"]:
        fail(f"Up four times and Down three recall {recalled}")
    element("answer").clear()

    # The figure as a link: in a new tab it draws the same pixels, its answers typed in.
    draw(readme["gencurve"])
    link = browser.current_url
    if not link.endswith(readme_link):
        fail(f"the figure's address is {link}")
    element("copy-link").click()
    wait(lambda: link in element("notice").text, 2, "the link told as copied")
    typed = canvas_rgb()
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    browser.get(link)
    wait(lambda: state() == "complete", 20, "the link's figure")
    if canvas_rgb() != typed:
        fail("the link draws other pixels than its answers typed")
    if output().count("0.45 0\n") != 2:
        fail("the link's answers are not in the dialogue: " + output())
    browser.close()
    browser.switch_to.window(first)

    # Again, with only the depth changed.
    element("again").click()
    wait(lambda: element("answer").get_attribute("value") == "4", 5, "the last base ready")
    element("answer").send_keys(Keys.ENTER)
    wait(lambda: "Глубина" in output() and element("answer").get_attribute("value") == "4", 5, "the last depth ready")
    element("answer").send_keys("5" + Keys.ENTER)  # the ready answer is selected: typing replaces it
    for _ in range(5):
        wait(lambda: element("answer").get_attribute("value"), 5, "the next answer ready")
        element("answer").send_keys(Keys.ENTER)
    wait(lambda: state() == "complete", 20, "Again's figure")
    again = ["4", "5"] + readme["gencurve"][2:]
    same_pixels("Again at depth 5", native("gencurve", "\n".join(again) + "\n", "png"), *canvas_rgb())
    depth5 = browser.current_url

    # Back and forward between the figures and a program chosen.
    choose("sqcurve")
    draw(readme["sqcurve"])
    sqcurve_pixels = canvas_rgb()
    for move, figure_address, what in ((browser.back, "#sqcurve", "sqcurve's questions"),
                                       (browser.back, depth5, "gencurve at depth 5"),
                                       (browser.forward, "#sqcurve", "sqcurve's questions"),
                                       (browser.forward, None, "sqcurve's figure")):
        move()
        if figure_address == "#sqcurve":
            wait(lambda: state() == "dialogue" and "sqcurve" in browser.title, 10, what)
        else:
            wait(lambda: state() == "complete", 20, what)
    if canvas_rgb() != sqcurve_pixels:
        fail("forward draws other pixels than sqcurve's figure")

    # A reload keeps the figure; a page opened anew draws the last one; the size is kept.
    browser.refresh()
    wait(lambda: state() == "complete" and "sqcurve" in browser.title, 20, "the figure after a reload")
    if canvas_rgb() != sqcurve_pixels:
        fail("the figure after a reload differs")
    browser.get(page.as_uri())
    wait(lambda: state() == "complete" and "sqcurve" in browser.title, 20, "the last figure on a page opened anew")
    choose("triangle")
    element("size").clear()
    element("size").send_keys("300x200")
    browser.refresh()
    wait(lambda: state() == "dialogue" and "triangle" in browser.title, 10, "triangle's questions after a reload")
    if element("size").get_attribute("value") != "300x200":
        fail(f"the size after a reload is {element('size').get_attribute('value')!r}")
    element("answer").send_keys(Keys.UP)
    if element("answer").get_attribute("value") != readme["triangle"][0]:
        fail(f"Up after a reload recalls {element('answer').get_attribute('value')!r}")
    element("size").clear()
    element("size").send_keys("640x480")

    # Bad links are refused in words, and the program's own dialogue is left.
    for address, words, asked in (("#Triangle", "нет программы «Triangle»", None),
                                  ("#gencurve?a=4,abc,3", "gencurve не принимает ответ «abc»", "Глубина"),
                                  ("#sqcurve?a=3,0.4&size=1x5", "размер «1x5» не", None),
                                  ("#sqcurve?depth=3", "непонятная часть «depth=3»", None)):
        browser.execute_script("location.hash = arguments[0]", address)
        wait(lambda: words in element("notice").text, 5, f"{address} refused")
        wait(lambda: state() == "dialogue" and element("answer").get_attribute("readOnly") is None, 5,
             f"the dialogue after {address}")
        if not element("notice").text.startswith("Ошибка: ссылка не открыта"):
            fail(f"{address} refused as {element('notice').text!r}")
        if asked and asked not in output().splitlines()[-1]:
            fail(f"{address} does not leave its program asking again: " + output()[-200:])
        if asked:
            shown("link-refused")

    # The gallery: each entry, one click, draws its picture.
    entries = browser.find_elements(By.CSS_SELECTOR, "#gallery a")
    pictures = sorted((source / "docs" / "images").glob("*-*.png")) + [
        source / "docs" / "images" / f"{p}.png" for p in readme]
    if len(entries) != len(pictures):
        fail(f"the gallery has {len(entries)} entries, docs/images {len(pictures)} pictures of figures")
    started = time.monotonic()
    for at in range(len(entries)):
        entry = browser.find_elements(By.CSS_SELECTOR, "#gallery a")[at]
        title = entry.text
        entry.click()  # the last figure stays complete until the address is opened
        wait(lambda: state() != "complete", 5, f"the gallery's {title} opened")
        wait(lambda: state() == "complete", 20, f"the gallery's {title}")
        name = browser.execute_script("return location.hash").split("?")[0][1:]
        expected = [p for p in pictures if p.read_bytes() == base64.b64decode(
            entry.find_element(By.TAG_NAME, "img").get_attribute("src").split(",")[1])]
        if not expected or not expected[0].stem.startswith(name):
            fail(f"the gallery's {title}: its picture is not one of docs/images for {name}")
            continue
        same_pixels(f"the gallery's {title}", expected[0].read_bytes(), *canvas_rgb())
    print(f"page_test: the gallery's {len(entries)} figures drawn in {time.monotonic() - started:.1f} s")
    shown("gallery")

    # A figure larger than its room, reduced by a whole factor with every line kept.
    element("size").clear()
    element("size").send_keys("1600x1200")
    choose("gencurve")
    draw(readme["gencurve"])
    width, height, full = decode_png(native("gencurve", "\n".join(readme["gencurve"]) + "\n", "png", "1600x1200"))
    shown_width, shown_height, reduced = canvas_rgb()
    factor = -(-width // shown_width)
    if (shown_width, shown_height) != (-(-width // factor), -(-height // factor)) or factor < 2:
        fail(f"1600x1200 shown as {shown_width}x{shown_height}")
    else:
        lit = {(x // factor, y // factor) for y in range(height) for x in range(width)
               if full[3 * (y * width + x)] or full[3 * (y * width + x) + 1] or full[3 * (y * width + x) + 2]}
        shown_lit = {(x, y) for y in range(shown_height) for x in range(shown_width)
                     if any(reduced[3 * (y * shown_width + x) : 3 * (y * shown_width + x) + 3])}
        if lit != shown_lit:
            fail(f"1600x1200 reduced by {factor}: {len(lit - shown_lit)} lit pixels lost, "
                 f"{len(shown_lit - lit)} lit of none")
    fitted("1600x1200 at 1280x1000")
    element("size").clear()
    element("size").send_keys("640x480")

    # A large screen and a narrower one: fitted, and fitted again after the resize.
    browser.set_window_size(1920, 1080)
    choose("gencurve")
    draw(readme["gencurve"])
    fitted("1920x1080")
    shown("1920x1080")
    # Words told above the figure take room from it: it is fitted again.
    element("copy-link").click()
    wait(lambda: "Ссылка" in element("notice").text, 2, "the link told as copied")
    time.sleep(0.1)
    fitted("1920x1080 with a notice above")
    browser.set_window_size(3840, 2160)
    time.sleep(0.3)
    fitted("resized to 3840x2160")
    browser.set_window_size(700, 900)
    time.sleep(0.3)
    fitted("resized to 700x900")
    shown("700x900")
    # A zoom of 150% in that window: fewer CSS pixels, each 1.5 of the screen's.
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 467, "height": 600, "deviceScaleFactor": 1.5, "mobile": False})
    time.sleep(0.3)
    fitted("zoomed to 150%")
    shown("zoomed")
    browser.quit()

    # A phone, upright and turned.
    browser = chromium(mobile={"width": 390, "height": 844, "pixelRatio": 3}, downloads=downloads)
    browser.get(page.as_uri())
    wait(lambda: "Введите 1" in output(), 10, "the first question on a phone")
    shown("phone-dialogue")
    browser.execute_script("location.hash = arguments[0]", readme_link)
    wait(lambda: state() == "complete", 20, "the figure on a phone")
    fitted("a phone, 390x844")
    shown("phone")
    for button in ("again", "end", "keyboard"):
        if not element(button).is_displayed():
            fail(f"a phone shows no {button} button")
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True})
    time.sleep(0.3)
    fitted("a phone turned, 844x390")
    shown("phone-turned")
    # The phone's keyboard opened on the figure: a key typed there ends the program.
    element("keyboard").click()
    if browser.switch_to.active_element.get_attribute("id") != "keys":
        fail("the keyboard button does not focus a field that opens a phone's keyboard")
    browser.switch_to.active_element.send_keys("x")
    wait(lambda: state() == "ended", 5, "the phone's figure ended by a key from its keyboard")
finally:
    if browser:
        browser.quit()
    for file in downloads.iterdir():
        file.unlink()
    downloads.rmdir()
    for file in work.iterdir():
        file.unlink()
    work.rmdir()

if failures:
    sys.exit(1)
print("page_test: the page's figures are the native ones, and it is used as a person would")
