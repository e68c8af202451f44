"""Every request as a stranger might send it: each refused with its status and a one-line
reason, nothing written where it must not be, and the server still serving after all of them."""

import os
import signal
import socket
import tempfile
import time
import unittest
import urllib.parse

import serve_support as support

LAYERS = {"input": "sample-input.png", "original": "sample-original.png"}
PNG = b""  # a small image file's bytes, made at set-up


def raw(port, data, timeout=10):
    """Sends bytes as they are; (status, first line of the body) of the answer, or (None, '') when closed."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(data)
        return read_answer(connection)


def read_answer(connection):
    """(status, body) of the answer read from an open connection, or (None, '') when closed."""
    answer = b""
    try:
        while b"\r\n\r\n" not in answer or len(answer) < answer.index(b"\r\n\r\n") + 4 + content_length(answer):
            chunk = connection.recv(65536)
            if not chunk:
                break
            answer += chunk
    except socket.timeout:
        pass
    if not answer.startswith(b"HTTP/1.1 "):
        return None, ""
    head, _, body = answer.partition(b"\r\n\r\n")
    return int(head[9:12]), body.decode("utf-8", "replace")


def content_length(answer):
    for line in answer.split(b"\r\n\r\n")[0].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return int(value)
    return 0


def request(server, target, method="GET", host=None, headers=(), body=b""):
    host = host if host is not None else "127.0.0.1:%d" % server.port
    lines = ["%s %s HTTP/1.1" % (method, target)] + (["Host: " + host] if host else []) + list(headers)
    lines += ["Connection: close"]
    if body or method == "POST":
        lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def target(server, path, **fields):
    return "%s?%s" % (path, urllib.parse.urlencode({"token": server.token, **fields}))


def render(server, **fields):
    return target(server, "/api/render", **{**LAYERS, **fields})


def save(server, **fields):
    return target(server, "/api/save", **{**LAYERS, **fields})


# name, request made of (server) -> bytes, status wanted, words the reason must hold
CASES = [
    ("no_token", lambda s: request(s, "/api/controls"), 403, "no token"),
    ("wrong_token", lambda s: request(s, "/api/controls?token=" + "0" * 32), 403, "wrong token"),
    ("token_of_other_length", lambda s: request(s, "/api/controls?token=" + s.token[:-1]), 403, "wrong token"),
    ("token_twice", lambda s: request(s, target(s, "/api/controls") + "&token=x"), 400, "more than one token"),
    ("page_without_token", lambda s: request(s, "/"), 403, "no token"),
    ("foreign_host", lambda s: request(s, target(s, "/api/controls"), host="evil.example:%d" % s.port), 403, "Host"),
    ("rebound_name_on_this_port", lambda s: request(s, target(s, "/"), host="attacker.test:%d" % s.port), 403, "Host"),
    ("loopback_on_other_port", lambda s: request(s, target(s, "/"), host="127.0.0.1:1"), 403, "Host"),
    ("no_host", lambda s: request(s, target(s, "/api/controls"), host=""), 403, "no Host"),
    ("two_hosts", lambda s: request(s, target(s, "/"), headers=["Host: evil.example"]), 400, "more than one Host"),
    ("foreign_origin", lambda s: request(s, target(s, "/api/controls"), headers=["Origin: http://evil.example"]), 403,
     "Origin"),
    ("null_origin", lambda s: request(s, target(s, "/api/controls"), headers=["Origin: null"]), 403, "Origin"),
    ("https_origin_of_loopback", lambda s: request(s, target(s, "/"), headers=["Origin: https://127.0.0.1:%d" % s.port]),
     403, "Origin"),
    ("dot_dot", lambda s: request(s, render(s, input="../outside.png")), 400, "'..'"),
    ("dot_dot_inside", lambda s: request(s, render(s, input="saved/../../outside.png")), 400, "'..'"),
    ("encoded_dot_dot", lambda s: request(s, render(s).replace("sample-input.png", "%252e%252e%252foutside.png")
                                          .replace("%252e%252e%252f", "%2e%2e%2f")), 400, "'..'"),
    ("absolute_path", lambda s: request(s, render(s, input="/etc/passwd.png")), 400, "absolute"),
    ("backslash", lambda s: request(s, render(s, input="..\\outside.png")), 400, "backslash"),
    ("nul_byte", lambda s: request(s, render(s).replace("sample-input.png", "sample-input%00.png")), 400, "control"),
    ("not_an_image_name", lambda s: request(s, render(s, input="notes.txt")), 400, "not an image name"),
    ("link_leading_out", lambda s: request(s, render(s, input="link-out.png")), 400, "leads out"),
    ("folder_link_leading_out", lambda s: request(s, render(s, input="folder-out/outside.png")), 400, "leads out"),
    ("thumbnail_through_link", lambda s: request(s, target(s, "/api/thumb", file="link-out.png")), 400, "leads out"),
    ("missing_file", lambda s: request(s, render(s, input="nothing-here.png")), 400, "nothing-here.png"),
    ("image_too_wide", lambda s: request(s, render(s, input="too-wide.png")), 400, "30000"),
    ("frame_too_large_for_memory", lambda s: request(s, render(s, input="large.png", original="large.png")), 400,
     "working memory"),
    ("unknown_field", lambda s: request(s, render(s, shell="rm")), 400, "unknown"),
    ("field_twice", lambda s: request(s, render(s, mode="1") + "&mode=2"), 400, "twice"),
    ("bad_opacity", lambda s: request(s, render(s, opacity="150")), 400, "0 to 100"),
    ("bad_mode", lambda s: request(s, render(s, mode="explode")), 400, "mode"),
    ("bad_depth", lambda s: request(s, render(s, depth="64")), 400, "8, 16 or 32"),
    ("bad_frame", lambda s: request(s, target(s, "/api/thumb", file="sample-input.png", frame="x")), 400, "frame"),
    ("long_client", lambda s: request(s, render(s, client="c" * 100)), 400, "client"),
    ("save_outside", lambda s: request(s, save(s, output="../escaped.png"), method="POST"), 400, "'..'"),
    ("save_absolute", lambda s: request(s, save(s, output="/tmp/escaped.png"), method="POST"), 400, "absolute"),
    ("save_through_link", lambda s: request(s, save(s, output="folder-out/escaped.png"), method="POST"), 400,
     "leads out"),
    ("save_over_input", lambda s: request(s, save(s, output="sample-input.png"), method="POST"), 400, "input"),
    ("save_not_an_image", lambda s: request(s, save(s, output="run.sh"), method="POST"), 400, "not an image name"),
    ("save_into_missing_folder", lambda s: request(s, save(s, output="nowhere/out.png"), method="POST"), 400,
     "nowhere"),
    ("save_by_get", lambda s: request(s, save(s, output="by-get.png")), 404, "no such page"),
    ("unknown_page", lambda s: request(s, target(s, "/api/shell")), 404, "no such page"),
    ("malformed_request_line", lambda s: b"GARBAGE\r\n\r\n", 400, "malformed"),
    ("unknown_method", lambda s: request(s, target(s, "/"), method="BREW"), 400, "malformed"),
    ("header_too_long", lambda s: request(s, target(s, "/"), headers=["X-Long: " + "a" * 20000]), 400, "malformed"),
    ("request_line_too_long", lambda s: request(s, target(s, "/") + "&x=" + "a" * 20000), 414, "too long"),
    ("dropped_body_too_large", lambda s: request(s, target(s, "/api/drop", name="big.png"), method="POST",
                                                 body=b"x" * (65 << 20)), 413, "too large"),
    ("dropped_not_an_image", lambda s: request(s, target(s, "/api/drop", name="fake.png"), method="POST",
                                               body=b"#!/bin/sh\n"), 400, "not an image the tool reads"),
    ("dropped_into_a_folder", lambda s: request(s, target(s, "/api/drop", name="../up.png"), method="POST",
                                                body=PNG), 400, "plain file name"),
    ("dropped_hidden", lambda s: request(s, target(s, "/api/drop", name=".profile.png"), method="POST", body=PNG), 400,
     "plain file name"),
    ("dropped_not_an_image_name", lambda s: request(s, target(s, "/api/drop", name="run.sh"), method="POST",
                                                    body=PNG), 400, "not an image name"),
    ("dropped_over_a_dropped_file", lambda s: request(s, target(s, "/api/drop", name="kept.png"), method="POST",
                                                      body=PNG), 400, "dropped already"),
]


class HostileRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = support.sample_folder()
        cls.outside = tempfile.mkdtemp(prefix="pelund-outside-")
        support.write_png(os.path.join(cls.outside, "outside.png"), 4, 4)
        os.symlink(os.path.join(cls.outside, "outside.png"), os.path.join(cls.folder, "link-out.png"))
        os.symlink(cls.outside, os.path.join(cls.folder, "folder-out"))
        os.mkdir(os.path.join(cls.folder, "saved"))
        support.write_png(os.path.join(cls.folder, "too-wide.png"), 30001, 1)
        support.write_png(os.path.join(cls.folder, "large.png"), 2000, 2000)
        support.write_png(os.path.join(cls.folder, "wide.png"), 500, 500, bytes(range(250)) * 4000)
        with open(os.path.join(cls.folder, "notes.txt"), "w") as notes:
            notes.write("not an image\n")
        global PNG
        support.write_png(os.path.join(cls.outside, "small.png"), 3, 2, bytes(range(24)))
        with open(os.path.join(cls.outside, "small.png"), "rb") as small:
            PNG = small.read()
        os.mkdir(os.path.join(cls.folder, "dropped"))
        with open(os.path.join(cls.folder, "dropped", "kept.png"), "wb") as kept:
            kept.write(PNG)
        cls.server = support.Server(cls.folder, "--max-memory", "64M")

    @classmethod
    def tearDownClass(cls):
        status = cls.server.stop(signal.SIGINT)
        support.remove_folder(cls.folder)
        support.remove_folder(cls.outside)
        assert status == 0, "the server did not exit cleanly on SIGINT: %d" % status

    def assert_serving(self):
        status, body = self.server.get("/api/render", **LAYERS)
        self.assertEqual(status, 200, body[:200])

    def test_each_hostile_request_is_refused_with_its_reason(self):
        before = self.listing()
        for name, make, status, words in CASES:
            with self.subTest(name):
                got, reason = raw(self.server.port, make(self.server))
                self.assertEqual(got, status, reason)
                self.assertIn(words, reason)
                self.assertEqual(reason.count("\n"), 1, "the reason is one line: %r" % reason)
        self.assertEqual(self.listing(), before, "a refused request wrote a file")
        self.assertEqual(sorted(os.listdir(self.outside)), ["outside.png", "small.png"])
        self.assert_serving()

    def test_connections_over_the_limit_are_told_and_the_server_recovers(self):
        # Slow clients, each holding its connection with a request sent a byte at a time.
        slow = [socket.create_connection(("127.0.0.1", self.server.port), timeout=10) for _ in range(64)]
        asked = request(self.server, target(self.server, "/api/controls"))
        try:
            for at in range(8):
                for connection in slow:
                    connection.sendall(asked[at:at + 1])
                time.sleep(0.05)
            status, reason = raw(self.server.port, asked)
            self.assertEqual((status, reason.strip()), (503, "too many open connections; try again"))
            # In groups within the in-flight limit, which a burst of all of them would pass.
            for group in range(0, len(slow), 16):
                for connection in slow[group:group + 16]:
                    connection.sendall(asked[8:])
                answers = [read_answer(connection) for connection in slow[group:group + 16]]
                self.assertEqual({status for status, _ in answers}, {200},
                                 "a slow client within the limit was not served: %r" % answers)
        finally:
            for connection in slow:
                connection.close()
        deadline = time.time() + 10
        while time.time() < deadline:
            status, _ = raw(self.server.port, request(self.server, target(self.server, "/api/controls")))
            if status == 200:
                break
            time.sleep(0.1)
        self.assertEqual(status, 200)
        self.assert_serving()

    def test_renders_over_the_in_flight_limit_are_told_and_the_server_recovers(self):
        # Renders wait for the one plug-in session in turn, so a burst holds many in flight at once.
        burst = [socket.create_connection(("127.0.0.1", self.server.port), timeout=60) for _ in range(48)]
        asked = request(self.server, render(self.server, input="wide.png", original="wide.png"))
        answers = []
        try:
            for connection in burst:
                connection.sendall(asked)
            for connection in burst:
                answers.append(read_answer(connection))
        finally:
            for connection in burst:
                connection.close()
        refused = [reason.strip() for status, reason in answers if status == 503]
        self.assertTrue(refused, "no render of the burst was refused")
        self.assertEqual(set(refused), {"too many requests in flight; try again"})
        self.assertEqual(sorted({status for status, _ in answers}), [200, 503])
        self.assertGreaterEqual(len(answers) - len(refused), 32, "fewer renders served than the limit allows")
        self.assert_serving()

    def test_a_dropped_image_is_kept_once_and_renders(self):
        status, body = raw(self.server.port, request(self.server, target(self.server, "/api/drop", name="new.png"),
                                                     method="POST", body=PNG))
        self.assertEqual(status, 200, body)
        with open(os.path.join(self.folder, "dropped", "new.png"), "rb") as kept:
            self.assertEqual(kept.read(), PNG)
        self.assertEqual([n for n in os.listdir(os.path.join(self.folder, "dropped")) if n.startswith(".")], [])
        status, body = self.server.get("/api/render", input="dropped/new.png", original="sample-original.png")
        self.assertEqual(status, 200, body[:200])

    def test_an_older_request_of_a_page_is_dropped_once_a_newer_one_came(self):
        status, _ = self.server.get("/api/render", client="page-a", seq="5", **LAYERS)
        self.assertEqual(status, 200)
        status, body = self.server.get("/api/render", client="page-a", seq="3", **LAYERS)
        self.assertEqual((status, body), (409, b"superseded by a newer request of the same page\n"))
        status, _ = self.server.get("/api/render", client="page-b", seq="3", **LAYERS)
        self.assertEqual(status, 200, "another page's order is its own")

    def listing(self):
        return sorted(os.path.join(root, name) for root, _, names in os.walk(self.folder) for name in names)


if __name__ == "__main__":
    unittest.main(verbosity=2)
