#!/usr/bin/env python3
"""The real application driven as a user drives it, with its main-loop gap report read back.

    dbus-run-session -- xvfb-run -a -s '-screen 0 1400x900x24' \
        python3 bench/App/drive-app.py pages|storm|deep build/Quiverleaf/quiverleaf [options]

pages  loads saved HTML pages (default: the first 130 under /usr/share/doc) one after another in one window,
       JavaScript on, and prints the largest main-loop step of each load (median, p90, max).
storm  types forty addresses of a large page into the address field as fast as a user can, each load cancelling
       the one before, while asking the application over the session bus every 0.2 s; prints the slowest answer.
deep   loads the deep page and prints the longest main-loop step while it loads.
families
       makes page families (one big table, many small tables, ...) at four sizes growing 4x up to the core's node
       limit, and for each page, in a fresh window with JavaScript on, prints the longest main-loop step of the load
       (both reports), of Website Content brought into view, End, the page loaded again while Website Content shows
       it, Outline, Find typed and closed and Copy Markdown, the peak memory, and the growth exponent between sizes
       (log cost ratio / log size ratio); below each, what the longest step of each action spent on the processor.
       --families and --sizes pick fewer, --units names the sizes; --repeats runs each page in several fresh windows
       and prints the medians.
check-families
       makes every family's page at every size, without the application, and fails when one is past the page
       fetch's byte limit or the parser's node limit: the application would refuse it, and report nothing.

Pages are served from 127.0.0.1 by a server this script starts. Each run uses a fresh home.
"""
import argparse
import functools
import html.parser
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


def window_action(name, timeout=10):
    return subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", f"{APP_PATH}/window/1",
                           "--method", "org.gtk.Actions.Activate", name, "[]", "{}", "--timeout", str(int(timeout))],
                          capture_output=True, text=True, timeout=timeout + 5)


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
        if self.perf:
            # The gap report beside the profile, to find the long steps in it by their times.
            shutil.copy(self.log, self.perf + ".stderr")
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
    with open(os.path.join(folder, "large.html"), "wb") as out:
        if args.storm_table:
            out.write(big_table(args.storm_table).encode())
        else:
            out.write(subprocess.run([args.bench_page, "deep"], capture_output=True).stdout)
    server, base = serve(folder)
    worst_runs = []
    for run in range(args.runs):
        perf = f"{args.perf}.{run}" if args.perf else None
        app = App(args.program, perf=perf, waits=args.waits, perf_options=args.perf_options)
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
            longest = sorted(app.steps(), key=lambda s: -s[1])[:5]
        finally:
            app.close()
        worst = max(a[1] for a in answers)
        worst_runs.append(worst)
        served = sum(1 for p in QuietHandler.served if p.startswith(f"/large.html?{run}-"))
        print(f"run {run + 1}: slowest answer {worst:.2f} s over {len(answers)} questions, {served} pages served"
              f"{'' if alive else ', the application ended'}", flush=True)
        if args.verbose:
            print("  longest steps (ms: on the processor + waiting for one): " +
                  ", ".join(f"{s[1]:.0f} ({s[2]:.0f} + {s[3]:.0f})" for s in longest), flush=True)
    server.shutdown()
    shutil.rmtree(folder, ignore_errors=True)
    print(f"runs answering within 1 s throughout: {sum(1 for w in worst_runs if w <= 1.0)} of {len(worst_runs)}")
    if args.waits:
        print_waits(args.waits, args.program)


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


# --- Page families -----------------------------------------------------------------------------------------------

NODE_LIMIT = 100_000  # the core's parser keeps no more nodes than this
PAGE_LIMIT_BYTES = 2_097_152  # the page fetch refuses a longer body


def page(title, body):
    return f"<!doctype html><html><head><title>{title}</title></head><body><main>{body}</main></body></html>"


def big_table(n):
    rows = "".join(f"<tr><td><a href=/r{i}>Row {i}</a></td><td>Text {i}</td><td>{i * 7}</td></tr>" for i in range(n))
    return page("Table", f"<table>{rows}</table>")


def small_tables(n):
    return page("Tables", "".join(f"<table><tr><th>K{i}</th><td>V{i}</td></tr><tr><td>a</td><td>b</td></tr></table>"
                                  for i in range(n)))


def link_paragraph(n):
    return page("Links", "<p>" + " ".join(f"<a href=/l{i}>link {i}</a>" for i in range(n)) + "</p>")


def long_list(n):
    return page("List", "<ul>" + "".join(f"<li>Item {i}</li>" for i in range(n)) + "</ul>")


def nested_list(n):
    """Items four to a list, each but the last level holding a list of its own, as a site map nests."""
    made = [0]

    def items(depth):
        parts = []
        for _ in range(4):
            if made[0] >= n:
                break
            made[0] += 1
            inner = items(depth + 1) if depth < 8 and made[0] < n else ""
            parts.append(f"<li><a href=/n{made[0]}>Entry {made[0]}</a>{inner}</li>")
        return "<ul>" + "".join(parts) + "</ul>" if parts else ""

    lists = []
    while made[0] < n:
        lists.append(items(0))
    return page("Nested", "".join(lists))


def headings(n):
    return page("Headings", "".join(f"<h2>Heading {i}</h2><p>Text {i}</p>" for i in range(n)))


def images(n):
    # Each image in a paragraph with its caption, as a gallery shows them: an image with its alt alone takes more
    # bytes a node than the page fetch accepts at the node limit.
    return page("Images", "".join(f"<p><img src=/i{i % 50}.png alt='Image {i}'>Image {i}</p>" for i in range(n)))


def definitions(n):
    return page("Definitions", "<dl>" + "".join(f"<dt>Term {i}</dt><dd>Meaning {i}</dd>" for i in range(n)) + "</dl>")


def forms(n):
    return page("Forms", "".join(f"<form action=/f{i}><label>Name {i} <input name=n{i}></label>"
                                 f"<button>Send</button></form>" for i in range(n)))


def link_paragraphs(n):
    return page("Paragraphs", "".join("<p>" + " ".join(f"<a href=/p{i}-{j}>link {j}</a>" for j in range(5)) +
                                      f" in paragraph {i}.</p>" for i in range(n)))


# Name, page maker and the parsed nodes each unit makes (elements, texts and the white space between them).
FAMILIES = [
    ("big-table", big_table, 9),
    ("small-tables", small_tables, 15),
    ("link-paragraph", link_paragraph, 3),
    ("long-list", long_list, 2),
    ("nested-list", nested_list, 4),
    ("headings", headings, 4),
    ("images", images, 3),
    ("definitions", definitions, 4),
    ("forms", forms, 7),
    ("link-paragraphs", link_paragraphs, 17),
]


def family_page(make, per_unit, nodes):
    units = max(1, int(nodes / per_unit))
    return units, make(units)


def family_sizes():
    return [NODE_LIMIT * 0.9 / 4 ** k for k in range(3, -1, -1)]


class NodeCounter(html.parser.HTMLParser):
    """The nodes a page parses into, near enough: elements, and texts with the white space between elements."""

    def __init__(self):
        super().__init__()
        self.nodes = 0

    def handle_starttag(self, tag, attrs):
        self.nodes += 1

    def handle_startendtag(self, tag, attrs):
        self.nodes += 1

    def handle_data(self, data):
        self.nodes += 1


def check_families(args):
    """Every family's page, at every size, is one the application reads whole: within the page fetch's byte limit
    and the parser's node limit. A page past either gets no report, only the refusal, and its figures mean nothing."""
    faults = []
    for name, make, per_unit in FAMILIES:
        for nodes in family_sizes():
            units, html_text = family_page(make, per_unit, nodes)
            size = len(html_text.encode())
            counter = NodeCounter()
            counter.feed(html_text)
            counter.close()
            print(f"{name:<16} {units:>6} units {size:>9} bytes {counter.nodes:>7} nodes")
            if size > PAGE_LIMIT_BYTES:
                faults.append(f"{name} at {int(nodes)} nodes is {size} bytes, past the page fetch's {PAGE_LIMIT_BYTES}")
            if counter.nodes > NODE_LIMIT:
                faults.append(f"{name} at {int(nodes)} nodes parses into {counter.nodes}, past {NODE_LIMIT}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def peak_memory_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def wait_quiet(app, since, quiet=1.5, longest=60.0):
    """Waits until the application answers over the bus at once and has ended no long step for `quiet` seconds: a
    step still running shows in no report, but it keeps the bus from being answered."""
    deadline = since + longest
    while time.monotonic() < deadline:
        time.sleep(0.3)
        if ask(timeout=max(1.0, deadline - time.monotonic())) > 1.0:
            continue
        # On a loaded machine steps of a few tens of milliseconds come and go all the time.
        last = max((s[0] for s in app.steps() if s[0] >= since and s[1] >= 50), default=since)
        if time.monotonic() - last >= quiet:
            return True
    print(f"    (still busy after {longest:.0f} s)", flush=True)
    return False


def measure_page(args, url, perf=None):
    """{action: longest step in ms} and the peak memory of one fresh window over one page."""
    app = App(args.program, perf=perf, perf_options=args.perf_options)
    found = {}
    try:
        time.sleep(args.settle)
        javascript_on()
        # The first load of a process sets its web engine up: a small page takes that, so the figures are the page's.
        app.open_address(url.rsplit("/", 1)[0] + "/warm-up.html")
        wait_quiet(app, time.monotonic(), quiet=1.0, longest=30)
        idle = peak_memory_mib(app.process.pid)
        actions = [
            ("load", lambda: app.open_address(url)),
            ("content", lambda: window_action("pane-content", args.longest)),
            ("end", lambda: app.key("End")),
            # The page loaded again, at another address, while Website Content shows it: both its reports arrive
            # there, the capture's naming every row anew.
            ("again", lambda: app.open_address(url + "?again")),
            ("outline", lambda: window_action("pane-outline", args.longest)),
            ("find", lambda: (app.key("ctrl+f"), app.type("zq", 60), time.sleep(1.0), app.key("Escape"))),
            ("markdown", lambda: window_action("copy-markdown", args.longest)),
        ]
        for name, act in actions:
            began = time.monotonic()
            act()
            settled = wait_quiet(app, began, quiet=args.quiet, longest=args.longest)
            steps = [s for s in app.steps() if s[0] >= began]
            found[name] = max((s[1] for s in steps), default=0.0)
            # What the longest step spent on the processor: on a loaded machine the rest of a step is mostly its
            # wait for a core, which says nothing about the page.
            found[name + " cpu"] = max((s[2] for s in steps), default=0.0)
            if not settled:
                # A step still running shows in no report: it has taken at least this long.
                found[name] = max(found[name], 1000 * (time.monotonic() - began))
        found["peak"] = peak_memory_mib(app.process.pid)
        found["idle"] = idle
        if app.process.poll() is not None:
            print("    (the application ended)", flush=True)
    finally:
        app.close()
    return found


def run_families(args):
    import math
    wanted = set(args.families.split(",")) if args.families else None
    sizes = family_sizes()[args.skip:args.skip + args.sizes]
    folder = tempfile.mkdtemp(prefix="quiverleaf-families-")
    with open(os.path.join(folder, "warm-up.html"), "w") as out:
        out.write(page("Warm-up", "<p>A small page first.</p>"))
    server, base = serve(folder)
    columns = ["load", "content", "end", "again", "outline", "find", "markdown", "peak"]
    processor = [c + " cpu" for c in columns[:-1]]
    print(f"load average at start: {os.getloadavg()[0]:.1f}", flush=True)
    print("family            nodes   KB  " + " ".join(f"{c:>8}" for c in columns) + "   (ms; peak MiB above idle)")
    try:
        for name, make, per_unit in FAMILIES:
            if wanted and name not in wanted:
                continue
            results = []
            for nodes in (sizes if not args.units else [u * per_unit for u in args.units]):
                units, html = family_page(make, per_unit, nodes)
                path = os.path.join(folder, f"{name}-{units}.html")
                with open(path, "w") as out:
                    out.write(html)
                # On a loaded machine one run can catch another program's burst: each figure is the median of the
                # runs, each run in a fresh window.
                runs = []
                for run in range(args.repeats):
                    perf = f"{args.perf}.{name}-{units}.{run}" if args.perf else None
                    runs.append(measure_page(args, f"{base}/{name}-{units}.html", perf))
                    runs[-1]["peak"] = max(0.0, runs[-1]["peak"] - runs[-1]["idle"])
                measured = {c: statistics.median(r[c] for r in runs) for c in columns + processor}
                results.append((units, measured))
                print(f"{name:<16} {int(nodes):>7} {len(html) // 1024:>4}  " +
                      " ".join(f"{measured[c]:>8.0f}" for c in columns) +
                      f"   load avg {os.getloadavg()[0]:.1f}", flush=True)
                print(f"{'  on processor':<30} " + " ".join(f"{measured[c]:>8.0f}" for c in processor), flush=True)
            # The exponent between neighbouring sizes, of costs large enough to tell from the noise.
            for (small_units, small), (large_units, large) in zip(results, results[1:]):
                ratio = math.log(large_units / small_units)
                def exponents(names):
                    shown = []
                    for c in names:
                        floor = 5.0 if c == "peak" else 20.0
                        shown.append(f"{math.log(large[c] / small[c]) / ratio:>8.2f}"
                                     if small[c] >= floor and large[c] >= floor else f"{'-':>8}")
                    return " ".join(shown)
                print(f"{'  exponent':<16} {small_units:>7}->{large_units:<6} " + exponents(columns), flush=True)
                print(f"{'  on processor':<16} {small_units:>7}->{large_units:<6} " + exponents(processor), flush=True)
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["pages", "storm", "deep", "families", "check-families"])
    parser.add_argument("program", nargs="?")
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
    parser.add_argument("--storm-table", type=int, default=0,
                        help="rows of the one big table the storm loads in place of the deep page (storm)")
    parser.add_argument("-v", "--verbose", action="store_true")
    parser.add_argument("--perf", help="profile the application into this file (pages; storm: one file per run; families: one file per page "
                        "and run, named after it)")
    parser.add_argument("--perf-options", default="-F 999 -g",
                        help="what perf records; '-e sched:sched_switch --call-graph dwarf' tells where the main thread "
                        "left the processor in each long step")
    parser.add_argument("--waits", help="trace the application's polls into this file and print the main thread's "
                        "waits inside our own calls (pages, storm; the tracing slows every step, so its figures mean nothing)")
    parser.add_argument("--families", help="families to run, by name, comma-separated (families; default all)")
    parser.add_argument("--sizes", type=int, default=4, choices=[1, 2, 3, 4],
                        help="how many of the sizes to run, smallest first (families)")
    parser.add_argument("--skip", type=int, default=0, choices=[0, 1, 2, 3],
                        help="how many of the smallest sizes to leave out (families)")
    parser.add_argument("--quiet", type=float, default=1.5,
                        help="seconds without a long step that end an action (families)")
    parser.add_argument("--longest", type=float, default=60.0, help="seconds an action is given at most (families)")
    parser.add_argument("--units", type=lambda text: [int(u) for u in text.split(",")],
                        help="the units of each page, comma-separated, in place of the sizes (families: rows of the "
                        "big table)")
    parser.add_argument("--repeats", type=int, default=1,
                        help="fresh windows over each page; each figure is their median (families)")
    args = parser.parse_args()
    if args.mode != "check-families" and not args.program:
        parser.error("the program to drive is needed")
    return {"pages": run_pages, "storm": run_storm, "deep": run_deep, "families": run_families,
            "check-families": check_families}[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
