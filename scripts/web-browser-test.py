#!/usr/bin/python3
# The browser test of the phone build: headless Chromium at a phone's screen
# size with touch loads the test page (build/web/test.html), taps the menu's
# Start, drags the on-screen joystick and sees the player move, then reloads
# the page and finds the checkpoint the game saved. Writes a screenshot and
# the page's figures (download size, time to the first frame, frame time).
#
# Drives Chromium over its debugging protocol with Debian's python3-websocket.
# Usage: scripts/web-browser-test.py BUILD_DIR [SCREENSHOT.png]
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import http.server
import functools

import websocket

# The buttons that close what the game puts over the play: the ad card, the
# card saying no ad loaded, and the pause shown under them.
CLOSERS = ("AdOverlay/Cover/Card/Close", "PanelAdsNotLoaded/Close", "PanelPause/Continue")
PHONE = {"width": 844, "height": 390, "deviceScaleFactor": 1, "mobile": True}


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=120)
        self.next_id = 0
        self.console = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("method") == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
                self.console.append(text)
            elif msg.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:500])
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")

    def wait_for(self, expression, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(f"timed out after {seconds} s waiting for {what}\n" + "\n".join(self.console[-30:]))

    def report(self):
        text = self.eval("Module.unhookedReport || ''")
        return json.loads(text) if text else None

    def touch(self, kind, x, y):
        # CSS pixels, origin top-left.
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def css(point):
    """A screen position of the game (drawable pixels, y up) in CSS pixels."""
    scale = PHONE["deviceScaleFactor"]
    return point[0] / scale, PHONE["height"] - point[1] / scale


def button_centre(report, suffix):
    for path, (left, bottom, right, top) in report["buttons"].items():
        if path.endswith(suffix):
            return css(((left + right) / 2, (bottom + top) / 2))
    raise AssertionError(f"no button {suffix} on screen: {sorted(report['buttons'])}")


def save_screenshot(page, path):
    if path:
        with open(path, "wb") as f:
            f.write(base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"]))


def tap(page, at):
    # Held over a few of the page's frames: a slow software renderer draws
    # only a few a second.
    page.touch("touchStart", *at)
    time.sleep(0.5)
    page.touch("touchEnd", *at)


def serve(folder):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    handler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def open_chromium(profile):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print("web-browser-test: skipped: chromium is not installed (apt-get install chromium)")
        sys.exit(0)
    proc = subprocess.Popen(
        [browser, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--no-first-run", "--autoplay-policy=user-gesture-required", f"--user-data-dir={profile}",
         "--remote-debugging-port=0", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in proc.stderr:
        m = re.search(r"DevTools listening on (ws://\S+)", line)
        if m:
            threading.Thread(target=lambda: [None for _ in proc.stderr], daemon=True).start()
            port = re.search(r":(\d+)/", m.group(1)).group(1)
            return proc, port
    raise RuntimeError("chromium did not start")


def page_socket(port):
    for target in json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list")):
        if target["type"] == "page":
            return target["webSocketDebuggerUrl"]
    raise RuntimeError("no page in chromium")


def load(page, url):
    page.call("Page.navigate", url=url)
    start = time.time()
    first = page.wait_for("Module.unhookedFirstFrame", 120, "the first frame")
    page.wait_for("Module.unhookedReport", 30, "the first report")
    return first, time.time() - start


def main():
    build = os.path.abspath(sys.argv[1])
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    if not os.path.exists(os.path.join(build, "test.html")):
        print(f"web-browser-test: skipped: no test page in {build} (scripts/web.sh --build-only builds it)")
        return 0
    server = serve(build)
    url = f"http://127.0.0.1:{server.server_address[1]}/test.html?scene=Menu&render-scale=0.5"
    profile = tempfile.mkdtemp(prefix="unhooked-chromium-")
    proc, port = open_chromium(profile)
    try:
        page = Page(page_socket(port))
        page.call("Runtime.enable")
        page.call("Emulation.setDeviceMetricsOverride", **PHONE)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        first_frame_ms, _ = load(page, url)
        report = page.report()
        assert report["scene"] == "Menu", report["scene"]

        # The menu's Start, tapped as a finger does: the game begins.
        tap(page, button_centre(report, "Start"))
        page.wait_for("Module.unhookedReport && JSON.parse(Module.unhookedReport).scene == 'GameScene'", 60,
                      "GameScene after the Start tap")
        # The intro, then the hanging start: the player swings free with a
        # finger pumping up and down on the joystick's area, half a second of
        # the game's time each way as the hint's rhythm. The ads the game
        # shows meanwhile (no ad loads here: a card says so) and the pause
        # under them are closed as a player closes them.
        deadline = time.time() + 240
        finger = None
        down = True
        turned = 0.0
        while True:
            report = page.report()
            if report.get("rig", {}).get("active"):
                break
            if time.time() > deadline:
                save_screenshot(page, shot)
                raise AssertionError("the swing never freed the player: " + json.dumps(report.get("rig")) +
                                     " " + json.dumps(sorted(report["buttons"])))
            buttons = report["buttons"]
            closers = [p for p in buttons if p.endswith(CLOSERS)]
            if closers:
                if finger:
                    page.touch("touchEnd", *finger)
                    finger = None
                tap(page, button_centre(report, closers[0]))
                time.sleep(0.5)
                continue
            if not any(p.endswith("JoystickArea") for p in buttons):
                time.sleep(0.2)
                continue
            if not finger:
                finger = button_centre(report, "JoystickArea")
                page.touch("touchStart", *finger)
                turned = report["gameTime"]
            if report["gameTime"] - turned >= 0.5:
                down = not down
                turned = report["gameTime"]
            page.touch("touchMove", finger[0], finger[1] + (40 if down else -40))
            time.sleep(0.05)
        if finger:
            page.touch("touchEnd", *finger)
        sx, sy = button_centre(page.report(), "JoystickArea")
        time.sleep(1.0)
        before = page.report()["rig"]["position"]

        # The dynamic joystick: a finger down on the left half, dragged up.
        jx, jy = sx, sy
        page.touch("touchStart", jx, jy)
        for step in range(1, 11):
            page.touch("touchMove", jx, jy - 6 * step)
            time.sleep(0.05)
        time.sleep(2.0)
        page.touch("touchEnd", jx, jy - 60)
        time.sleep(0.5)
        after = page.report()["rig"]["position"]
        moved = ((after[0] - before[0]) ** 2 + (after[2] - before[2]) ** 2) ** 0.5
        assert moved > 0.5, f"the joystick did not move the player: {before} -> {after}"
        save_screenshot(page, shot)

        # Frame time at the phone's resolution, from the page's own frames.
        frame_ms = page.call("Runtime.evaluate", expression="""new Promise(done => { let n = 0, t0 = 0;
            function f(t) { if (n === 0) t0 = t; if (++n > 60) done((t - t0) / 60); else requestAnimationFrame(f); }
            requestAnimationFrame(f); })""", awaitPromise=True, returnByValue=True)["result"]["value"]

        # The checkpoint the game saved reaches the browser's storage and is
        # there again after a reload: the page reopened on the level (the
        # menu would start a new game, as on the desktop) puts the player
        # where he was, off the hook.
        saved = page.report()["prefs"]
        assert saved.get("hookFree") == 1, f"no checkpoint stored: {saved}"
        page.wait_for("Module.unhookedSaved > 0", 30, "a save to reach IndexedDB")
        time.sleep(2.0)
        load(page, url.replace("scene=Menu", "scene=GameScene"))
        again = page.report()
        assert again["prefs"].get("hookFree") == 1, f"the checkpoint was lost in the reload: {again['prefs']}"
        page.wait_for("JSON.parse(Module.unhookedReport).rig.active", 60, "the player off the hook after the reload")
        sizes = {name: os.path.getsize(os.path.join(build, name))
                 for name in ("unhooked.wasm", "unhooked.data", "unhooked.js")}
        print(json.dumps({"firstFrameMs": round(first_frame_ms), "frameMs": round(frame_ms, 1),
                          "moved": round(moved, 2), "saved": sorted(saved), "bytes": sizes}))
        print("web-browser-test: passed")
        return 0
    finally:
        proc.terminate()
        proc.wait(timeout=10)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
