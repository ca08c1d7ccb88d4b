// The console page: the list of running doors from yakkaweb's WebSocket,
// and one door's screen in an 80 x 25 terminal. Everything from a door is
// data: it goes into the page as textContent or into the terminal, never
// as HTML.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);

  // The PC's 16 colours, in the terminal's ANSI order.
  const kPcTheme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  // The bytes a PC terminal sends for the sysop's keys, for the button row:
  // every key of the door's help screen (Alt-K), and what it does.
  const kSysopKeys = [
    ['Esc', '\x1b', 'Escape'], ['Enter', '\r', 'Enter'],
    ['Alt-K', '\x1bk', 'Sysop keys'], ['Alt-A', '\x1ba', 'Abbreviations on/off'],
    ['Alt-C', '\x1bc', 'Capture on/off'], ['Alt-E', '\x1be', 'Edit user constants'],
    ['Alt-G', '\x1bg', 'ANSI graphics on/off'], ['Alt-I', '\x1bi', 'Information about user'],
    ['Alt-J', '\x1bj', 'Jump to DOS'], ['Alt-P', '\x1bp', 'AutoPrompting on/off'],
    ['Alt-S', '\x1bs', 'Split screen or full screen'], ['Alt-V', '\x1bv', 'View file'],
    ['Alt-W', '\x1bw', 'Wipe screen'],
    ['\u2191', '\x1b[A', 'Up'], ['\u2193', '\x1b[B', 'Down'], ['\u2190', '\x1b[D', 'Left'], ['\u2192', '\x1b[C', 'Right'],
    ['F1', '\x1bOP'], ['F2', '\x1bOQ'], ['F3', '\x1bOR'], ['F4', '\x1bOS'],
    ['F5', '\x1b[15~'], ['F6', '\x1b[17~'], ['F7', '\x1b[18~'], ['F8', '\x1b[19~'],
    ['F9', '\x1b[20~'], ['F10', '\x1b[21~'],
    // Set apart at the end, and asked about first: a stray touch would
    // drop the caller.
    ['Alt-L', '\x1bl', 'Lock out user', 'Lock out the caller on node'],
    ['Alt-H', '\x1bh', 'Disconnect (hang up)', 'Hang up on the caller on node'],
  ];

  let socket = null;
  let term = null;
  let attachedNode = 0;
  let watching = false;
  // The account may only watch: the server drops its keys whatever is sent.
  let readOnly = false;
  // The node to attach to again when the connection comes back.
  let resume = null;
  // Lines of the chat kept above the screen, from the door's scrolls.
  const kScrollbackLines = 2000;
  let wasYelling = new Set();
  let audio = null;
  let lastBell = 0;
  // A caller can ring the door's bell thousands of times: a few a second
  // are heard.
  const kBellEveryMs = 300;
  // The close code for a session that has ended (logged out elsewhere,
  // yakkaweb restarted, the password changed).
  const kSessionEnded = 4001;
  // This page's own logout closes its console too: not "ended" then.
  let loggingOut = false;
  const kTitle = document.title;

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(message);
  }

  function formatTime(seconds) {
    const m = Math.floor(seconds / 60);
    const s = seconds % 60;
    return m + ':' + String(s).padStart(2, '0');
  }

  // Writes only what changed, so a screen reader is not told the row again
  // and a selection in it survives the next list.
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  // A row for a node: its number is the button that attaches, so Tab
  // reaches every node; a click anywhere in the row does the same.
  function makeRow(node) {
    const tr = document.createElement('tr');
    tr.dataset.node = String(node);
    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'row-open';
    open.textContent = String(node);
    const first = document.createElement('td');
    first.appendChild(open);
    tr.appendChild(first);
    for (let i = 0; i < 5; ++i) tr.appendChild(document.createElement('td'));
    tr.addEventListener('click', () => attachTo(node));
    return tr;
  }

  // Each door's time in the door as last told, and when: the page counts
  // on from there itself, so the server sends the list only when a door
  // says something new.
  const timeInDoor = new Map();
  const kTickMs = 1000;

  function showTimes() {
    const now = performance.now();
    for (const tr of $('door-rows').children) {
      const told = timeInDoor.get(Number(tr.dataset.node));
      if (told) setText(tr.children[5], formatTime(told.seconds + Math.floor((now - told.at) / 1000)));
    }
  }

  // The list is updated in place: rows are kept by node, and the page is
  // only touched where a node changed.
  function showList(doors) {
    const now = performance.now();
    timeInDoor.clear();
    for (const d of doors) timeInDoor.set(d.node, { seconds: d.seconds, at: now });
    const body = $('door-rows');
    const rows = new Map();
    for (const tr of body.children) rows.set(Number(tr.dataset.node), tr);
    let at = body.firstElementChild;
    for (const d of doors) {
      let tr = rows.get(d.node);
      rows.delete(d.node);
      if (!tr) tr = makeRow(d.node);
      if (tr !== at) body.insertBefore(tr, at);
      else at = at.nextElementSibling;
      tr.classList.toggle('yelling', !!d.yelling);
      const cells = tr.children;
      const stage = d.yelling ? d.stage + ' - paging!' : d.stage;
      setText(cells[1], d.caller);
      setText(cells[2], d.city);
      setText(cells[3], stage);
      setText(cells[4], d.reason);
      const name = 'Attach to node ' + d.node + ', ' + d.caller + (d.yelling ? ', paging' : '');
      if (cells[0].firstChild.getAttribute('aria-label') !== name) cells[0].firstChild.setAttribute('aria-label', name);
    }
    for (const tr of rows.values()) tr.remove();
    showTimes();
    $('no-doors').hidden = doors.length > 0;
    announcePages(doors);
  }

  function beep(times) {
    try {
      if (!audio) audio = new AudioContext();
      const start = audio.currentTime;
      for (let i = 0; i < times; ++i) {
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = i % 2 ? 660 : 880;
        gain.gain.value = 0.08;
        tone.connect(gain).connect(audio.destination);
        tone.start(start + i * 0.25);
        tone.stop(start + i * 0.25 + 0.2);
      }
    } catch (e) {
      // No sound on this browser; the notification and the banner remain.
    }
  }

  // A node that starts yelling is announced once: a notification, a sound
  // and its line in the banner at the top. A line is added when its page
  // starts and left alone while it lasts, so the live banner speaks once.
  function announcePages(doors) {
    const yelling = new Set();
    const banner = $('paging');
    const lines = new Map();
    for (const li of banner.children) lines.set(Number(li.dataset.node), li);
    for (const d of doors) {
      if (!d.yelling) continue;
      yelling.add(d.node);
      const text = 'Node ' + d.node + ': ' + d.caller + ' is paging' + (d.reason ? ' - ' + d.reason : '');
      let li = lines.get(d.node);
      lines.delete(d.node);
      if (li) {
        setText(li, text);
      } else {
        li = document.createElement('li');
        li.dataset.node = String(d.node);
        li.textContent = text;
        banner.appendChild(li);
      }
      if (wasYelling.has(d.node)) continue;
      beep(4);
      if ('Notification' in window && Notification.permission === 'granted') {
        new Notification('Node ' + d.node + ' is paging', { body: d.caller + ': ' + d.reason, tag: 'node-' + d.node });
      }
    }
    for (const li of lines.values()) li.remove();
    wasYelling = yelling;
    document.title = yelling.size ? '(' + yelling.size + ' paging) ' + kTitle : kTitle;
  }

  // The smallest font the screen is drawn in; below it the screen scrolls
  // sideways rather than become unreadable.
  const kMinFontSize = 5;
  const kMaxFontSize = 18;

  // The largest font that shows all 80 columns (and, where there is room
  // for it, all 25 rows) in the space the page has, at every resize and
  // turn of the phone.
  function fitTerminal() {
    if (!term || $('console-view').hidden) return;
    const box = $('terminal');
    const view = $('console-view');
    const style = getComputedStyle(view);
    const width = Math.max(100, view.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight));
    const height = Math.max(100, window.innerHeight - box.getBoundingClientRect().top - 8);
    let size = kMaxFontSize;
    const fits = () => {
      const screen = box.querySelector('.xterm-screen');
      if (!screen) return true;
      return screen.offsetWidth <= width && (screen.offsetHeight <= height || size <= 10);
    };
    term.options.fontSize = size;
    while (size > kMinFontSize && !fits()) {
      size -= 0.5;
      term.options.fontSize = size;
    }
  }

  // Screen-reader mode is the sysop's choice, kept by this browser.
  const kScreenReaderSetting = 'yakkaweb-screen-reader';

  function screenReaderWanted() {
    try {
      return localStorage.getItem(kScreenReaderSetting) === 'on';
    } catch (e) {
      return false;
    }
  }

  function setScreenReader(on) {
    try {
      localStorage.setItem(kScreenReaderSetting, on ? 'on' : 'off');
    } catch (e) {
      // Storage refused: the choice holds for this page only.
    }
    $('screen-reader').setAttribute('aria-pressed', String(on));
    if (term) term.options.screenReaderMode = on;
  }

  function makeTerminal() {
    term = new Terminal({
      cols: 80, rows: 25, theme: kPcTheme, fontFamily: 'monospace', fontSize: 16,
      cursorBlink: !window.matchMedia('(prefers-reduced-motion: reduce)').matches,
      scrollback: kScrollbackLines, allowProposedApi: false, convertEol: false,
      drawBoldTextInBrightColors: false, minimumContrastRatio: 1,
      screenReaderMode: screenReaderWanted(),
    });
    term.open($('terminal'));
    term.onData((data) => send('k' + data));
    // The terminal keeps Tab, Escape and the F-keys for the door; Shift-Tab,
    // which the door has no use for, is the way out to the page.
    term.attachCustomKeyEventHandler((e) => {
      if (e.key !== 'Tab' || !e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return true;
      if (e.type === 'keydown') {
        e.preventDefault();
        $('detach').focus();
      }
      return false;
    });
    window.addEventListener('resize', fitTerminal);
    window.addEventListener('orientationchange', fitTerminal);
    const keys = $('sysop-keys');
    for (const [label, bytes, meaning, ask] of kSysopKeys) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      if (meaning) b.title = label + ' - ' + meaning;
      if (ask) b.className = 'asks';
      b.addEventListener('click', () => {
        if (!ask || window.confirm(ask + ' ' + attachedNode + '?')) send('k' + bytes);
        term.focus();
      });
      keys.appendChild(b);
    }
    if (!('ontouchstart' in window)) keys.classList.add('touch-only');
  }

  function attachTo(node) {
    resume = null;
    send((readOnly || $('watch-only').checked ? 'w' : 'a') + node);
  }

  function showConsole(node, watch) {
    attachedNode = node;
    watching = watch;
    resume = null;
    if (!term) makeTerminal();
    term.reset();
    $('console-others').textContent = '';
    term.options.disableStdin = watch;
    $('sysop-keys').hidden = watch;
    $('console-title').textContent = 'Node ' + node + (watch ? ' - watching, keys are not sent' : '');
    $('list-view').hidden = true;
    $('console-view').hidden = false;
    fitTerminal();
    term.focus();
  }

  // Back at the list the focus is on the node just left, so the keyboard
  // carries on where it was.
  function backToList(reason) {
    const left = attachedNode;
    attachedNode = 0;
    const focusWasInConsole = $('console-view').contains(document.activeElement);
    $('console-view').hidden = true;
    $('list-view').hidden = false;
    $('notice').textContent = reason || '';
    if (!focusWasInConsole) return;
    const row = document.querySelector('#door-rows tr[data-node="' + left + '"] button');
    (row || document.querySelector('#door-rows button') || $('main')).focus();
  }

  function onMessage(event) {
    if (event.data instanceof ArrayBuffer) {
      // A program the door handed this console to (a shell, an editor).
      if (term && attachedNode) term.write(new Uint8Array(event.data));
      return;
    }
    const text = String(event.data);
    const kind = text.charAt(0);
    const rest = text.slice(1);
    if (kind === 'n') showList(JSON.parse(rest));
    else if (kind === 'a') showConsole(Number(rest), false);
    else if (kind === 'w') showConsole(Number(rest), true);
    else if (kind === 'r') showReadOnly();
    else if (kind === 'c') showNodeViewers(JSON.parse(rest));
    // The message base's state, for the Messages view and its banner.
    else if (kind === 'm') document.dispatchEvent(new CustomEvent('yakka-messages', { detail: JSON.parse(rest) }));
    else if (kind === 's') { if (term && attachedNode) term.write(rest); }
    else if (kind === 'b') {
      const now = Date.now();
      if (now - lastBell >= kBellEveryMs) {
        lastBell = now;
        beep(1);
      }
    }
    else if (kind === 'd') { resume = null; backToList(rest); }
  }

  // Who else has this node open in a page.
  function showNodeViewers(others) {
    const names = others.map((o) => o.user + (o.watching ? ' (watching)' : ''));
    $('console-others').textContent = names.length ? 'Also here: ' + names.join(', ') : '';
  }

  function showReadOnly() {
    readOnly = true;
    $('watch-only').checked = true;
    $('watch-only').disabled = true;
    $('watch-only-label').textContent = 'This account may only watch';
  }

  function toLogin() {
    location.href = '/login?ended';
  }

  // While disconnected the list is not what runs now: it is marked so,
  // and no page is announced from it.
  function showDisconnected() {
    $('connection').textContent = 'Connection lost - trying again';
    document.body.classList.add('disconnected');
    $('door-rows').replaceChildren();
    timeInDoor.clear();
    $('no-doors').hidden = true;
    $('paging').replaceChildren();
    wasYelling = new Set();
    document.title = kTitle;
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws');
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      $('connection').textContent = 'Connected';
      document.body.classList.remove('disconnected');
      if (resume) send((resume.watch ? 'w' : 'a') + resume.node);
    };
    socket.onmessage = onMessage;
    socket.onclose = (event) => {
      if (loggingOut) return;
      if (event.code === kSessionEnded) {
        toLogin();
        return;
      }
      // A dropped connection is no choice of the sysop's: the node is
      // attached again once the server answers.
      if (attachedNode) {
        const node = attachedNode;
        const watch = watching;
        backToList('Connection lost');
        resume = { node: node, watch: watch };
      }
      showDisconnected();
      // The server may be back without this page's session: then the page
      // itself leads to the login.
      setTimeout(() => {
        fetch('/', { redirect: 'manual', cache: 'no-store' })
          .then((r) => { if (r.type === 'opaqueredirect') toLogin(); else connect(); })
          .catch(() => connect());
      }, 2000);
    };
  }

  $('detach').addEventListener('click', () => { resume = null; send('d'); });
  // The button says what the browser allows now, also after it was asked.
  function showAlertsState() {
    const permission = 'Notification' in window ? Notification.permission : 'denied';
    $('alerts').textContent = permission === 'granted' ? 'Alerts are on'
      : permission === 'denied' ? 'Alerts blocked by the browser' : 'Turn alerts on';
  }
  $('screen-reader').setAttribute('aria-pressed', String(screenReaderWanted()));
  $('screen-reader').addEventListener('click', () => {
    setScreenReader($('screen-reader').getAttribute('aria-pressed') !== 'true');
  });
  $('alerts').addEventListener('click', () => {
    if ('Notification' in window) Promise.resolve(Notification.requestPermission()).then(showAlertsState);
    beep(1);  // a click lets the page make sounds from now on
  });
  showAlertsState();

  function minutesAgo(seconds) {
    const m = Math.floor(seconds / 60);
    return m < 1 ? 'just now' : m < 120 ? m + ' min ago' : Math.floor(m / 60) + ' h ago';
  }

  // The list of this account's sessions, fetched each time it is opened.
  function showSessions() {
    if (!$('sessions').open) return;
    fetch('/api/sessions', { cache: 'no-store' })
      .then((r) => (r.ok ? r.json() : []))
      .then((sessions) => {
        $('session-rows').replaceChildren(...sessions.map((s) => {
          const li = document.createElement('li');
          li.textContent = (s.current ? 'This page, from ' : 'From ') + s.address + ': logged in ' +
            minutesAgo(s.age_s) + ', last used ' + minutesAgo(s.idle_s);
          return li;
        }));
      })
      .catch(() => {});
  }
  $('sessions').addEventListener('toggle', showSessions);
  for (const form of document.querySelectorAll('form[action="/logout"]')) {
    form.addEventListener('submit', () => { loggingOut = true; });
  }
  setInterval(showTimes, kTickMs);
  connect();
})();
