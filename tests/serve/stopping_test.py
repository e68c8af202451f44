"""The ways a user stops the server: Ctrl-C, kill, and the terminal closing; each ends it
cleanly with status 0 and frees its port."""

import signal
import socket
import unittest

import serve_support as support


class Stopping(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = support.sample_folder()

    @classmethod
    def tearDownClass(cls):
        support.remove_folder(cls.folder)

    def test_each_stopping_signal_ends_the_server_cleanly(self):
        for stopping in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(stopping.name):
                server = support.Server(self.folder)
                status, _ = server.get("/api/controls")
                self.assertEqual(status, 200)
                self.assertEqual(server.stop(stopping), 0)
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(("127.0.0.1", server.port), timeout=5).close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
