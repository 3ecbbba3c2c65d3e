// A small driver for headless Chromium over the DevTools protocol, with Node's own modules only:
// the browser reads commands from its descriptor 3 and answers on 4, one JSON message per
// NUL-terminated chunk.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";

export function chromiumMissing() {
  return existsSync(CHROMIUM) ? null : `${CHROMIUM} is missing (Debian package chromium)`;
}

export class Browser {
  static async launch({ width = 1280, height = 900 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "velmora-chromium-"));
    const args = [
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--hide-scrollbars", "--mute-audio", `--user-data-dir=${profile}`,
      `--window-size=${width},${height}`, "--remote-debugging-pipe", "about:blank",
    ];
    // The sandbox needs user namespaces that a root login does not get.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const child = spawn(CHROMIUM, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    let blank;
    for (let tries = 0; !blank; tries++) {
      const { targetInfos } = await browser.send("Target.getTargets");
      blank = targetInfos.find((t) => t.type === "page");
      if (!blank && tries > 100) throw new Error("chromium opened no page");
      if (!blank) await new Promise((r) => setTimeout(r, 50));
    }
    browser.targetId = blank.targetId;
    const { sessionId } = await browser.send("Target.attachToTarget", {
      targetId: blank.targetId, flatten: true,
    });
    return new Page(browser, sessionId, width, height);
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = "";
    let pending = Buffer.alloc(0);
    child.stderr.on("data", (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    child.stdio[4].on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0; pending = pending.subarray(end + 1)) {
        this.receive(JSON.parse(pending.subarray(0, end).toString("utf8")));
      }
    });
    child.on("exit", (code, signal) => {
      const why = new Error(`chromium ended (${signal || code}): ${this.stderr}`);
      for (const { reject } of this.waiting.values()) reject(why);
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id === undefined) {
      for (const listen of this.listeners) listen(message);
      return;
    }
    const call = this.waiting.get(message.id);
    if (!call) return;
    this.waiting.delete(message.id);
    if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
    else call.resolve(message.result);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  async close() {
    const ended = new Promise((resolve) => this.child.once("exit", resolve));
    if (this.child.exitCode === null) {
      this.send("Browser.close").catch(() => {});
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
      await ended;
      clearTimeout(timer);
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId, width, height) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.width = width;
    this.height = height;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Opens the URL and waits until its document has loaded.
  async goto(url) {
    await this.send("Page.enable");
    await this.send("Emulation.setDeviceMetricsOverride", {
      width: this.width, height: this.height, deviceScaleFactor: 1, mobile: false,
    });
    const loaded = new Promise((resolve) => {
      const listen = (m) => {
        if (m.sessionId === this.sessionId && m.method === "Page.loadEventFired") {
          this.browser.listeners.splice(this.browser.listeners.indexOf(listen), 1);
          resolve();
        }
      };
      this.browser.listeners.push(listen);
    });
    const { errorText } = await this.send("Page.navigate", { url });
    if (errorText) throw new Error(`cannot open ${url}: ${errorText}`);
    await loaded;
  }

  // The value of a script expression (awaited when it is a promise); a script error throws.
  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`${expression}: ${d.exception ? d.exception.description : d.text}`);
    }
    return r.result.value;
  }

  async waitFor(expression, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  // Types into the focused element as a user would: one input event for the text.
  async type(selector, text) {
    await this.evaluate(`document.querySelector(${JSON.stringify(selector)}).focus()`);
    await this.send("Input.insertText", { text });
  }

  // An input method's composition in the focused box, as it stands after a key: the text
  // shown underlined, not yet committed (Input.insertText commits it).
  async compose(text) {
    await this.send("Input.imeSetComposition", {
      text, selectionStart: text.length, selectionEnd: text.length,
    });
  }

  // Presses a key as a user would, down and up, with what the page and the browser's own focus
  // navigation read; Enter also types its character, which activates links and buttons.
  async press(key, modifiers = 0) {
    const CODES = { Tab: 9, Enter: 13, Escape: 27, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40 };
    const keyCode = CODES[key];
    if (!keyCode) throw new Error(`no key code for ${key}`);
    const down = key === "Enter" ? { type: "keyDown", text: "\r" } : { type: "rawKeyDown" };
    for (const event of [down, { type: "keyUp" }]) {
      await this.send("Input.dispatchKeyEvent", {
        ...event, key, code: key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers,
      });
    }
  }

  // The page as a PNG picture; with clip ({x, y, width, height} in CSS pixels), that part only.
  async screenshot(clip = undefined) {
    const { data } = await this.send("Page.captureScreenshot", {
      format: "png", ...(clip ? { clip: { ...clip, scale: 1 } } : {}),
    });
    return Buffer.from(data, "base64");
  }

  close() {
    return this.browser.close();
  }
}
