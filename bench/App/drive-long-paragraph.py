#!/usr/bin/env python3
"""One paragraph of many links in the real window, as a user goes through it: the longest main-loop step of each
thing done, from the application's own gap report.

    dbus-run-session -- xvfb-run -a -s '-screen 0 1400x900x24' \
        python3 bench/App/drive-long-paragraph.py build/Quiverleaf/quiverleaf --links 1000 4000 30000

For each size it loads the page (JavaScript on) and then brings Website Content into view, presses End, brings
the Outline into view, types a find and closes it, each given its time, and prints the longest step of each.
Pages are served from 127.0.0.1.
"""
import argparse
import importlib.util
import os
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
module_found = importlib.util.spec_from_file_location("drive_app", os.path.join(here, "drive-app.py"))
drive = importlib.util.module_from_spec(module_found)
module_found.loader.exec_module(drive)


def paragraph_page(links):
    words = " ".join(f'<a href="/page/{i}">link number {i}</a>' for i in range(links))
    return f"<!doctype html><title>{links} links</title><main><h1>Links</h1><p>{words}</p></main>"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--links", type=int, nargs="+", default=[1000, 2000, 4000])
    parser.add_argument("--settle", type=float, default=8.0)
    parser.add_argument("--wait", type=float, default=6.0, help="seconds each thing done is given")
    parser.add_argument("--perf", help="profile each size's window into this file, named after its size, with the step "
                        "report beside it")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="quiverleaf-paragraph-")
    for links in args.links:
        with open(os.path.join(folder, f"links-{links}.html"), "w") as page:
            page.write(paragraph_page(links))
    server, base = drive.serve(folder)
    for links in args.links:
        app = drive.App(args.program, perf=f"{args.perf}.{links}" if args.perf else None)
        try:
            time.sleep(args.settle)
            drive.javascript_on()
            marks = [("load", app.open_address(f"{base}/links-{links}.html"))]
            # The load, both reports, is given longer: a large page's capture comes late.
            time.sleep(args.wait * 2)
            marks.append(("Website Content", time.monotonic()))
            drive.window_action("pane-content")
            time.sleep(args.wait)
            marks.append(("End", time.monotonic()))
            app.key("End")
            time.sleep(args.wait)
            marks.append(("Outline", time.monotonic()))
            drive.window_action("pane-outline")
            time.sleep(args.wait)
            marks.append(("Find typed", time.monotonic()))
            app.key("ctrl+f")
            app.type("number 3")
            time.sleep(args.wait)
            marks.append(("Find closed", time.monotonic()))
            app.key("Escape")
            time.sleep(args.wait)
            end = time.monotonic()
            steps = app.steps()
        finally:
            app.close()
        bounds = [at for _, at in marks] + [end]
        report = []
        for index, (name, _) in enumerate(marks):
            within = [s for s in steps if bounds[index] <= s[0] < bounds[index + 1]]
            # Beside it, what the step spent on the processor: on a loaded machine the rest is mostly a wait for a core.
            longest = max(within, key=lambda s: s[1], default=(0, 0, 0, 0))
            report.append(f"{name} {longest[1]:.0f} ({longest[2]:.0f})")
        print(f"{links} links: longest step, ms (on the processor): " + ", ".join(report) +
              f"; load {os.getloadavg()[0]:.1f}", flush=True)
    server.shutdown()


if __name__ == "__main__":
    main()
