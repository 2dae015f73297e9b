#!/usr/bin/python3
"""Uses the library's web page in headless Chromium as a person would, and says what it saw.

    page_check.py BASE_URL OUTPUT_DIR

BASE_URL is the server's address (http://HOST:PORT); the library comes from its library.json.
It must hold an mp4 video (H.264 and AAC) with an SRT subtitle, whose first cue is looked for;
an mkv video whose picture Chromium cannot decode (Chromium plays Matroska itself, so MPEG-4
Part 2 or MPEG-2 video); two titles like "Episode 2" and "Episode 10"; and a title with '<' in
it. Prints one line per check, writes the screenshots grid.png, player.png and phone.png and
Chromium's own output, chromium.log, to OUTPUT_DIR, and exits non-zero at the first failure.
"""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.error
import urllib.parse
import urllib.request

import websocket

WAIT = 20.0
DIRECT = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Failure(Exception):
    pass


def check(passed, message):
    if not passed:
        raise Failure(message)


def until(deadline_seconds, probe, what):
    """Polls probe() until it returns something true; its last value is the answer."""
    deadline = time.monotonic() + deadline_seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {deadline_seconds:.0f} s")
        time.sleep(0.1)


def fetch(url):
    with DIRECT.open(url, timeout=WAIT) as answer:
        return answer.status, answer.headers.get("Content-Type", ""), answer.read()


def answers_image(url):
    try:
        status, kind, body = fetch(url)
    except urllib.error.HTTPError:
        return False
    return status in (200, 206) and kind.startswith("image/") and len(body) > 0


def search_key(text):
    decomposed = unicodedata.normalize("NFD", text)
    return "".join(c for c in decomposed if not 0x300 <= ord(c) <= 0x36F).lower()


def first_cue(vtt):
    """Start, end and text of the first cue of a WebVTT file."""
    stamp = r"(?:(\d+):)?(\d{2}):(\d{2})\.(\d{3})"
    lines = vtt.replace("\r\n", "\n").split("\n")
    for at, line in enumerate(lines):
        match = re.match(rf"\s*{stamp}\s+-->\s+{stamp}", line)
        if not match:
            continue
        g = [int(x) if x else 0 for x in match.groups()]
        start = g[0] * 3600 + g[1] * 60 + g[2] + g[3] / 1000
        end = g[4] * 3600 + g[5] * 60 + g[6] + g[7] / 1000
        text = []
        for follow in lines[at + 1:]:
            if not follow.strip():
                break
            text.append(follow)
        return start, end, "\n".join(text)
    raise Failure("the subtitle's WebVTT has no cue")


class Chromium:
    """A headless Chromium of its own, in a temporary profile; killed and removed on exit."""

    def __init__(self, log_path):
        self.profile = tempfile.mkdtemp(prefix="page-check-")
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--remote-debugging-port=0",
             f"--user-data-dir={self.profile}", "--no-first-run", "--no-default-browser-check",
             "--no-proxy-server", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-extensions", "--mute-audio", "--window-size=1280,800",
             "about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True)

    def port(self):
        marker = os.path.join(self.profile, "DevToolsActivePort")

        def written():
            check(self.process.poll() is None, "chromium ended before it listened")
            try:
                with open(marker, encoding="ascii") as lines:
                    first = lines.readline().strip()
            except FileNotFoundError:
                return None
            return int(first) if first.isdigit() else None

        return until(WAIT, written, "chromium's DevTools port")

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    """One page over the DevTools protocol; keeps every event it hears."""

    def __init__(self, port):
        def page_target():
            with DIRECT.open(f"http://127.0.0.1:{port}/json/list", timeout=WAIT) as answer:
                pages = [t for t in json.load(answer) if t.get("type") == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None

        self.socket = websocket.create_connection(until(WAIT, page_target, "a page target"),
                                                  timeout=WAIT, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        asked = self.next_id
        self.socket.send(json.dumps({"id": asked, "method": method, "params": params}))
        deadline = time.monotonic() + WAIT
        while True:
            self.socket.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                message = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                raise Failure(f"no answer to {method}") from None
            if message.get("id") == asked:
                if "error" in message:
                    raise Failure(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)
                if message["method"] == "Page.javascriptDialogOpening":
                    # An open dialog would stall the page: note it, close it, go on.
                    self.next_id += 1
                    self.socket.send(json.dumps({"id": self.next_id,
                                                 "method": "Page.handleJavaScriptDialog",
                                                 "params": {"accept": False}}))

    def pump(self):
        """Takes in the events that arrived while nothing was asked."""
        self.call("Runtime.evaluate", expression="0")

    def value(self, expression, awaited=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=awaited)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise Failure(f"script error in the check: {text}")
        return result["result"].get("value")

    def wait(self, expression, what, seconds=WAIT):
        return until(seconds, lambda: self.value(expression), what)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def click(self, selector_expression, what):
        """A real mouse click in the middle of the element, once it is in view."""
        box = self.wait(
            f"""(() => {{ const e = {selector_expression}; if (!e) return null;
                 e.scrollIntoView({{block: 'center'}}); const r = e.getBoundingClientRect();
                 return r.width > 0 ? [r.left + r.width / 2, r.top + r.height / 2] : null; }})()""",
            what)
        x, y = box
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def type_text(self, text):
        for character in text:
            self.call("Input.insertText", text=character)

    def press(self, key, code, key_code, times=1):
        for _ in range(times):
            for kind in ("rawKeyDown", "keyUp"):
                self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                          windowsVirtualKeyCode=key_code)

    def viewport(self, width, height, mobile, scale=1):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)


def js(value):
    return json.dumps(value, ensure_ascii=False)


CARD_TITLES = "[...document.querySelectorAll('#grid .card .title')].map((t) => t.textContent)"


def card_of(title):
    return (f"[...document.querySelectorAll('#grid .card')]"
            f".find((c) => c.querySelector('.title').textContent === {js(title)})")


class PageCheck:
    def __init__(self, tab, base, out):
        self.tab = tab
        self.base = base.rstrip("/")
        self.out = out
        status, _, body = fetch(self.base + "/web/library.json")
        check(status == 200, f"library.json answered {status}")
        self.library = json.loads(body)
        self.items = self.library["items"]
        check(self.items, "the library is empty")

    def say(self, message):
        print(f"ok: {message}", flush=True)

    def open_grid(self):
        self.tab.call("Page.navigate", url=self.base + "/")
        self.wait_for_grid(len(self.items))

    def wait_for_grid(self, count):
        self.tab.wait(f"location.hash.startsWith('#/play/') === false && "
                      f"document.querySelectorAll('#grid .card').length === {count}",
                      f"the grid showing {count} videos")

    def grid(self):
        self.open_grid()
        titles = self.tab.value(CARD_TITLES)
        check(sorted(titles) == sorted(i["title"] for i in self.items),
              f"the cards' titles {titles} are not the library's")
        name = self.library.get("name")
        if name:
            check(self.tab.value("document.title") == name, f"the page's title is not {name!r}")
        with_image = [i["title"] for i in self.items
                      if i.get("thumbnail") and answers_image(self.base + i["thumbnail"])]

        unsettled = []

        def thumbnails_settled():
            states = self.tab.value(f"""[...document.querySelectorAll('#grid .card')].map((c) => {{
                const image = c.querySelector('.thumb img');
                return [c.querySelector('.title').textContent,
                        image ? (image.complete ? image.naturalWidth : -1) : 0]; }})""")
            # A thumbnail shows its picture; a video without one shows the placeholder, not a
            # broken image.
            unsettled[:] = [t for t, width in states if (width > 0) != (t in with_image)]
            if unsettled:
                # Thumbnails load lazily: bring the first one not yet settled into view.
                self.tab.value(f"{card_of(unsettled[0])}.scrollIntoView({{block: 'center'}})")
            return not unsettled

        try:
            until(WAIT, thumbnails_settled, "thumbnails")
        except Failure:
            raise Failure(f"these cards show no thumbnail, or a broken one: {unsettled}") from None
        self.tab.value("window.scrollTo(0, 0)")
        self.tab.screenshot(os.path.join(self.out, "grid.png"))
        self.say(f"the grid shows all {len(self.items)} videos, {len(with_image)} with their "
                 f"thumbnail and the rest with a placeholder")

    def search(self):
        keys = [search_key(i["title"]) for i in self.items]
        words = [search_key(i["title"]).split()[0] for i in self.items if i["title"].split()]
        narrowing = [w for w in words if sum(w in k for k in keys) < len(keys)]
        check(narrowing, "no title's first word narrows the library")
        word = narrowing[0]
        expected = sorted(i["title"] for i, k in zip(self.items, keys) if word in k)
        self.tab.click("document.getElementById('search')", "the search box")
        self.tab.type_text(word)
        shown = []

        def narrowed():
            shown[:] = sorted(self.tab.value(CARD_TITLES))
            return shown == expected

        try:
            until(WAIT, narrowed, "search")
        except Failure:
            raise Failure(f"searching {word!r} shows {shown}, not {expected}") from None
        self.tab.type_text(" zzqx")
        empty = f'No videos match "{word} zzqx"'
        self.tab.wait(f"{CARD_TITLES}.length === 0 && "
                      f"document.getElementById('status').textContent === {js(empty)}",
                      "the empty result saying what matched nothing")
        self.tab.press("Backspace", "Backspace", 8, times=len(word) + 5)
        self.wait_for_grid(len(self.items))
        self.say(f"typing {word!r} narrows the grid to {len(expected)} of {len(self.items)}; "
                 f"a word in no title says so; clearing the box shows all again")

    def sorting(self):
        by_title = {i["title"]: i for i in self.items}
        numbered = re.compile(r"^(\D*?)(\d+)")
        pairs = []
        for a in self.items:
            for b in self.items:
                ma, mb = numbered.match(a["title"]), numbered.match(b["title"])
                if ma and mb and ma.group(1) == mb.group(1) and len(ma.group(2)) < len(mb.group(2)) \
                        and int(ma.group(2)) < int(mb.group(2)):
                    pairs.append((a["title"], b["title"]))
        check(pairs, "the library has no two titles like \"Episode 2\" and \"Episode 10\"")
        for order, field in (("added", "added"), ("duration", "duration"), ("size", "size"),
                             ("name", None)):
            self.tab.value(f"(() => {{ const s = document.getElementById('sort'); s.value = {js(order)};"
                           f" s.dispatchEvent(new Event('change')); }})()")
            shown = self.tab.value(CARD_TITLES)
            if field:
                values = [by_title[t].get(field, 0) for t in shown]
                check(values == sorted(values, reverse=True),
                      f"sorted by {order}, the cards read {shown} ({field} {values})")
            else:
                wrong = [(a, b) for a, b in pairs if shown.index(a) > shown.index(b)]
                check(not wrong, f"sorted by name, these come in the wrong order: {wrong}")
        self.say(f"sorting by date added, duration and size puts the largest first; by name "
                 f"{pairs[0][0]!r} comes before {pairs[0][1]!r}")

    def reload_revalidates(self):
        self.tab.events.clear()
        self.tab.call("Page.reload")
        self.wait_for_grid(len(self.items))
        own = re.compile(r"^/$|^/web/[A-Za-z0-9_.-]+\.(html|css|js|svg|png)$")
        required = {"/", "/web/page.js", "/web/page.css"}
        asked = {}

        def statuses():
            # The status on the wire: for a revalidated document Chromium reports the cached 200
            # in responseReceived and the 304 only in its extra information, which may come
            # before or after the request's own event.
            self.tab.pump()
            paths, codes = {}, {}
            for event in self.tab.events:
                params = event["params"]
                if event["method"] == "Network.requestWillBeSent":
                    path = urllib.parse.urlsplit(params["request"]["url"]).path
                    if own.match(path):
                        paths[params["requestId"]] = path
                elif event["method"] == "Network.responseReceivedExtraInfo":
                    codes[params["requestId"]] = params["statusCode"]
            asked.clear()
            asked.update({path: codes.get(request) for request, path in paths.items()})
            return required <= asked.keys() and None not in asked.values()

        try:
            until(WAIT, statuses, "answers")
        except Failure:
            raise Failure(f"the reload did not get answers for the page's files: {asked}") from None
        fresh = {path: status for path, status in asked.items() if status != 304}
        check(not fresh, f"a reload answered these page files in full: {fresh}")
        self.say(f"a reload gets 304 for the page's {len(asked)} files")

    def mp4_with_subtitle(self):
        for item in self.items:
            if item.get("type") == "mp4":
                for subtitle in item.get("subtitles", []):
                    if subtitle.get("vtt") and subtitle["name"].lower().endswith(".srt"):
                        return item, subtitle
        raise Failure("the library has no mp4 video with an SRT subtitle")

    def player(self):
        item, subtitle = self.mp4_with_subtitle()
        status, _, body = fetch(self.base + subtitle["vtt"])
        start, end, text = first_cue(body.decode("utf-8"))
        self.tab.click(card_of(item["title"]), "the mp4 card")
        self.tab.wait(f"location.hash === {js('#/play/' + str(item['id']))} && "
                      f"!!document.querySelector('video')", "the player after a click on the card")
        heading = self.tab.value("document.querySelector('.video-title').textContent")
        check(heading == item["title"], f"the player's title reads {heading!r}")

        video = "document.querySelector('video')"
        moved = f"{video}.currentTime > 0.5"
        try:
            self.tab.wait(moved, "playback", seconds=5)
        except Failure:
            # The page's own play() may be refused by the autoplay policy; a muted one is not.
            self.tab.value(f"{video}.muted = true; {video}.play()", awaited=True)
            self.tab.wait(moved, "playback of the mp4 (currentTime advancing)")
        self.say(f"a click on {item['title']!r} opens the player and the video plays")

        target = (start + end) / 2
        self.tab.value(f"{video}.pause(); {video}.currentTime = {target}")
        self.tab.wait(f"!{video}.seeking && Math.abs({video}.currentTime - {target}) < 0.05",
                      f"the seek to {target:.2f} s")
        track = self.tab.value(f"(() => {{ const t = {video}.textTracks[0];"
                               f" return t ? [t.kind, t.label, t.mode] : null; }})()")
        check(track == ["subtitles", subtitle["name"], "showing"],
              f"the first subtitle track is {track}, not {subtitle['name']!r} showing")
        cues = self.tab.wait(f"(() => {{ const c = {video}.textTracks[0].activeCues;"
                             f" return c && c.length ? [...c].map((q) => q.text) : null; }})()",
                             "an active subtitle cue")
        check(text in cues, f"at {target:.2f} s the active cues are {cues}, not {text!r}")
        downloads = self.tab.value("[...document.querySelectorAll('a[download]')]"
                                   ".map((a) => [a.textContent, a.getAttribute('href')])")
        for sub in item.get("subtitles", []):
            check([sub["name"], sub["file"]] in downloads,
                  f"no download link for the subtitle {sub['name']!r}: {downloads}")
        self.tab.screenshot(os.path.join(self.out, "player.png"))
        self.say(f"a seek to {target:.2f} s lands there and shows the cue {text!r}; "
                 f"every subtitle file has a download link")

    def unplayable(self):
        item = next((i for i in self.items if i.get("type") == "mkv"), None)
        check(item, "the library has no mkv video")
        self.tab.click("document.querySelector('.back')", "the back link")
        self.wait_for_grid(len(self.items))
        self.tab.click(card_of(item["title"]), "the mkv card")
        media = urllib.parse.urljoin(self.base + "/", item["media"])
        self.tab.wait("(() => { const r = document.querySelector('.refusal');"
                      " return !!r && r.textContent.includes('This browser cannot play this video.')"
                      " && !document.querySelector('video'); })()",
                      "the mkv's message instead of a player")
        # The written address: a URL parser would make "vlc://http//host" of "vlc://http://host".
        links = self.tab.value("[...document.querySelectorAll('.refusal a')].map((a) =>"
                               " [a.textContent, a.getAttribute('href'), a.hasAttribute('download')])")
        links = [[text, urllib.parse.urljoin(self.base + "/", href), download]
                 for text, href, download in links]
        check(["Download", media, True] in links, f"no Download link to {media}: {links}")
        check(["Open in a player app", "vlc://" + media, False] in links,
              f"no player-app link to vlc://{media}: {links}")
        self.say(f"{item['title']!r} (mkv) offers Download and \"Open in a player app\" instead "
                 f"of a player")

    def hostile_title(self):
        item = next((i for i in self.items if "<" in i["title"]), None)
        check(item, "the library has no title with '<'")
        self.tab.value(f"location.hash = {js('#/play/' + str(item['id']))}")
        self.tab.wait(f"document.querySelector('.video-title')?.textContent === {js(item['title'])}",
                      "the literal title on the player")
        self.tab.value("location.hash = '#/'")
        self.wait_for_grid(len(self.items))
        self.tab.pump()
        dialogs = [e for e in self.tab.events if e["method"] == "Page.javascriptDialogOpening"]
        check(not dialogs, f"a JavaScript dialog opened: {dialogs[0]['params'] if dialogs else ''}")
        stray = [e["params"]["request"]["url"] for e in self.tab.events
                 if e["method"] == "Network.requestWillBeSent"
                 and urllib.parse.urlsplit(e["params"]["request"]["url"]).path.rsplit("/", 1)[-1] == "x"]
        check(not stray, f"the page asked for {stray}")
        self.say(f"{item['title']!r} shows as text on its card and player; no dialog, no request "
                 f"to 'x'")

    def phone(self):
        self.tab.viewport(360, 740, mobile=True, scale=2)
        fits = "document.documentElement.scrollWidth <= 360"
        self.tab.value("location.hash = '#/'")
        self.wait_for_grid(len(self.items))
        check(self.tab.value(fits),
              f"the grid is {self.tab.value('document.documentElement.scrollWidth')} px wide "
              f"at 360")
        self.tab.screenshot(os.path.join(self.out, "phone.png"))
        for item in self.items:
            self.tab.value(f"location.hash = {js('#/play/' + str(item['id']))}")
            self.tab.wait(f"document.querySelector('.video-title')?.textContent === {js(item['title'])}",
                          "the player on a phone")
            width = self.tab.value("document.documentElement.scrollWidth")
            check(width <= 360, f"the player of {item['title']!r} is {width} px wide at 360")
        self.tab.viewport(1280, 800, mobile=False)
        self.say("at 360x740 nothing overflows, on the grid and every player")

    def color_schemes(self):
        def colors(scheme):
            self.tab.call("Emulation.setEmulatedMedia",
                          features=[{"name": "prefers-color-scheme", "value": scheme}])
            return self.tab.value("(() => { const s = getComputedStyle(document.body);"
                                  " return [s.backgroundColor, s.color]; })()")

        def lightness(color):
            channels = [int(c) for c in re.findall(r"\d+", color)[:3]]
            return sum(channels) / (3 * 255)

        light, dark = colors("light"), colors("dark")
        self.tab.call("Emulation.setEmulatedMedia", features=[])
        check(lightness(light[0]) > 0.5 > lightness(light[1]),
              f"in light mode the page is {light[1]} on {light[0]}")
        check(lightness(dark[0]) < 0.5 < lightness(dark[1]),
              f"in dark mode the page is {dark[1]} on {dark[0]}")
        self.say(f"light and dark as the device prefers: {light[1]} on {light[0]}, "
                 f"{dark[1]} on {dark[0]}")

    def no_page_errors(self):
        self.tab.pump()
        problems = []
        for event in self.tab.events:
            if event["method"] == "Runtime.exceptionThrown":
                details = event["params"]["exceptionDetails"]
                problems.append(details.get("exception", {}).get("description") or details["text"])
            elif event["method"] == "Log.entryAdded":
                entry = event["params"]["entry"]
                if entry["source"] == "security" or "Content Security Policy" in entry["text"]:
                    problems.append(entry["text"])
        check(not problems, f"the page reported: {problems}")
        self.say("no script errors and nothing refused by the content security policy")

    def run(self):
        for domain in ("Page", "Network", "Runtime", "Log"):
            self.tab.call(f"{domain}.enable")
        self.tab.viewport(1280, 800, mobile=False)
        self.grid()
        self.search()
        self.sorting()
        self.reload_revalidates()
        self.player()
        self.unplayable()
        self.hostile_title()
        self.phone()
        self.color_schemes()
        self.no_page_errors()


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    base, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    # A test that gives up on us sends SIGTERM: Chromium and its profile still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    browser = Chromium(os.path.join(out, "chromium.log"))
    try:
        PageCheck(Tab(browser.port()), base, out).run()
    except (Failure, OSError, websocket.WebSocketException) as failure:
        print(f"FAIL: {failure}", flush=True)
        return 1
    finally:
        browser.close()
    print("all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
