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

  // The bytes a PC terminal sends for the sysop's keys, for the button row.
  const kSysopKeys = [
    ['Esc', '\x1b'], ['Enter', '\r'],
    ['Alt-K', '\x1bk'], ['Alt-I', '\x1bi'], ['Alt-S', '\x1bs'], ['Alt-W', '\x1bw'],
    ['Alt-C', '\x1bc'], ['Alt-V', '\x1bv'], ['Alt-J', '\x1bj'], ['Alt-H', '\x1bh'],
    ['\u2191', '\x1b[A'], ['\u2193', '\x1b[B'], ['\u2190', '\x1b[D'], ['\u2192', '\x1b[C'],
    ['F1', '\x1bOP'], ['F2', '\x1bOQ'], ['F3', '\x1bOR'], ['F4', '\x1bOS'],
    ['F5', '\x1b[15~'], ['F6', '\x1b[17~'], ['F7', '\x1b[18~'], ['F8', '\x1b[19~'],
    ['F9', '\x1b[20~'], ['F10', '\x1b[21~'],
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

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(message);
  }

  function formatTime(seconds) {
    const m = Math.floor(seconds / 60);
    const s = seconds % 60;
    return m + ':' + String(s).padStart(2, '0');
  }

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }

  function showList(doors) {
    const body = $('door-rows');
    body.replaceChildren();
    for (const d of doors) {
      const tr = document.createElement('tr');
      tr.dataset.node = String(d.node);
      if (d.yelling) tr.className = 'yelling';
      cell(tr, String(d.node));
      cell(tr, d.caller);
      cell(tr, d.city);
      cell(tr, d.yelling ? d.stage + ' - paging!' : d.stage);
      cell(tr, d.reason);
      cell(tr, formatTime(d.seconds));
      tr.addEventListener('click', () => attachTo(d.node));
      body.appendChild(tr);
    }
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
  // and the banner at the top.
  function announcePages(doors) {
    const yelling = new Set();
    const banner = [];
    for (const d of doors) {
      if (!d.yelling) continue;
      yelling.add(d.node);
      banner.push('Node ' + d.node + ': ' + d.caller + ' is paging' + (d.reason ? ' - ' + d.reason : ''));
      if (wasYelling.has(d.node)) continue;
      beep(4);
      if ('Notification' in window && Notification.permission === 'granted') {
        new Notification('Node ' + d.node + ' is paging', { body: d.caller + ': ' + d.reason, tag: 'node-' + d.node });
      }
    }
    wasYelling = yelling;
    $('paging').textContent = banner.join('\n');
    $('paging').hidden = banner.length === 0;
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

  function makeTerminal() {
    term = new Terminal({
      cols: 80, rows: 25, theme: kPcTheme, fontFamily: 'monospace', fontSize: 16,
      cursorBlink: true, scrollback: kScrollbackLines, allowProposedApi: false, convertEol: false,
      drawBoldTextInBrightColors: false, minimumContrastRatio: 1,
    });
    term.open($('terminal'));
    term.onData((data) => send('k' + data));
    window.addEventListener('resize', fitTerminal);
    window.addEventListener('orientationchange', fitTerminal);
    const keys = $('sysop-keys');
    for (const [label, bytes] of kSysopKeys) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      b.addEventListener('click', () => { send('k' + bytes); term.focus(); });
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

  function backToList(reason) {
    attachedNode = 0;
    $('console-view').hidden = true;
    $('list-view').hidden = false;
    $('notice').textContent = reason || '';
    $('notice').hidden = !reason;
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
    $('no-doors').hidden = true;
    $('paging').hidden = true;
    wasYelling = new Set();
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
  $('alerts').addEventListener('click', () => {
    if ('Notification' in window) Notification.requestPermission();
    beep(1);  // a click lets the page make sounds from now on
  });
  connect();
})();
