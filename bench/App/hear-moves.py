#!/usr/bin/env python3
"""How long a screen reader user waits for speech after a key that moves through the report, in the real window
with the Orca screen reader, and what Orca said.

    python3 bench/App/hear-moves.py build/Quiverleaf/quiverleaf [--presses 30] [--busy 4] [--panes content links images]
                                    [--panes layout]

Starts a session with /work/shared/tools/orca (its own display, accessibility bus and Orca writing its speech to a
log), serves an article, a page of links, a page of images and a news page laid out in a table (read in the Website
Content pane, "layout") from 127.0.0.1, and for each pane loads its page,
brings the pane into view and presses Down (and Shift+Tab back up) one key at a time, each once the speech of the
one before has ended. A press's time runs from just before the key to Orca's first speech after it. Prints the
median and p90 per pane and key, the load, and writes every press's speech to --speech (to compare two builds).
--busy N runs N busy loops beside it; --events counts the accessibility events of a report replaced after a
visited one.
"""
import argparse
import datetime
import functools
import http.server
import os
import random
import re
import statistics
import subprocess
import tempfile
import threading
import time

ORCA = os.environ.get("ORCA_TOOLS", "/work/shared/tools/orca")
SPEECH = re.compile(rb"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'", re.M)


def article_page():
    html = ["<!doctype html><html lang=en><title>River Valley Towns</title><body><header><nav>",
            '<a href="/">Home</a> <a href="/about">About</a> <a href="/news">News</a></nav></header><main>',
            "<h1>The towns of the river valley</h1>"]
    for section in range(6):
        html.append(f"<h2>Chapter {section + 1}: the valley in season {section + 1}</h2>")
        for paragraph in range(5):
            html.append(f"<p>Paragraph {paragraph + 1} of chapter {section + 1}. The river valley has been settled "
                        "since ancient times, and the markets of the larger towns drew merchants from far away. "
                        f'See <a href="/town/{section}-{paragraph}">the town record</a> for its history, and the '
                        "orchards along the banks that turn white with blossom in spring.</p>")
        html.append("<ul>" + "".join(f"<li>Market day {d} of the season</li>" for d in range(4)) + "</ul>")
    html.append("</main><footer><p>Valley Society, 2026</p></footer></body></html>")
    return "".join(html)


def layout_page():
    html = ["<!doctype html><html lang=en><title>Harbour Gazette</title><body><table width=100%>",
            "<tr><td colspan=3><h1>The Harbour Gazette</h1><p>Saturday edition.</p></td></tr><tr><td><ul>",
            "".join(f'<li><a href="/section/{s}">Section {s}</a></li>' for s in range(6)), "</ul></td><td>",
            "<h2>Ferry returns to the north quay</h2>"]
    for paragraph in range(16):
        html.append(f"<p>Paragraph {paragraph + 1} of the story. The old chain ferry came back to the north quay "
                    "on Thursday morning, three months after a storm tore its landing ramp from the hinges. "
                    f'Passes are sold at the <a href="/tickets/{paragraph}">ticket office</a> by the slipway.</p>')
    html.append("</td><td><h3>Notices</h3><p>The library closes early on Monday.</p></td></tr>")
    html.append('<tr><td colspan=3><p>Printed by the Harbour Press. <a href="/contact">Contact</a></p></td></tr>')
    html.append("</table></body></html>")
    return "".join(html)


def links_page():
    html = ["<!doctype html><html lang=en><title>Partner Directory</title><body><main><h1>Partners</h1><ul>"]
    for index in range(60):
        if index % 3 == 0:
            html.append(f'<li><a href="https://partner{index}.example.org/" rel="nofollow">Partner site {index}</a></li>')
        else:
            html.append(f'<li><a href="/members/{index}">Member page {index}</a></li>')
        if index % 10 == 0:
            html.append(f'<li><a href="/members/{index}">Again member {index}</a></li>')
    html.append("</ul></main></body></html>")
    return "".join(html)


def images_page():
    html = ["<!doctype html><html lang=en><title>Harbour Gallery</title><body><main><h1>Gallery</h1>"]
    for index in range(40):
        alt = f' alt="Boats in the harbour at dawn, picture {index}"' if index % 4 else ""
        html.append(f'<figure><img src="/img/{index}.svg" width="320" height="200"{alt}>'
                    f"<figcaption>Picture {index}</figcaption></figure>")
    html.append("</main></body></html>")
    return "".join(html)


def svg(index):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200"><rect width="320" height="200" '
            f'fill="#{(index * 2654435761) % 0xffffff:06x}"/><text x="20" y="100">{index}</text></svg>')


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    for _ in range(20):
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", random.randint(8100, 8999)), handler)
            break
        except OSError:
            continue
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def spoken(said):
    """What Orca said, without its echo of the keys pressed ("left shift ", "tab ")."""
    return [(at, text) for at, text in said if not (text.endswith(" ") and len(text.split()) <= 2)]


class Session:
    def __init__(self, program):
        # `session` names itself the last one started, which tools run without ORCA_SESSION act on: that name goes
        # back to the session it named before, so no one else's `stop` ends this one.
        try:
            with open("/tmp/orca-session") as last:
                before = last.read()
        except OSError:
            before = None
        out = subprocess.run([f"{ORCA}/session", program], capture_output=True, text=True, check=True)
        if before is not None:
            with open("/tmp/orca-session", "w") as last:
                last.write(before)
        self.folder = out.stdout.strip().splitlines()[-1]
        self.env = dict(os.environ, ORCA_SESSION=self.folder)
        with open(f"{self.folder}/env") as env:
            for name, value in re.findall(r"(\w+)='?([^' ]*)'?", env.read().replace("export ", "")):
                self.env[name] = value.strip()
        self.log = f"{self.folder}/orca.log"

    def speech_since(self, offset):
        with open(self.log, "rb") as log:
            log.seek(offset)
            return [(m.group(1).decode(), m.group(2).decode("utf-8", "replace")) for m in SPEECH.finditer(log.read())]

    def log_size(self):
        return os.path.getsize(self.log)

    def key(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True)

    def window_action(self, name):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.quiverleaf.Quiverleaf", "--object-path",
                        "/org/quiverleaf/Quiverleaf/window/1", "--method", "org.gtk.Actions.Activate", name, "[]",
                        "{}"], env=self.env, capture_output=True, timeout=15)

    def quiet(self, within=0.6, longest=10.0):
        """Waits until Orca has said nothing for `within` seconds."""
        end = time.monotonic() + longest
        size = self.log_size()
        still = time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = self.log_size()
            if now != size:
                size, still = now, time.monotonic()
            elif time.monotonic() - still >= within:
                return

    def press(self, key, longest=5.0):
        """Seconds from just before the key to the first speech after it, and all said until quiet."""
        offset = self.log_size()
        start = datetime.datetime.now()
        self.key(key)
        deadline = time.monotonic() + longest
        while time.monotonic() < deadline and not spoken(self.speech_since(offset)):
            time.sleep(0.01)
        self.quiet()
        said = spoken(self.speech_since(offset))
        if not said:
            return None, []
        first = datetime.datetime.combine(start.date(), datetime.time.fromisoformat(said[0][0][:12]))
        return (first - start).total_seconds(), [text for _, text in said]

    def events(self, seconds, action):
        counter = subprocess.Popen([f"{ORCA}/events", str(seconds)], env=self.env, stdout=subprocess.PIPE, text=True)
        time.sleep(1)
        action()
        out, _ = counter.communicate()
        total = re.search(r"total (\d+)", out)
        return int(total.group(1)) if total else -1, out

    def stop(self):
        subprocess.run([f"{ORCA}/stop"], env=self.env)


def spread(times):
    times = sorted(t for t in times if t is not None)
    if not times:
        return "no speech"
    p90 = times[min(len(times) - 1, int(round(0.9 * (len(times) - 1))))]
    return f"median {statistics.median(times):.3f} s, p90 {p90:.3f} s, n {len(times)}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--presses", type=int, default=30)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--panes", nargs="+", default=["content", "links", "images"],
                        help="content, links, images, layout (the Website Content pane of a layout table's page)")
    parser.add_argument("--shift-tab", action="store_true", help="also Shift+Tab back up the rows")
    parser.add_argument("--events", action="store_true", help="count the events of a report replaced")
    parser.add_argument("--speech", default="/tmp/hear-moves-speech.txt")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="quiverleaf-hear-")
    pages = {"content": ("article.html", article_page()), "links": ("links.html", links_page()),
             "images": ("images.html", images_page()), "layout": ("layout.html", layout_page())}
    # The pane each page is read in.
    panes = {"content": "content", "links": "links", "images": "images", "layout": "content"}
    for name, text in pages.values():
        with open(os.path.join(folder, name), "w") as page:
            page.write(text)
    os.makedirs(os.path.join(folder, "img"))
    for index in range(40):
        with open(os.path.join(folder, "img", f"{index}.svg"), "w") as image:
            image.write(svg(index))
    server, base = serve(folder)
    session = Session(args.program)
    busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(args.busy)]
    transcript = []
    try:
        time.sleep(3)
        for pane in args.panes:
            session.key("ctrl+l")
            time.sleep(0.5)
            session.type(f"{base}/{pages[pane][0]}")
            session.key("Return")
            time.sleep(8)
            session.quiet(1.0)
            session.window_action(f"pane-{panes[pane]}")
            time.sleep(2)
            session.quiet(1.0)
            # Tab from the address field into the report's rows, then a few rows down.
            for _ in range(20):
                _, said = session.press("Tab")
                if any("Row " in text for text in said):
                    break
            for _ in range(3):
                session.press("Down")
            for key in ["Down"] + (["shift+Tab"] if args.shift_tab else []):
                times = []
                for _ in range(args.presses):
                    took, said = session.press(key)
                    times.append(took)
                    transcript.append(f"{pane} {key}: " + " | ".join(said))
                print(f"{pane} {key}: {spread(times)}; load {os.getloadavg()[0]:.1f}, busy loops {args.busy}",
                      flush=True)
        if args.events:
            # A visited report, then another page: what the replaced report sends.
            # The address typed first, so the count holds the load alone.
            session.key("ctrl+l")
            time.sleep(0.5)
            session.type(f"{base}/article.html?again")
            session.quiet(1.0)
            count, detail = session.events(15, lambda: session.key("Return"))
            print(f"events of a report replaced after a visited one: {count}", flush=True)
            transcript.append(detail)
    finally:
        for loop in busy:
            loop.kill()
        session.stop()
        server.shutdown()
    with open(args.speech, "w") as out:
        out.write("\n".join(transcript) + "\n")


if __name__ == "__main__":
    main()
