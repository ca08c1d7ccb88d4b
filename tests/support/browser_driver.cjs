// Drives headless Chromium for the end-to-end tests of yakkaweb. The test
// writes one JSON command a line on standard input; each answer is one
// line, "OK <hex>" or "ERR <hex>", the hex being the UTF-8 of the result
// (a string as it is, anything else as JSON), so the C++ side needs no
// JSON reader.
//
// Pages are numbered; each "open" makes a browser context of its own (its
// own cookies), as a second browser would be.
'use strict';

const path = require('path');
const readline = require('readline');
const puppeteer = require(path.join(process.env.YAKKA_NODE_MODULES, 'puppeteer-core'));

const pages = [];

function hex(text) {
  return Buffer.from(text, 'utf8').toString('hex');
}

async function open(cmd) {
  // A tab beside another page shares its browser, cookies and all.
  const context = cmd.beside !== undefined ? pages[cmd.beside].browserContext()
                                           : await browser.createBrowserContext();
  const page = await context.newPage();
  // Notifications are recorded, as a person would see them pop up.
  await page.evaluateOnNewDocument(() => {
    window.__notifications = [];
    class RecordedNotification {
      constructor(title, options) { window.__notifications.push({ title, body: (options || {}).body }); }
      static get permission() { return 'granted'; }
      static requestPermission() { return Promise.resolve('granted'); }
    }
    window.Notification = RecordedNotification;
    // The page's WebSockets, so a test can send on one what a page that
    // was tampered with would.
    window.__sockets = [];
    const PageWebSocket = window.WebSocket;
    window.WebSocket = class extends PageWebSocket {
      constructor(...args) { super(...args); window.__sockets.push(this); }
    };
  });
  await page.setViewport(viewport(cmd));
  pages.push(page);
  return String(pages.length - 1);
}

// A phone is a small screen that takes touches and has dense pixels.
function viewport(cmd) {
  const v = { width: cmd.width || 1100, height: cmd.height || 800 };
  if (cmd.phone) Object.assign(v, { isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  return v;
}

async function run(cmd) {
  const page = pages[cmd.page || 0];
  // Keys go to the tab in front, as they would for a person.
  if (['type', 'click', 'submit', 'focus', 'keys', 'text'].includes(cmd.op)) await page.bringToFront();
  switch (cmd.op) {
    case 'open': return open(cmd);
    case 'goto': {
      const response = await page.goto(cmd.url, { waitUntil: 'load' });
      return String(response ? response.status() : 0);
    }
    case 'eval': {
      const value = await page.evaluate(cmd.js);
      return typeof value === 'string' ? value : JSON.stringify(value);
    }
    case 'wait': {
      await page.waitForFunction(cmd.js, { timeout: cmd.timeout || 10000, polling: 50 });
      return 'true';
    }
    case 'type': await page.type(cmd.selector, cmd.text); return '';
    case 'click':
      // The page redraws its lists as the doors change: a locator waits for
      // the element and clicks it again when it was replaced under the click.
      await page.locator(cmd.selector).setTimeout(cmd.timeout || 20000).click();
      return '';
    case 'submit': {
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click(cmd.selector)]);
      return page.url();
    }
    case 'focus': await page.focus(cmd.selector); return '';
    case 'keys': {
      // Chords such as ["Alt", "k"]: held in order, released backwards.
      for (const k of cmd.keys.slice(0, -1)) await page.keyboard.down(k);
      await page.keyboard.press(cmd.keys[cmd.keys.length - 1]);
      for (const k of cmd.keys.slice(0, -1).reverse()) await page.keyboard.up(k);
      return '';
    }
    case 'text': await page.keyboard.type(cmd.text); return '';
    case 'screenshot': await page.screenshot({ path: cmd.path }); return '';
    case 'viewport': await page.setViewport(viewport(cmd)); return '';
    default: throw new Error('unknown op ' + cmd.op);
  }
}

let browser;

async function main() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
                '--disable-background-networking', '--disable-extensions', '--mute-audio',
                '--autoplay-policy=no-user-gesture-required'];
  // The sandbox needs user namespaces that root does not get; as anyone
  // else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: process.env.YAKKA_CHROMIUM || '/usr/bin/chromium',
    args,
    userDataDir: process.env.YAKKA_BROWSER_PROFILE,
    // The tests' TLS certificates are their own, made on the spot.
    acceptInsecureCerts: true,
  });
  process.stdout.write('READY\n');
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (!line.trim()) continue;
    try {
      const result = await run(JSON.parse(line));
      process.stdout.write('OK ' + hex(result) + '\n');
    } catch (e) {
      process.stdout.write('ERR ' + hex(String(e && e.message ? e.message : e)) + '\n');
    }
  }
  await browser.close();
}

main().catch((e) => {
  process.stdout.write('ERR ' + hex(String(e && e.message ? e.message : e)) + '\n');
  process.exit(1);
});
