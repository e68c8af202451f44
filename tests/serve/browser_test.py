"""The live preview in headless Chromium: controls as the plug-in declares them, its greying,
and a result that is, byte for byte, what pelund-render writes for the command line shown."""

import base64
import json
import os
import shlex
import shutil
import struct
import subprocess
import unittest

from selenium.webdriver.support.ui import Select, WebDriverWait

import serve_support as support

ARTIFACTS = os.environ["PELUND_ARTIFACTS"]


class LivePreviewInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = support.sample_folder()
        os.mkdir(os.path.join(cls.folder, "saved"))
        # A sequence of two frames that differ.
        shutil.copy(os.path.join(cls.folder, "sample-input.png"), os.path.join(cls.folder, "seq.0001.png"))
        shutil.copy(os.path.join(cls.folder, "sample-original.png"), os.path.join(cls.folder, "seq.0002.png"))
        cls.server = support.Server(cls.folder)
        cls.browser = support.start_browser()
        cls.browser.get(cls.server.address)
        cls.wait = WebDriverWait(cls.browser, 60)
        cls.wait.until(lambda b: b.execute_script("return !!(window.pelund && pelund.controls)"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        status = cls.server.stop()
        support.remove_folder(cls.folder)
        assert status == 0, "the server did not exit cleanly on SIGTERM: %d" % status

    def js(self, script, *arguments):
        return self.browser.execute_script(script, *arguments)

    def settle(self):
        """Until the page has shown the newest change."""
        self.wait.until(lambda b: b.execute_script("return pelund.idle() && pelund.result !== null"))

    def choose(self, element_id, text):
        Select(self.browser.find_element("id", element_id)).select_by_visible_text(text)

    def set_slider(self, element_id, value):
        self.js("const s = document.getElementById(arguments[0]); s.value = arguments[1];"
                "s.dispatchEvent(new Event('input'));", element_id, str(value))

    def test_mode_popup_is_the_plugins_menu_with_dividers(self):
        listing = subprocess.run([support.RENDER, "--list-modes"], check=True, capture_output=True, text=True).stdout
        expected = []
        for line in listing.split("\n\n")[0].splitlines()[1:]:  # the table, before the notes under it
            number, rest = line.split(None, 1)
            expected.append((number, "(divider)" if rest.startswith("(divider)") else rest[:20].strip()))
        shown = self.js("return [...document.getElementById('mode').options].map("
                        "o => [o.value, o.disabled && o.className === 'divider' ? '(divider)' : o.textContent])")
        self.assertEqual([tuple(item) for item in shown], expected)

    def test_sliders_and_checkbox_take_the_declared_ranges_and_defaults(self):
        controls = self.js("return pelund.controls")
        opacity = next(p for p in controls["params"] if p["field"] == "opacity")
        slider = self.browser.find_element("id", "opacity")
        self.assertEqual(float(slider.get_attribute("min")), opacity["sliderMin"])
        self.assertEqual(float(slider.get_attribute("max")), opacity["sliderMax"])
        help_text = subprocess.run([support.RENDER, "--help"], check=True, capture_output=True, text=True).stdout
        self.assertIn("default %g" % opacity["default"], " ".join(help_text.split()))
        rgb = next(p for p in controls["params"] if p["field"] == "rgb-only")
        self.assertEqual(rgb["label"], "RGB Only")

    def test_greying_follows_the_plugins_parameter_ui_update(self):
        modes = self.js("return [...document.getElementById('mode').options].filter(o => !o.disabled).map(o => o.value)")
        greyed_somewhere = False
        for mode in modes:
            self.js("const m = document.getElementById('mode'); m.value = arguments[0];"
                    "m.dispatchEvent(new Event('change'));", mode)
            status, body = self.server.get("/api/ui", mode=mode)
            self.assertEqual(status, 200)
            want = json.loads(body)["disabled"][4]
            greyed_somewhere = greyed_somewhere or want
            self.wait.until(lambda b: b.execute_script("return document.getElementById('rgb-only').disabled") == want,
                            "mode %s: RGB Only greyed should be %s" % (mode, want))
        self.assertTrue(greyed_somewhere, "no mode greys RGB Only")

    def render_and_compare(self, depth_label, input_value="sample-input.png", frame_position=None):
        Select(self.browser.find_element("id", "input")).select_by_value(input_value)
        if frame_position is not None:
            self.wait.until(lambda b: b.find_element("id", "frame").is_displayed())
            self.set_slider("frame", frame_position)
        self.choose("original", "sample-original.png")
        self.choose("mode", "Multiply")
        self.set_slider("opacity", 37.5)
        self.js("const c = document.getElementById('rgb-only'); c.checked = !c.checked;"
                "c.dispatchEvent(new Event('change'));")
        self.choose("placement", "Behind")
        self.choose("depth", depth_label)
        self.js("const o = document.getElementById('output'); o.value = 'saved/page.png';"
                "o.dispatchEvent(new Event('change'));")
        self.settle()
        command = self.js("return document.getElementById('command').textContent")
        for part in ["--mode Multiply", "--opacity 37.5", "--placement Behind", "-o %s/saved/page.png" % self.folder]:
            self.assertIn(part, command)
        arguments = shlex.split(command)
        self.assertEqual(arguments[0], "pelund-render")
        subprocess.run([support.RENDER] + arguments[1:], check=True)
        written = os.path.join(self.folder, "saved", "page.png")
        with open(written, "rb") as file:
            by_command_line = file.read()
        os.remove(written)
        return written, by_command_line

    def test_result_pixels_and_saved_file_are_the_command_lines(self):
        written, by_command_line = self.render_and_compare("8")
        width, height, rgba = support.read_png_rgba8_bytes(by_command_line)
        result = self.js("return {w: pelund.result.width, h: pelund.result.height, d: pelund.result.depth}")
        self.assertEqual((result["w"], result["h"], result["d"]), (width, height, 8))
        shown = base64.b64decode(self.js("return pelund.resultBase64()"))
        self.assertEqual(shown, rgba)
        self.browser.find_element("id", "save-button").click()
        self.wait.until(lambda b: b.execute_script("return !!pelund.saved"))
        with open(written, "rb") as file:
            self.assertEqual(file.read(), by_command_line)
        self.assert_layers_read_as_their_files()
        self.choose("compare-with", "the input")
        self.wait.until(lambda b: b.execute_script("return !document.getElementById('compare-canvas').hidden"))
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.browser.save_screenshot(os.path.join(ARTIFACTS, "live-preview.png"))

    def test_saved_16_bit_file_is_the_command_lines(self):
        self.js("pelund.saved = null")
        written, by_command_line = self.render_and_compare("16")
        self.assertEqual(self.js("return pelund.result.depth"), 16)
        self.assert_readout_at(17, 11)
        self.browser.find_element("id", "save-button").click()
        self.wait.until(lambda b: b.execute_script("return !!pelund.saved"))
        with open(written, "rb") as file:
            self.assertEqual(file.read(), by_command_line)
        os.remove(written)

    def test_readout_of_a_float_render_gives_its_float_values(self):
        self.render_and_compare("32 (float)")
        self.assertEqual(self.js("return pelund.result.depth"), 32)
        self.assert_readout_at(17, 11)

    def assert_layers_read_as_their_files(self):
        """At 8 bits and full size the layers the readout reads are the files' own pixels."""
        self.wait.until(lambda b: b.execute_script("return !!pelund.layers && pelund.layers.input.depth === 8"))
        for layer in ("input", "original"):
            with open(os.path.join(self.folder, "sample-%s.png" % layer), "rb") as file:
                width, height, rgba = support.read_png_rgba8_bytes(file.read())
            self.assertEqual(self.js("return [pelund.layers[arguments[0]].width, pelund.layers[arguments[0]].height]",
                                     layer), [width, height])
            self.assertEqual(base64.b64decode(self.js("return pelund.layerBase64(arguments[0])", layer)), rgba, layer)

    def assert_readout_at(self, x, y):
        """The readout under the pointer gives the layers' and the result's values at the render's
        depth, as the server renders them for the page's fields when asked apart from the page."""
        fields = self.js("return requestFields()")
        rendered = {}
        for path in ("/api/layers", "/api/render"):
            status, body = self.server.get(path, **fields)
            self.assertEqual(status, 200, body[:200])
            header, pixels = support.read_bundle(body)
            rendered.update({image["name"]: (image, pixels[image["name"]]) for image in header["images"]})
        point = self.js("const v = document.getElementById('view').getBoundingClientRect();"
                        "const m = document.getElementById('stage').style.transform.match(/[-0-9.]+/g).map(Number);"
                        "return [v.left + m[0] + (arguments[0] + 0.5) * m[2], v.top + m[1] + (arguments[1] + 0.5) * m[2]];",
                        x, y)
        self.js("document.getElementById('view').dispatchEvent(new MouseEvent('mousemove',"
                "{clientX: arguments[0], clientY: arguments[1], bubbles: true}))", point[0], point[1])
        depth = self.js("return pelund.result.depth")
        for name in ("input", "original", "result"):
            image, raw = rendered[name]
            self.assertEqual(image["depth"], depth, name)
            at = 4 * ((y - image["originY"]) * image["width"] + (x - image["originX"]))
            want = struct.unpack_from("<4f" if depth == 32 else "<4H", raw, at * (4 if depth == 32 else 2))
            text = self.js("return document.getElementById(arguments[0]).textContent", "readout-" + name)
            words = text.split()
            self.assertEqual(words[:1] + words[1::2], [name + ":", "R", "G", "B", "A"], text)
            shown = [float(value) for value in words[2::2]]
            if depth == 32:
                # Six significant digits, as the page writes them.
                for got, value in zip(shown, want):
                    self.assertAlmostEqual(got, value, delta=5e-6 * abs(value) + 1e-12, msg="%s: %s" % (name, text))
            else:
                self.assertEqual(shown, list(want), name)
        self.assertTrue(any(rendered["result"][1]), "the result is empty, so its readout shows nothing")

    def test_frame_slider_renders_the_frame_it_names(self):
        written, by_command_line = self.render_and_compare("8", "seq.%04d.png", 1)
        self.assertIn("--frames 2", self.js("return pelund.command"))
        self.assertEqual(self.js("return document.getElementById('frame-number').textContent"), "2")
        _, _, rgba = support.read_png_rgba8_bytes(by_command_line)
        self.assertEqual(base64.b64decode(self.js("return pelund.resultBase64()")), rgba)
        self.set_slider("frame", 0)
        self.settle()
        self.assertIn("--frames 1", self.js("return pelund.command"))
        self.assertNotEqual(base64.b64decode(self.js("return pelund.resultBase64()")), rgba)
        Select(self.browser.find_element("id", "input")).select_by_value("sample-input.png")


if __name__ == "__main__":
    unittest.main(verbosity=2)
