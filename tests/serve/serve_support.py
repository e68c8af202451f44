"""What the live preview's tests share: a served folder of real images written by the tool
itself, the server started on a free loopback port and stopped, and PNG files read and made."""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request
import zlib

RENDER = os.environ["PELUND_RENDER"]


def sample_folder():
    """A temporary folder holding the tool's sample layers, as the server's DIR."""
    folder = tempfile.mkdtemp(prefix="pelund-serve-")
    subprocess.run([RENDER, "--samples", "--out-dir", folder], check=True, stdout=subprocess.DEVNULL)
    for sheet in os.listdir(folder):
        if sheet.startswith("contact-sheet"):
            os.remove(os.path.join(folder, sheet))
    return folder


class Server:
    """pelund-render --serve DIR on port 0, read from its one line; stopped by SIGTERM."""

    def __init__(self, folder, *extra):
        # A file, not a pipe: a pipe nobody reads would stall the server once full.
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([RENDER, "--serve", folder, "--port", "0", *extra],
                                        stdout=subprocess.PIPE, stderr=self.errors, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))", line)
        if not found:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the server printed no address: %r %s" % (line, self.error_text()))
        self.address, self.port, self.token = found.group(1), int(found.group(2)), found.group(3)

    def url(self, path, **fields):
        return "http://127.0.0.1:%d%s?%s" % (self.port, path, urllib.parse.urlencode({"token": self.token, **fields}))

    def get(self, path, method="GET", headers=None, **fields):
        """(status, body bytes) of a request made as the page makes it."""
        request = urllib.request.Request(self.url(path, **fields), method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def error_text(self):
        self.errors.seek(0)
        return self.errors.read()

    def stop(self, stopping=signal.SIGTERM):
        """SIGTERM, SIGINT (Ctrl-C) or SIGHUP, as a user stops it; returns the exit status, having
        printed what the server wrote on standard error when it is not 0."""
        if self.process.poll() is None:
            self.process.send_signal(stopping)
        try:
            status = self.process.wait(timeout=20)
        finally:
            self.process.stdout.close()
        if status != 0:
            sys.stderr.write(self.error_text())
        self.errors.close()
        return status


def read_bundle(data):
    """The JSON header and the images of a pixel bundle, as (header, {name: bytes})."""
    import json
    length = struct.unpack_from("<I", data, 0)[0]
    header = json.loads(data[4:4 + length])
    start = 4 + length
    pixels = {image["name"]: data[start + image["offset"]:start + image["offset"] + image["bytes"]]
              for image in header["images"]}
    return header, pixels


def read_png_rgba8_bytes(data):
    """(width, height, RGBA bytes) of an 8-bit RGBA, non-interlaced PNG file's bytes."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, bits, colour, _, _, interlace = header
    assert (bits, colour, interlace) == (8, 6, 0), "not 8-bit RGBA without interlace: %r" % (header,)
    raw = zlib.decompress(idat)
    stride = width * 4
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        out += line
        previous = line
    return width, height, bytes(out)


def write_png(path, width, height, rgba=None):
    """An 8-bit RGBA PNG; transparent black unless pixels are given."""
    rgba = rgba if rgba is not None else bytes(width * height * 4)
    rows = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)


def start_browser():
    """Debian's Chromium, headless, through Debian's chromedriver; a failure to start is raised."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("PELUND_CHROMIUM", "/usr/bin/chromium")
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900"]:
        options.add_argument(argument)
    service = Service(os.environ.get("PELUND_CHROMEDRIVER", "/usr/bin/chromedriver"))
    return webdriver.Chrome(service=service, options=options)
