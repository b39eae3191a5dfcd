#!/usr/bin/env python3
"""Opens the web view's pages in headless Chromium, signed in, in Chinese and in English, and saves a
screenshot of each. Talks to the browser over --remote-debugging-pipe (no extra modules).

usage: webshots.py BASE_URL USER PASSWORD OUT_DIR [VIEW]
Prints one line per page: NAME STATUS TEXT_LENGTH; exits 1 when a page fails to load or shows an error."""
import base64, json, os, shutil, subprocess, sys, tempfile, urllib.parse, urllib.request

base, user, password, out = sys.argv[1:5]
view = sys.argv[5] if len(sys.argv) > 5 else None
os.makedirs(out, exist_ok=True)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def sign_in():
    opener = urllib.request.build_opener(NoRedirect)
    data = urllib.parse.urlencode({"user": user, "password": password}).encode()
    try:
        opener.open(base + "/login", data=data, timeout=30)
    except urllib.error.HTTPError as e:
        cookie = e.headers.get("Set-Cookie", "")
        if e.code == 303 and cookie:
            return cookie.split(";")[0].split("=", 1)
    sys.exit("sign-in failed")


class Browser:
    def __init__(self):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            sys.exit("no chromium on PATH")
        self.profile = tempfile.mkdtemp(prefix="zks-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--remote-debugging-pipe",
                 "--user-data-dir=" + self.profile]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start as root otherwise

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], preexec_fn=child_fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_for(self, method, session):
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    del self.events[i]
                    return event
            self.events.append(self.receive())

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        self.process.wait(timeout=30)
        shutil.rmtree(self.profile, ignore_errors=True)


name, value = sign_in()
pages = [("login", "/login", False), ("views", "/", True),
         ("count", "/count?pair=" + urllib.parse.quote("样品类型,容器"), True),
         ("filtered", "/count?pair=" + urllib.parse.quote("样品类型,容器") + "&filterfield=" +
          urllib.parse.quote("容器") + "&filtervalue=" + urllib.parse.quote("冻存管 2ml") + "&filtervalue=" +
          urllib.parse.quote("冻存管 5ml"), True),
         ("cell", "/cell?pair=" + urllib.parse.quote("样品类型,容器") + "&cell=" + urllib.parse.quote("血清"), True)]
if view:
    pages.append(("view", "/view/" + urllib.parse.quote(view), True))
    pages.append(("trend", "/view/" + urllib.parse.quote(view) + "/trend", True))
# At phone width nothing may make the page itself wider than the screen: the count table scrolls in its own box,
# the chart keeps a width its labels can be read at inside a box of its own, and no heading is cut.
LAYOUT = """(() => {
  const problems = [];
  const width = window.innerWidth;
  if (document.documentElement.scrollWidth > width + 1)
    problems.push('page ' + document.documentElement.scrollWidth + ' px wide');
  for (const box of document.querySelectorAll('.scroll, .chart'))
    if (box.getBoundingClientRect().right > width + 1) problems.push(box.className + ' box past the screen');
  const svg = document.querySelector('.chart svg');
  if (svg && svg.getBoundingClientRect().width < 500) problems.push('chart ' + svg.getBoundingClientRect().width + ' px');
  for (const h of document.querySelectorAll('h1, summary, label'))
    if (h.scrollWidth > h.clientWidth + 1 && getComputedStyle(h).overflow !== 'visible')
      problems.push('cut: ' + h.textContent.slice(0, 40));
  return problems.join('; ');
})()"""

browser = Browser()
failed = False
try:
    target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    browser.send("Page.enable", session=session)
    browser.send("Network.enable", session=session)
    for width, suffix in ((1280, ""), (400, "-400")):
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600},
                     session=session)
        for language in ("zh", "en"):
            browser.send("Network.setExtraHTTPHeaders", {"headers": {"Accept-Language": language}}, session=session)
            for page, path, signed_in in pages:
                browser.send("Network.clearBrowserCookies", session=session)
                if signed_in:
                    browser.send("Network.setCookie", {"name": name, "value": value, "url": base}, session=session)
                browser.send("Page.navigate", {"url": base + path}, session=session)
                browser.wait_for("Page.loadEventFired", session)
                text = browser.send("Runtime.evaluate", {"expression": "document.body.innerText",
                                                         "returnByValue": True}, session=session)["result"].get(
                    "value", "")
                errors = browser.send("Runtime.evaluate", {"expression": "document.querySelectorAll('.error').length",
                                                           "returnByValue": True}, session=session)["result"].get(
                    "value", 1)
                layout = ""
                if width < 600:
                    layout = browser.send("Runtime.evaluate", {"expression": LAYOUT, "returnByValue": True},
                                          session=session)["result"].get("value", "no answer")
                shot = browser.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                                    session=session)
                with open(os.path.join(out, f"web-{page}-{language}{suffix}.png"), "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
                print(page, language, width, "error" if errors else "ok", len(text), layout)
                failed = failed or bool(errors) or len(text) < 10 or bool(layout)
finally:
    browser.close()
sys.exit(1 if failed else 0)
