"""The live preview's speed: a change of mode or opacity on a 1920 x 1080 8-bit pair, from the
change in the page to the new result drawn, in headless Chromium, beside the command line
rendering the same frame; then 20 clients changing settings through a minute of warm-up and
30 s measured after it, every answer checked against the command line's output, the server's
memory watched over the measured window."""

import hashlib
import http.client
import os
import random
import shlex
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import serve_support as support

CHANGES = 60
CLI_RUNS = 5
CLIENTS = 20
LOAD_SECONDS = float(os.environ.get("PELUND_LOAD_SECONDS", "30"))
WARM_UP_SECONDS = float(os.environ.get("PELUND_WARM_UP_SECONDS", "60"))


def row(goal, ours, peer, ratio, target, met):
    # No pairs here: no spread (bench/BenchRows.h holds the format).
    print("ROW\t%s\t%s\t%s\t%.3f\t-\t%s\t%s" % (goal, ours, peer, ratio, target, met), flush=True)


def gradient_pair(folder, width, height, name):
    """Two layers with colour and alpha varying across them, as the samples do at any size."""
    for which, seed in (("input", 1), ("original", 2)):
        rows = []
        for y in range(height):
            line = bytearray(width * 4)
            line[0::4] = bytes((x * 255 // width + seed * 40) & 255 for x in range(width))
            line[1::4] = bytes([(y * 255 // height) & 255]) * width
            line[2::4] = bytes(((x + y) * seed) & 255 for x in range(width))
            line[3::4] = bytes((255 - abs(x - width // 2) * 510 // width) & 255 for x in range(width))
            rows.append(bytes(line))
        support.write_png(os.path.join(folder, "%s-%s.png" % (name, which)), width, height, b"".join(rows))


def command_line_ms(command, runs):
    """The median time of pelund-render running the command the page shows."""
    arguments = [support.RENDER] + shlex.split(command)[1:]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def browser_latency(server, folder):
    from selenium.webdriver.support.ui import Select, WebDriverWait
    browser = support.start_browser()
    try:
        browser.get(server.address)
        wait = WebDriverWait(browser, 60)
        wait.until(lambda b: b.execute_script("return !!(window.pelund && pelund.controls)"))
        Select(browser.find_element("id", "input")).select_by_value("hd-input.png")
        Select(browser.find_element("id", "original")).select_by_value("hd-original.png")
        wait.until(lambda b: b.execute_script("return pelund.idle() && pelund.result && pelund.result.width === 1920"))
        modes = browser.execute_script(
            "return [...document.getElementById('mode').options].filter(o => !o.disabled).map(o => o.value)")
        shown = []
        for change in range(CHANGES):
            before = browser.execute_script("return pelund.shown")
            if change % 2 == 0:
                browser.execute_script("const m = document.getElementById('mode'); m.value = arguments[0];"
                                       "m.dispatchEvent(new Event('change'));", modes[change % len(modes)])
            else:
                browser.execute_script("const s = document.getElementById('opacity'); s.value = arguments[0];"
                                       "s.dispatchEvent(new Event('input'));", str(10 + change))
            wait.until(lambda b: b.execute_script("return pelund.shown > arguments[0] && pelund.idle()", before))
            shown.append(browser.execute_script("return pelund.timings[pelund.timings.length - 1].shownMs"))
        command = browser.execute_script("return pelund.command")
    finally:
        browser.quit()
    cli = command_line_ms(command, CLI_RUNS)
    p50, p95 = statistics.median(shown), percentile(shown, 0.95)
    row("live preview: mode or opacity change, 1920x1080 8-bit, shown in Chromium, p50 (ms)", "%.1f" % p50,
        "%.1f (pelund-render, same frame)" % cli, p50 / cli, "<= 100 ms", "yes" if p50 <= 100 else "no")
    row("live preview: the same, p95 (ms)", "%.1f" % p95, "%.1f (pelund-render, same frame)" % cli, p95 / cli,
        "<= 250 ms", "yes" if p95 <= 250 else "no")


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def load(server, folder):
    """20 clients for WARM_UP_SECONDS and then LOAD_SECONDS measured, each answer's pixels checked
    against the command line's file; errors count over both, speed and memory over the second."""
    settings = [{"mode": str(mode), "opacity": opacity} for mode in (1, 6, 13, 18, 26, 35) for opacity in ("35", "80")]
    layers = {"input": "load-input.png", "original": "load-original.png"}
    expected = {}
    cli_times = []
    for number, fields in enumerate(settings):
        output = os.path.join(folder, "expected-%d.png" % number)
        status, body = server.get("/api/render", output="expected-%d.png" % number, **layers, **fields)
        assert status == 200, body
        header, _ = support.read_bundle(body)
        arguments = [support.RENDER] + shlex.split(header["command"])[1:]
        start = time.perf_counter()
        subprocess.run(arguments, check=True)
        cli_times.append(time.perf_counter() - start)
        with open(output, "rb") as file:
            expected[number] = hashlib.sha256(support.read_png_rgba8_bytes(file.read())[2]).hexdigest()
    answers, measured, errors, wrong = [0], [0], [], [0]
    lock = threading.Lock()
    measure_from = time.time() + WARM_UP_SECONDS
    stop_at = measure_from + LOAD_SECONDS

    def client(index):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        generator = random.Random(index)
        seq = 0
        while time.time() < stop_at:
            number = generator.randrange(len(settings))
            seq += 1
            query = urllib.parse.urlencode({"token": server.token, "client": "load-%d" % index, "seq": seq,
                                            **layers, **settings[number]})
            try:
                connection.request("GET", "/api/render?" + query)
                answer = connection.getresponse()
                body = answer.read()
            except (OSError, http.client.HTTPException) as error:
                with lock:
                    errors.append(repr(error))
                connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
                continue
            with lock:
                if answer.status != 200:
                    errors.append("%d %s" % (answer.status, body[:100]))
                    continue
                answers[0] += 1
                measured[0] += time.time() >= measure_from
                _, pixels = support.read_bundle(body)
                if hashlib.sha256(pixels["result"]).hexdigest() != expected[number]:
                    wrong[0] += 1

    threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
    memory = []
    for thread in threads:
        thread.start()
    while any(thread.is_alive() for thread in threads):
        memory.append((time.time(), resident_kib(server.process.pid)))
        time.sleep(0.5)
    for thread in threads:
        thread.join()
    # From the first sample of the measured window to its highest, so that growth undone by its end still shows.
    window = [kib for at, kib in memory if at >= measure_from]
    growth = (max(window) - window[0]) / window[0] if window else 0.0
    rate = measured[0] / LOAD_SECONDS
    cli_rate = 1 / statistics.median(cli_times)
    row("live preview: %d clients, %.0f s warm-up then %.0f s measured, answers per second (320x240)" %
        (CLIENTS, WARM_UP_SECONDS, LOAD_SECONDS), "%.1f" % rate, "%.1f (pelund-render runs per second)" % cli_rate,
        rate / cli_rate, "reference", "-")
    row("live preview: the same, failed or refused answers, warm-up included", str(len(errors)), "-", 0.0, "0",
        "yes" if not errors else "no")
    row("live preview: the same, answers unlike the command line's file, warm-up included",
        "%d of %d" % (wrong[0], answers[0]), "-",
        0.0, "0", "yes" if wrong[0] == 0 and answers[0] > 0 else "no")
    row("live preview: the same, resident memory growth over the measured %.0f s" % LOAD_SECONDS,
        "%+.1f%% (%d KiB at its start, %d at most)" % (100 * growth, window[0], max(window)) if window else "-", "-",
        growth, "<= 5%", "yes" if window and growth <= 0.05 else "no")
    warm_up = [kib for at, kib in memory if at < measure_from]
    if warm_up:
        row("live preview: the same, resident memory over the %.0f s warm-up" % WARM_UP_SECONDS,
            "%d to %d KiB" % (warm_up[0], warm_up[-1]), "-", (warm_up[-1] - warm_up[0]) / warm_up[0], "reference", "-")
    if errors:
        sys.stderr.write("first errors: %s\n" % errors[:3])


def main():
    folder = tempfile.mkdtemp(prefix="pelund-serve-bench-")
    try:
        gradient_pair(folder, 1920, 1080, "hd")
        gradient_pair(folder, 320, 240, "load")
        server = support.Server(folder)
        try:
            browser_latency(server, folder)
            load(server, folder)
        finally:
            server.stop()
    finally:
        support.remove_folder(folder)


if __name__ == "__main__":
    main()
