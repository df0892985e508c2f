#!/usr/bin/env python3
"""The reading place across the rendered capture, and a long address typed, in the real window.

    dbus-run-session -- xvfb-run -a -s '-screen 0 1400x900x24' \
        python3 bench/App/drive-capture-place.py build/Quiverleaf/quiverleaf place --pane pane-images --clicks 20
    dbus-run-session -- xvfb-run -a -s '-screen 0 1400x900x24' \
        python3 bench/App/drive-capture-place.py build/Quiverleaf/quiverleaf address --length 10000

place    loads a page of 200 icons (or, with --page article, a long article) with JavaScript on, whose last image the server holds back, so that the report
         of the HTML comes first and the capture some seconds later; brings a pane into view, turns the wheel, then
         screenshots the window every half second. It prints, for each screenshot, a digest of the report area and
         the status line, and whether GTK drew a widget it had not laid out. The screenshots before and after the
         status line changes are the ones to compare (kept in the folder printed).
address  types an address of the given length into the address field as fast as xdotool can, presses Return, and
         prints how long after the Return the page is asked for; pasting it is timed the same way.

Pages are served from 127.0.0.1 by a server this script starts.
"""
import argparse
import functools
import http.server
import importlib.util
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

here = os.path.dirname(os.path.abspath(__file__))
module_found = importlib.util.spec_from_file_location("drive_app", os.path.join(here, "drive-app.py"))
drive = importlib.util.module_from_spec(module_found)
module_found.loader.exec_module(drive)

REPORT_AREA = "1000x600+300+170"  # below the toolbar, right of the sidebar, in a 1400 x 900 screen
STATUS_LINE = "400x24+300+795"


def png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def icons_page(folder, count):
    os.makedirs(os.path.join(folder, "icons"), exist_ok=True)
    items = []
    for i in range(count):
        with open(os.path.join(folder, "icons", f"icon{i:03d}.png"), "wb") as icon:
            icon.write(png(32, 32, ((i * 53) % 256, (i * 97) % 256, (i * 151) % 256)))
        items.append(f'<li><img src="icons/icon{i:03d}.png" alt="Icon number {i}" width="32" height="32"> Icon {i}</li>')
    with open(os.path.join(folder, "icons.html"), "w") as page:
        page.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Icons</title></head><body><h1>Icons</h1>'
                   f'<ul>{"".join(items)}</ul><img src="held-back.png" alt="Held back">'
                   '<script>document.body.dataset.ran = "yes";</script></body></html>')


def article_page(folder, sections):
    """A long article: an infobox table, a table of contents, then sections of headings, paragraphs and lists, its
    last image held back like the icons page's."""
    os.makedirs(os.path.join(folder, "icons"), exist_ok=True)
    with open(os.path.join(folder, "icons", "icon000.png"), "wb") as icon:
        icon.write(png(32, 32, (40, 90, 160)))
    sentence = "The harbour council agreed on Tuesday that mooring fees would rise slowly over three years. "
    parts = ['<table class=infobox><tr><th colspan=2>Harbour</th></tr>']
    parts += [f"<tr><td>Fact {i}</td><td>{sentence[:40]}</td></tr>" for i in range(12)]
    parts.append("</table><ol>" + "".join(f'<li><a href="#s{i}">Section {i}</a></li>' for i in range(sections)) + "</ol>")
    for i in range(sections):
        parts.append(f'<h2 id="s{i}">Section {i}</h2><p>{sentence * 6}</p><ul><li>{sentence}</li><li>{sentence}</li></ul>'
                     f"<p>{sentence * 4}</p>")
    with open(os.path.join(folder, "article.html"), "w") as page:
        page.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Article</title></head><body><main>'
                   f'<h1>Harbour</h1>{"".join(parts)}<img src="held-back.png" alt="Held back"></main>'
                   '<script>document.body.dataset.ran = "yes";</script></body></html>')


class Handler(http.server.SimpleHTTPRequestHandler):
    held_back = 6.0
    asked = []  # (time, length of the path)

    def log_message(self, *args):
        pass

    def do_GET(self):
        Handler.asked.append((time.monotonic(), len(self.path)))
        if self.path.startswith("/held-back.png"):
            time.sleep(Handler.held_back)
            self.path = "/icons/icon000.png"
        elif self.path.startswith("/typed"):
            self.path = "/icons.html"
        try:
            super().do_GET()
        except (BrokenPipeError, ConnectionResetError):
            pass


def digest(shot, area):
    return subprocess.run(["convert", shot, "-crop", area, "+repage", "-format", "%#", "info:"],
                          capture_output=True, text=True).stdout[:10]


def run_place(args, folder, base):
    if args.page == "article":
        article_page(folder, 120)
    else:
        icons_page(folder, 200)
    shots = tempfile.mkdtemp(prefix="quiverleaf-capture-place-")
    app = drive.App(args.program)
    try:
        time.sleep(args.settle)
        drive.javascript_on()
        app.open_address(base + f"/{args.page}.html", 2)
        time.sleep(args.report)
        drive.window_action(args.pane)
        time.sleep(1.0)
        drive.xdotool("mousemove", "700", "600")
        drive.xdotool("click", "--repeat", str(args.clicks), "--delay", "8", "5")
        time.sleep(1.0)
        for index in range(args.shots):
            shot = os.path.join(shots, f"{index:02d}.png")
            subprocess.run(["import", "-window", "root", shot])
            print(f"{shot}: report {digest(shot, REPORT_AREA)} status {digest(shot, STATUS_LINE)}")
            time.sleep(0.5)
        with open(app.log, errors="replace") as log:
            unallocated = [line.strip() for line in log if "without a current allocation" in line]
    finally:
        app.close()
    print("drawn without a layout:", unallocated or "never")


def run_address(args, base):
    url = base + "/typed?q="
    url += "x" * max(0, args.length - len(url))
    for way in ("typed", "pasted"):
        app = drive.App(args.program)
        try:
            time.sleep(args.settle)
            app.key("ctrl+l")
            began = time.monotonic()
            if way == "typed":
                drive.xdotool("type", "--delay", "0", url)
            else:
                subprocess.run(["xclip", "-selection", "clipboard"], input=url.encode())
                app.key("ctrl+v")
            entered = time.monotonic()
            app.key("Return")
            returned = time.monotonic()
            deadline = returned + args.patience
            while time.monotonic() < deadline and not any(t > returned and n > 1000 for t, n in Handler.asked):
                time.sleep(0.2)
            asked = [t - returned for t, n in Handler.asked if t > returned and n > 1000]
            print(f"{way}: {len(url)} characters sent in {entered - began:.1f} s; the page asked for "
                  + (f"{asked[0]:.1f} s after the Return" if asked else f"not within {args.patience:.0f} s"))
        finally:
            app.close()
            Handler.asked.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("what", choices=["place", "address"])
    parser.add_argument("--pane", default="pane-images")
    parser.add_argument("--page", choices=["icons", "article"], default="icons")
    parser.add_argument("--clicks", type=int, default=20, help="wheel clicks before the capture")
    parser.add_argument("--held-back", type=float, default=6.0, help="seconds the last image is held back")
    parser.add_argument("--report", type=float, default=2.5, help="seconds given to the report of the HTML")
    parser.add_argument("--shots", type=int, default=16)
    parser.add_argument("--length", type=int, default=10000)
    parser.add_argument("--patience", type=float, default=90.0)
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()
    Handler.held_back = args.held_back
    folder = tempfile.mkdtemp(prefix="quiverleaf-capture-pages-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    try:
        if args.what == "place":
            run_place(args, folder, base)
        else:
            run_address(args, base)
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
