#!/usr/bin/env python3
"""The real application driven as a user drives it, with its main-loop gap report read back.

    dbus-run-session -- xvfb-run -a -s '-screen 0 1400x900x24' \
        python3 bench/App/drive-app.py pages|storm|deep build/Quiverleaf/quiverleaf [options]

pages  loads saved HTML pages (default: the first 130 under /usr/share/doc) one after another in one window,
       JavaScript on, and prints the largest main-loop step of each load (median, p90, max).
storm  types forty addresses of a large page into the address field as fast as a user can, each load cancelling
       the one before, while asking the application over the session bus every 0.2 s; prints the slowest answer.
deep   loads the deep page and prints the longest main-loop step while it loads.

Pages are served from 127.0.0.1 by a server this script starts. Each run uses a fresh home.
"""
import argparse
import functools
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

APP_ID = "org.quiverleaf.Quiverleaf"
APP_PATH = "/org/quiverleaf/Quiverleaf"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    served = []  # the paths asked for, to tell that the loads happened

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.served.append(self.path)
        try:
            super().do_GET()
        except (BrokenPipeError, ConnectionResetError):
            pass  # a load cancelled by the next one


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def ask(timeout=10.0):
    """Seconds the application takes to describe its actions over the session bus."""
    began = time.monotonic()
    subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", APP_PATH,
                    "--method", "org.gtk.Actions.DescribeAll", "--timeout", str(int(timeout))],
                   capture_output=True)
    return time.monotonic() - began


def javascript_on():
    """Switches the first window's JavaScript on unless it is."""
    state = subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", f"{APP_PATH}/window/1",
                            "--method", "org.gtk.Actions.Describe", "javascript"], capture_output=True, text=True)
    if "<true>" in state.stdout:
        return
    switched = window_action("javascript")
    if switched.returncode != 0:
        sys.exit(f"JavaScript not switched on: {state.stderr} {switched.stderr}")


def window_action(name):
    return subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", f"{APP_PATH}/window/1",
                    "--method", "org.gtk.Actions.Activate", name, "[]", "{}"], capture_output=True, text=True, timeout=10)


class App:
    def __init__(self, program, extra_env=None, perf=None, waits=None, perf_options="-F 999 -g"):
        self.home = tempfile.mkdtemp(prefix="quiverleaf-drive-")
        env = dict(os.environ, HOME=self.home, QUIVERLEAF_MAIN_LOOP_GAPS="10", GDK_BACKEND="x11")
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        env.update(extra_env or {})
        self.log = os.path.join(self.home, "stderr")
        self.perf = perf
        self.waits = waits
        self.wm = subprocess.Popen(["metacity", "--replace"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        self.launched = time.monotonic()
        # With perf, a profile whose times are the gap report's clock, to look into the long steps.
        command = ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", *perf_options.split(), "-o", perf, "--"] if perf else []
        # With waits, every poll of every thread with its stack, to tell which call holds the main thread waiting.
        if waits:
            command = ["strace", "-f", "-ttt", "-T", "-k", "-e", "trace=poll,ppoll", "-o", waits, "--"]
        self.process = subprocess.Popen(command + [program], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.log, "w"))
        self.window = xdotool("search", "--sync", "--onlyvisible", "--class", "quiverleaf").split("\n")[-1]
        xdotool("windowactivate", "--sync", self.window)

    def key(self, *keys):
        xdotool("key", "--clearmodifiers", *keys)

    def type(self, text, delay_ms=12):
        xdotool("type", "--delay", str(delay_ms), text)

    def open_address(self, url, delay_ms=12):
        """The time the address is entered."""
        self.key("ctrl+l")
        self.type(url, delay_ms)
        entered = time.monotonic()
        self.key("Return")
        return entered

    def steps(self):
        """(ending time, milliseconds, processor milliseconds, milliseconds waiting for a processor) of every
        main-loop step the report names."""
        found = []
        with open(self.log, errors="replace") as lines:
            for line in lines:
                if line.startswith("main-loop-gap "):
                    words = line.split()
                    queued = float(words[12]) if len(words) > 12 else 0.0
                    found.append((float(words[5]), float(words[1]), float(words[7]), queued))
        return found

    def close(self):
        # Under perf or strace the application is their child: it ends first, and they write what they found.
        children = subprocess.run(["pgrep", "-P", str(self.process.pid)], capture_output=True,
                                  text=True).stdout.split() if self.perf or self.waits else []
        for child in children:
            subprocess.run(["kill", child])
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.wm.terminate()
        self.wm.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def steps_by_load(steps, starts, end):
    """The steps of each load: those ending from its Enter to the next load's."""
    bounds = list(starts) + [end]
    return [[s for s in steps if bounds[i] <= s[0] < bounds[i + 1]] for i in range(len(starts))]


def main_thread_waits(trace, program, threshold_ms=5.0):
    """(milliseconds, stack) of each poll over the threshold the main thread made inside one of our own calls,
    from an strace -f -k log: the main loop's own wait, called from main, is left out."""
    waits, started, current, main = [], {}, None, None
    for line in open(trace, errors="replace"):
        if line.startswith(" > "):
            if current is not None:
                current[1].append(re.sub(r" \[0x[0-9a-f]+\]$", "", line[3:].strip()).rsplit("/", 1)[-1])
            continue
        current = None
        words = line.split(" ", 2)
        if len(words) < 3 or not words[0].isdigit():
            continue
        thread = words[0]
        main = main or thread
        if thread != main:
            continue
        took = re.search(r"<([0-9.]+)>$", line.strip())
        if took and float(took.group(1)) * 1000 >= threshold_ms:
            current = (float(took.group(1)) * 1000, [])
            waits.append(current)
    own = []
    for milliseconds, stack in waits:
        ours = [frame for frame in stack if frame.startswith(program + "(")]
        if ours and not ours[0].startswith(program + "(main+"):
            own.append((milliseconds, stack))
    return own


def print_waits(trace, program):
    """The main thread's waits inside our own calls, by caller; frames are named after the program's file."""
    program = os.path.basename(program)
    by_caller = {}
    for milliseconds, stack in main_thread_waits(trace, program):
        first_own = next(i for i, frame in enumerate(stack) if frame.startswith(program + "("))
        caller = " <- ".join(frame[:100] for frame in stack[max(0, first_own - 1):first_own + 3])
        by_caller.setdefault(caller, []).append(milliseconds)
    for caller, times in sorted(by_caller.items(), key=lambda item: -sum(item[1])):
        print(f"{len(times)} waits, {sum(times):.0f} ms in all, up to {max(times):.0f} ms: {caller}")


def run_pages(args):
    files = args.files or sorted(subprocess.run(["find", "/usr/share/doc", "-name", "*.html"], capture_output=True,
                                                text=True).stdout.split())[:args.count]
    server, base = serve("/")
    app = App(args.program, perf=args.perf, waits=args.waits, perf_options=args.perf_options)
    try:
        time.sleep(args.settle)
        javascript_on()
        starts = []
        for path in files:
            starts.append(app.open_address(base + path))
            time.sleep(args.per_page)
        end = time.monotonic()
        per_load = steps_by_load(app.steps(), starts, end)
    finally:
        app.close()
        server.shutdown()
    largest = [max((s[1] for s in steps), default=0.0) for steps in per_load]
    print(f"loads {len(largest)}: largest step per load median {statistics.median(largest):.0f} ms, "
          f"p90 {percentile(largest, 0.9):.0f}, max {max(largest):.0f}; "
          f"loads with a step over 50 ms: {sum(1 for v in largest if v > 50)}, over 100 ms: "
          f"{sum(1 for v in largest if v > 100)}")
    # The process's first load sets WebKit up for the process; the others are what every load costs.
    later = largest[1:]
    if later:
        print(f"first load's largest step {largest[0]:.0f} ms; the {len(later)} loads after it: median "
              f"{statistics.median(later):.0f} ms, p90 {percentile(later, 0.9):.0f}, max {max(later):.0f}")
    # The user waits for the report in the first second after the Enter; later steps fall while the report is read.
    waited = [max((s[1] for s in steps if s[0] - start < args.waited), default=0.0)
              for start, steps in zip(starts, per_load)]
    read = [max((s[1] for s in steps if s[0] - start >= args.waited), default=0.0)
            for start, steps in zip(starts, per_load)]
    for name, values in ((f"in the first {args.waited:g} s after the Enter", waited), ("after it", read)):
        print(f"largest step per load {name}: median {statistics.median(values):.0f} ms, "
              f"p90 {percentile(values, 0.9):.0f}, max {max(values):.0f}; over 50 ms: "
              f"{sum(1 for v in values if v > 50)}, over 100 ms: {sum(1 for v in values if v > 100)}")
    # What held each long step: our work on the processor, a core the thread waited for, or the rest (a wait on
    # another process or thread).
    over = sorted((s for steps in per_load for s in steps if s[1] > 100), key=lambda s: -s[1])
    if over:
        print(f"steps over 100 ms: {len(over)} (ms: on the processor + waiting for one + waiting on something): " +
              ", ".join(f"{s[1]:.0f} ({s[2]:.0f} + {s[3]:.0f} + {max(0.0, s[1] - s[2] - s[3]):.0f})" for s in over))
    if args.verbose:
        for path, start, steps in zip(files, starts, per_load):
            # Each step: its length, on the processor, waiting for one; when it began after the Enter; its end.
            described = ", ".join(f"{s[1]:.0f}({s[2]:.0f}+{s[3]:.0f})@{s[0] - start:.2f}s (ends {s[0]:.3f})"
                                  for s in steps if s[1] > 30)
            print(f"  {path}: {described}")
    if args.waits:
        print_waits(args.waits, args.program)


def run_storm(args):
    folder = tempfile.mkdtemp(prefix="quiverleaf-storm-")
    with open(os.path.join(folder, "large.html"), "wb") as page:
        page.write(subprocess.run([args.bench_page, "deep"], capture_output=True).stdout)
    server, base = serve(folder)
    worst_runs = []
    for run in range(args.runs):
        app = App(args.program)
        answers = []
        done = threading.Event()

        def poll():
            while not done.is_set():
                answers.append((time.monotonic(), ask(timeout=10)))
                time.sleep(0.2)

        try:
            time.sleep(args.settle)
            javascript_on()
            poller = threading.Thread(target=poll)
            poller.start()
            for i in range(40):
                app.open_address(f"{base}/large.html?{run}-{i}", delay_ms=args.delay)
            time.sleep(args.after)
            done.set()
            poller.join()
            alive = app.process.poll() is None
        finally:
            app.close()
        worst = max(a[1] for a in answers)
        worst_runs.append(worst)
        served = sum(1 for p in QuietHandler.served if p.startswith(f"/large.html?{run}-"))
        print(f"run {run + 1}: slowest answer {worst:.2f} s over {len(answers)} questions, {served} pages served"
              f"{'' if alive else ', the application ended'}", flush=True)
    server.shutdown()
    shutil.rmtree(folder, ignore_errors=True)
    print(f"runs answering within 1 s throughout: {sum(1 for w in worst_runs if w <= 1.0)} of {len(worst_runs)}")


def run_deep(args):
    folder = tempfile.mkdtemp(prefix="quiverleaf-deep-")
    with open(os.path.join(folder, "deep.html"), "wb") as page:
        page.write(subprocess.run([args.bench_page, "deep"], capture_output=True).stdout)
    server, base = serve(folder)
    for run in range(args.runs):
        app = App(args.program)
        try:
            time.sleep(args.settle)
            javascript_on()
            start = app.open_address(f"{base}/deep.html")
            time.sleep(args.per_page)
            steps = [s for s in app.steps() if s[0] >= start]
        finally:
            app.close()
        longest = max(steps, key=lambda s: s[1], default=(0, 0, 0))
        print(f"run {run + 1}: longest step while loading {longest[1]:.0f} ms ({longest[2]:.0f} ms on the processor)"
              f" at {longest[0] - start:.2f} s", flush=True)
    server.shutdown()
    shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["pages", "storm", "deep"])
    parser.add_argument("program")
    parser.add_argument("--bench-page", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                            "build", "bench", "quiverleaf-bench-page"))
    parser.add_argument("--count", type=int, default=130)
    parser.add_argument("--files", nargs="*")
    parser.add_argument("--per-page", type=float, default=4.0, help="seconds each page is given")
    parser.add_argument("--waited", type=float, default=1.0,
                        help="seconds after the Enter counted as the user waiting for the report (pages)")
    parser.add_argument("--settle", type=float, default=8.0, help="seconds after launch before the first load")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--delay", type=int, default=12, help="milliseconds between typed keys")
    parser.add_argument("--after", type=float, default=6.0, help="seconds watched after the storm")
    parser.add_argument("-v", "--verbose", action="store_true")
    parser.add_argument("--perf", help="profile the application into this file (pages)")
    parser.add_argument("--perf-options", default="-F 999 -g",
                        help="what perf records; '-e sched:sched_switch --call-graph dwarf' tells where the main thread "
                        "left the processor in each long step")
    parser.add_argument("--waits", help="trace the application's polls into this file and print the main thread's "
                        "waits inside our own calls (pages; the tracing slows every step, so its figures mean nothing)")
    args = parser.parse_args()
    {"pages": run_pages, "storm": run_storm, "deep": run_deep}[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
