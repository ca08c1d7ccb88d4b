// The Messages and History views beside the list of nodes. Both read JSON
// from yakkaweb (/api/messages, /api/history); the message base's state
// comes over the console's WebSocket as it changes, so nothing here asks
// on a clock, and the list is read a page at a time. Every text from a caller
// goes into the page as textContent, never as HTML. The charts are plain
// SVG drawn here: a handful of bars needs no charting package, and SVG
// with a viewBox scales to a phone's width.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const kSvg = 'http://www.w3.org/2000/svg';
  // Rows a page of the list holds, and the most one request asks for.
  const kPageRows = 100;
  const kMaxRequestRows = 500;
  // In the order of the server's outcome_names; each stands out 3:1 from
  // the chart's black.
  const kOutcomeColours = ['#55ff55', '#ffff55', '#ff55ff', '#5555ff', '#ff5555', '#aaaaaa', '#8c8c8c', '#ffaa00',
                           '#aa5500', '#d02020', '#00aaaa', '#55ffff', '#00aa00', '#c080ff'];
  // The charts' labels are drawn 11 px high at one unit a pixel; this is
  // a wide character's width in them.
  const kLabelCharWidth = 6.6;
  const kWeekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

  let view = 'nodes';
  let consoleWasShown = false;
  let highestSeen = -1;
  let reading = 0;  // the message shown, 0 for none
  let listRequest = 0;  // the list's requests in order: an answer to an older one is dropped
  const selected = new Set();  // numbers of the messages ticked, kept as the list is drawn again

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  async function api(path, method) {
    const answer = await fetch(path, { method: method || 'GET', credentials: 'same-origin' });
    const data = JSON.parse(await answer.text());
    if (!answer.ok || data.error) throw new Error(data.error || ('HTTP ' + answer.status));
    return data;
  }

  // --- the views ---

  function build() {
    const nav = element('nav', undefined, 'views');
    nav.setAttribute('aria-label', 'Views');
    for (const [name, label] of [['nodes', 'Nodes'], ['messages', 'Messages'], ['history', 'History']]) {
      const b = element('button', label);
      b.type = 'button';
      b.id = 'view-' + name;
      b.addEventListener('click', () => show(name));
      nav.appendChild(b);
    }
    $('alerts').before(nav);
    const count = element('span', '', 'count');
    count.id = 'new-count';
    $('view-messages').appendChild(count);

    // The announcement is a button of its own: it leads to the Messages.
    const banner = element('p', '', 'message-banner');
    banner.id = 'message-banner';
    banner.setAttribute('role', 'alert');
    banner.hidden = true;
    const read = element('button', '', 'banner-open');
    read.type = 'button';
    read.id = 'message-banner-open';
    banner.appendChild(read);
    read.addEventListener('click', () => {
      banner.hidden = true;
      show('messages');
      $('main').focus();
    });
    $('paging').after(banner);

    const messages = element('section');
    messages.id = 'messages-view';
    messages.setAttribute('aria-label', 'Messages');
    messages.hidden = true;
    messages.innerHTML =
        '<form id="message-filter"><label>Board <input type="number" id="filter-board" min="1" max="200"></label> ' +
        '<label>To <input id="filter-to" maxlength="80"></label> ' +
        '<label><input type="checkbox" id="filter-new"> New only</label> ' +
        '<label>Search <input type="search" id="filter-search" maxlength="80"></label> ' +
        '<a id="messages-export" href="/api/messages.mbox" download="messages.mbox">Export as mbox</a> ' +
        '<button type="button" id="mark-selected">Mark selected</button> ' +
        '<button type="button" id="delete-selected">Delete selected</button></form>' +
        '<p id="messages-error" class="error" hidden></p>' +
        '<table id="messages"><thead><tr><th>#</th><th>Board</th><th>Date</th><th>From</th><th>To</th>' +
        '<th>Subject</th><th>State</th></tr></thead><tbody id="message-rows"></tbody></table>' +
        '<p id="no-messages" hidden>No messages.</p>' +
        '<p id="messages-shown" role="status"></p>' +
        '<button type="button" id="messages-more" hidden></button>' +
        '<article id="message" tabindex="-1" aria-labelledby="message-head" hidden><pre id="message-head"></pre><pre id="message-text"></pre>' +
        '<div class="message-actions"><button type="button" id="message-mark">Mark received</button>' +
        '<button type="button" id="message-delete">Delete</button>' +
        '<button type="button" id="message-close">Close</button></div></article>';
    const history = element('section');
    history.id = 'history-view';
    history.setAttribute('aria-label', 'History');
    history.hidden = true;
    history.innerHTML = '<form id="history-range"><label>From <input type="date" id="history-since"></label> ' +
                        '<label>to <input type="date" id="history-until"></label> <button type="submit">Show</button></form>' +
                        '<p id="history-error" class="error" hidden></p><div id="history"></div>';
    $('console-view').after(messages, history);
    $('history-range').addEventListener('submit', (e) => {
      e.preventDefault();
      loadHistory();
    });

    $('message-filter').addEventListener('input', filterChanged);
    $('messages-more').addEventListener('click', loadOlder);
    document.addEventListener('yakka-messages', (e) => baseChanged(e.detail));
    $('message-filter').addEventListener('submit', (e) => e.preventDefault());
    $('mark-selected').addEventListener('click', () => actOnSelected('mark'));
    $('delete-selected').addEventListener('click', () => actOnSelected('delete'));
    $('message-close').addEventListener('click', closeMessage);
    $('message-mark').addEventListener('click', () => act('mark'));
    $('message-delete').addEventListener('click', () => {
      if (window.confirm('Delete message ' + reading + '?')) act('delete');
    });
  }

  function show(name) {
    if (view === 'nodes') consoleWasShown = !$('console-view').hidden;
    view = name;
    $('list-view').hidden = name !== 'nodes' || consoleWasShown;
    $('console-view').hidden = name !== 'nodes' || !consoleWasShown;
    $('messages-view').hidden = name !== 'messages';
    $('history-view').hidden = name !== 'history';
    for (const v of ['nodes', 'messages', 'history']) {
      $('view-' + v).classList.toggle('current', v === name);
      if (v === name) $('view-' + v).setAttribute('aria-current', 'page');
      else $('view-' + v).removeAttribute('aria-current');
    }
    if (name === 'messages') loadMessages();
    if (name === 'history') loadHistory();
  }

  function failed(id, error) {
    $(id).textContent = error.message;
    $(id).hidden = false;
  }

  // --- messages ---

  // `state.added`: the messages stored since the state before.
  function announce(state) {
    const newest = state.added.filter((m) => m.number > highestSeen && highestSeen >= 0 && !m.received);
    highestSeen = Math.max(highestSeen, state.highest);
    if (newest.length === 0) return;
    const m = newest[newest.length - 1];
    const text = 'New message ' + m.number + ' from ' + m.from + ': ' + m.subject;
    $('message-banner-open').textContent = text;
    $('message-banner').hidden = false;
    if ('Notification' in window && Notification.permission === 'granted') {
      new Notification('New message on the BBS', { body: m.from + ': ' + m.subject, tag: 'message-' + m.number });
    }
  }

  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  // A row for a message: its number is the button that opens it, so Tab
  // reaches every message; a click anywhere in the row does the same.
  function makeRow(number) {
    const tr = element('tr');
    tr.dataset.number = String(number);
    const open = element('button', String(number), 'row-open');
    open.type = 'button';
    open.setAttribute('aria-label', 'Open message ' + number);
    const first = tr.appendChild(element('td'));
    first.appendChild(selectBox(number));
    first.appendChild(open);
    for (let i = 0; i < 6; ++i) tr.appendChild(element('td'));
    tr.addEventListener('click', () => openMessage(number));
    return tr;
  }

  // Updated in place, newest first: rows are kept by number and only what
  // changed is written.

  // The filter as the server takes it for the export, and as the list is
  // filtered here: the same rules, so the export holds what the list shows.
  function filterQuery() {
    const q = new URLSearchParams();
    if ($('filter-board').value) q.set('board', $('filter-board').value);
    if ($('filter-to').value.trim()) q.set('to', $('filter-to').value);
    if ($('filter-new').checked) q.set('new', '1');
    if ($('filter-search').value) q.set('search', $('filter-search').value);
    return q;
  }

  function filterChanged() {
    const q = filterQuery().toString();
    $('messages-export').href = '/api/messages.mbox' + (q ? '?' + q : '');
    loadMessages();
  }

  function shownRows() {
    return Array.from($('message-rows').children);
  }

  // `count` rows of the list the filter lets through, newest first, from
  // below `before` (0: the newest), in requests of at most
  // kMaxRequestRows; the answer's counts with every row asked for.
  async function fetchRows(count, before) {
    let rows = [];
    let page;
    do {
      const q = filterQuery();
      q.set('limit', String(Math.min(kMaxRequestRows, count - rows.length)));
      if (before) q.set('before', String(before));
      page = await api('/api/messages?' + q.toString());
      rows = rows.concat(page.messages);
      if (page.messages.length) before = page.messages[page.messages.length - 1].number;
    } while (page.more && page.messages.length && rows.length < count);
    page.messages = rows;
    return page;
  }

  // Draws the rows in place, newest first: rows are kept by number and
  // only what changed is written. `older`: the rows come below those shown.
  function showList(page, older) {
    $('new-count').textContent = page.new > 0 ? ' (' + page.new + ' new)' : '';
    const body = $('message-rows');
    const rows = new Map();
    if (!older) for (const tr of body.children) rows.set(Number(tr.dataset.number), tr);
    let at = older ? null : body.firstElementChild;
    for (const m of page.messages) {
      let tr = rows.get(m.number);
      rows.delete(m.number);
      if (!tr) tr = makeRow(m.number);
      if (tr !== at) body.insertBefore(tr, at);
      else at = at.nextElementSibling;
      const state = m.received ? 'received' : 'new';
      if (tr.className !== state) tr.className = state;
      const texts = [m.board, m.date + ' ' + m.time, m.from, m.to, m.subject,
                     m.damaged ? 'damaged' : (m.received ? 'received' : 'new')];
      texts.forEach((text, i) => setText(tr.children[i + 1], String(text)));
    }
    for (const tr of rows.values()) tr.remove();
    const shown = body.children.length;
    $('no-messages').hidden = shown > 0;
    setText($('messages-shown'), shown > 0 && page.matching > shown
      ? 'Showing the newest ' + shown + ' of ' + page.matching + ' messages' : '');
    const more = $('messages-more');
    more.hidden = !page.more;
    setText(more, 'Show ' + Math.min(kPageRows, page.matching - shown) + ' older messages');
    // Damage the reader found in the base, for the sysop to see.
    $('messages-error').textContent = page.problems.join('\n');
    $('messages-error').hidden = page.problems.length === 0;
  }

  // A tick box in the number's cell: ticking it never opens the message.
  function selectBox(number) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.className = 'select';
    box.checked = selected.has(number);
    box.setAttribute('aria-label', 'Select message ' + number);
    box.addEventListener('click', (e) => e.stopPropagation());
    box.addEventListener('change', () => { if (box.checked) selected.add(number); else selected.delete(number); });
    return box;
  }

  // The ticked messages the list shows now, one request each, in order.
  async function actOnSelected(action) {
    const numbers = shownRows().map((tr) => Number(tr.dataset.number)).filter((n) => selected.has(n))
      .sort((a, b) => a - b);
    if (numbers.length === 0) return;
    if (action === 'delete' && !window.confirm('Delete ' + numbers.length + ' messages?')) return;
    $('messages-error').hidden = true;
    try {
      for (const n of numbers) {
        await api('/api/messages/' + n + '/' + action, 'POST');
        if (action === 'delete') selected.delete(n);
        if (action === 'delete' && n === reading) closeMessage();
      }
    } catch (e) {
      await loadMessages(shownRows().length);
      failed('messages-error', e);
      return;
    }
    loadMessages(shownRows().length);
  }

  // The base changed (or this is the page's first word of it): the count
  // and the banner follow, and the list shown is read again as far as it
  // reaches.
  function baseChanged(state) {
    announce(state);
    $('new-count').textContent = state.new > 0 ? ' (' + state.new + ' new)' : '';
    if (view === 'messages') loadMessages(shownRows().length);
  }

  // The newest rows, as many as `count` (a page at least).
  async function loadMessages(count) {
    const mine = ++listRequest;
    try {
      const page = await fetchRows(Math.max(kPageRows, count || 0), 0);
      if (mine !== listRequest) return;
      $('messages-error').hidden = true;
      highestSeen = Math.max(highestSeen, page.highest);
      showList(page, false);
    } catch (e) {
      if (mine === listRequest) failed('messages-error', e);
    }
  }

  // The next page below the rows shown; the keyboard goes on at its first
  // row, where the reading left off.
  async function loadOlder() {
    const rows = shownRows();
    if (rows.length === 0) return;
    const mine = ++listRequest;
    try {
      const page = await fetchRows(kPageRows, Number(rows[rows.length - 1].dataset.number));
      if (mine !== listRequest) return;
      showList(page, true);
      const first = rows[rows.length - 1].nextElementSibling;
      if (first && $('messages-view').contains(document.activeElement)) first.querySelector('button').focus();
    } catch (e) {
      if (mine === listRequest) failed('messages-error', e);
    }
  }

  // `focus`: the message takes the focus, as when it is opened from the
  // list; after marking it the focus stays on the buttons.
  async function openMessage(number, focus = true) {
    try {
      const m = await api('/api/messages/' + number);
      reading = number;
      $('message-head').textContent =
          'Message ' + m.number + ' on board ' + m.board + (m.received ? ' (received)' : ' (new)') + '\n' +
          'Date    : ' + m.date + ' ' + m.time + '\nFrom    : ' + m.from + '\nTo      : ' + m.to +
          '\nSubject : ' + m.subject;
      $('message-text').textContent = m.lines.join('\n');
      $('message-mark').disabled = m.received;
      $('message').hidden = false;
      $('message').scrollIntoView({ block: 'nearest' });
      if (focus) $('message').focus();
    } catch (e) {
      failed('messages-error', e);
    }
  }

  // The focus goes back to the list, on the message's row when it is
  // still there.
  function closeMessage() {
    const closed = reading;
    const hadFocus = $('message').contains(document.activeElement);
    reading = 0;
    $('message').hidden = true;
    if (!hadFocus) return;
    const row = document.querySelector('#message-rows tr[data-number="' + closed + '"] button');
    (row || document.querySelector('#message-rows button') || $('main')).focus();
  }

  async function act(action) {
    try {
      await api('/api/messages/' + reading + '/' + action, 'POST');
      if (action === 'delete') {
        await loadMessages(shownRows().length);
        closeMessage();
      } else {
        openMessage(reading, false);
        loadMessages(shownRows().length);
      }
    } catch (e) {
      failed('messages-error', e);
    }
  }

  // --- history ---

  function svg(width, height) {
    const s = document.createElementNS(kSvg, 'svg');
    s.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
    s.setAttribute('class', 'chart');
    return s;
  }

  function shape(parent, tag, attributes, text) {
    const e = document.createElementNS(kSvg, tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }

  // "Sun\n08:00-\n22:00" as "Sun 08:00-22:00".
  function oneLine(label) {
    return label.replace(/-\n/g, '-').replace(/\n/g, ' ');
  }

  // A label's lines, broken at spaces where a line is wider than `room`.
  function labelLines(label, room) {
    const lines = [];
    for (const line of label.split('\n')) {
      let current = '';
      for (const word of line.split(' ')) {
        const joined = current ? current + ' ' + word : word;
        if (current && joined.length * kLabelCharWidth > room) {
          lines.push(current);
          current = word;
        } else {
          current = joined;
        }
      }
      lines.push(current);
    }
    return lines;
  }

  // Bars of stacked parts: `bars` is a list of {label, parts: [numbers]};
  // `shade(i)` marks bars drawn on a lighter ground (the page hours);
  // `partNames` names the parts in the table under the chart. The chart is
  // drawn one unit a pixel of the space it has (up to 600), so its labels
  // stay readable on a phone: they break into lines to keep within their
  // bar, and where they still do not fit only every n-th is shown.
  function barChart(title, bars, colours, shade, partNames) {
    const room = $('history').clientWidth;
    const width = room > 0 ? Math.max(300, Math.min(600, room)) : 600;
    const left = 34, top = 10;
    const step = (width - left - 6) / bars.length;
    const labels = bars.map((b) => labelLines(b.label || '', step - 4));
    const widest = Math.max(1, ...labels.flat().map((l) => l.length * kLabelCharWidth + 4));
    const every = Math.max(1, Math.ceil(widest / step));
    const lines = Math.max(1, ...labels.map((l) => l.length));
    const bottom = 22 + 13 * lines, height = 186 + bottom;
    const most = Math.max(1, ...bars.map((b) => b.parts.reduce((a, c) => a + c, 0)));
    const s = svg(width, height);
    // The figure's table holds the numbers: to a screen reader the drawing
    // is one image with the chart's name.
    s.setAttribute('role', 'img');
    s.setAttribute('aria-label', title);
    shape(s, 'text', { x: 2, y: top + 10, class: 'axis' }, String(most));
    shape(s, 'text', { x: 2, y: height - bottom, class: 'axis' }, '0');
    bars.forEach((b, i) => {
      const x = left + i * step;
      if (shade && shade(i)) shape(s, 'rect', { x, y: top, width: step, height: height - top - bottom, class: 'shade' });
      let y = height - bottom;
      b.parts.forEach((value, p) => {
        if (value <= 0) return;
        const h = value * (height - top - bottom) / most;
        y -= h;
        const r = shape(s, 'rect', { x: x + step * 0.1, y, width: step * 0.8, height: h, fill: colours[p % colours.length] });
        shape(r, 'title', {}, oneLine(b.label) + ': ' + value);
      });
      if (b.label && i % every === 0) {
        const text = shape(s, 'text', { x: x + step / 2, y: height - bottom + 16, class: 'label', 'text-anchor': 'middle' });
        labels[i].forEach((part, n) => shape(text, 'tspan', { x: x + step / 2, dy: n === 0 ? 0 : 13 }, part));
      }
    });
    const figure = element('figure');
    figure.appendChild(element('figcaption', title));
    figure.appendChild(s);
    figure.appendChild(chartTable(bars, partNames));
    return figure;
  }

  // The chart's numbers as a table, folded away under the drawing.
  function chartTable(bars, partNames) {
    const details = element('details', undefined, 'chart-numbers');
    details.appendChild(element('summary', 'The numbers'));
    const table = details.appendChild(element('table'));
    const head = table.appendChild(element('thead')).appendChild(element('tr'));
    for (const t of ['', 'Pages']) head.appendChild(element('th', t));
    head.firstChild.textContent = 'Bar';
    const body = table.appendChild(element('tbody'));
    for (const b of bars) {
      const total = b.parts.reduce((a, c) => a + c, 0);
      let parts = '';
      if (partNames && total > 0) {
        parts = ' (' + b.parts.map((n, p) => (n > 0 ? partNames[p] + ': ' + n : '')).filter((t) => t).join(', ') + ')';
      }
      const tr = body.appendChild(element('tr'));
      tr.appendChild(element('th', oneLine(b.label))).scope = 'row';
      tr.appendChild(element('td', String(total) + parts));
    }
    return details;
  }

  // "1 page", "2 pages".
  function count(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  function minutes(m) {
    return String(Math.floor(m / 60)).padStart(2, '0') + ':' + String(m % 60).padStart(2, '0');
  }

  function inHours(hours, weekday, minute) {
    const s = hours.start[weekday], e = hours.end[weekday];
    return e >= s ? minute >= s && minute <= e : minute >= s || minute <= e;
  }

  function drawHistory(h) {
    const root = $('history');
    root.replaceChildren();
    const total = element('p', count(h.pages, 'page', 'pages') + ', ' + count(h.messages, 'message', 'messages') +
                          ' left, ' + count(h.chats, 'chat', 'chats') + ' (' +
                          count(h.chat_minutes, 'minute', 'minutes') + ')', 'summary');
    root.appendChild(total);
    if (h.approximate > 0) {
      root.appendChild(element('p', h.approximate + ' pages were read from the event log: their dates are estimates.', 'note'));
    }
    if (h.bad_lines > 0) {
      root.appendChild(element('p', h.bad_lines + ' of ' + h.lines + ' log lines were not event lines and were skipped.', 'note'));
    }
    const legend = element('ul', undefined, 'legend');
    h.outcome_names.forEach((name, i) => {
      if (h.outcomes[i] === 0) return;  // of all outcomes, only those that happened
      const li = element('li', name + ': ' + h.outcomes[i]);
      li.style.setProperty('--swatch', kOutcomeColours[i]);
      legend.appendChild(li);
    });
    root.appendChild(legend);

    root.appendChild(barChart('Pages per day, ' + h.days[0].date + ' to ' + h.days[h.days.length - 1].date,
                              h.days.map((d) => ({ label: d.date.slice(5), parts: d.outcomes })), kOutcomeColours,
                              undefined, h.outcome_names));
    const today = new Date().getDay();
    root.appendChild(barChart('Pages by hour of day (shaded: today\'s page hours, ' +
                              minutes(h.hours.start[today]) + ' to ' + minutes(h.hours.end[today]) + ')',
                              h.by_hour.map((n, i) => ({ label: String(i), parts: [n] })), ['#55ffff'],
                              (i) => inHours(h.hours, today, i * 60 + 30)));
    root.appendChild(barChart('Pages by weekday (page hours under the day)',
                              h.by_weekday.map((n, i) => ({ label: kWeekdays[i] + '\n' + minutes(h.hours.start[i]) + '-\n' +
                                                                   minutes(h.hours.end[i]), parts: [n] })), ['#55ffff']));
    const happened = h.outcomes.map((n, i) => i).filter((i) => h.outcomes[i] > 0);
    root.appendChild(barChart('How pages ended',
                              happened.map((i) => ({ label: h.outcome_names[i], parts: [h.outcomes[i]] })),
                              [], undefined));
    // Each outcome's bar in its own colour.
    const ended = root.lastChild.querySelectorAll('rect');
    happened.forEach((i, bar) => { if (ended[bar]) ended[bar].setAttribute('fill', kOutcomeColours[i]); });
    const chatLabels = h.chat_bounds.map((b) => '<' + b + ' min').concat(['\u2265' + h.chat_bounds[h.chat_bounds.length - 1] + ' min']);
    root.appendChild(barChart('Chat lengths', h.chat_lengths.map((n, i) => ({ label: chatLabels[i], parts: [n] })), ['#55ff55']));

    const table = element('table', undefined, 'recent');
    const head = element('tr');
    for (const t of ['When', 'Node', 'Caller', 'Outcome', 'Reason', 'Answered by']) head.appendChild(element('th', t));
    table.appendChild(element('thead')).appendChild(head);
    const body = element('tbody');
    body.id = 'recent-pages';
    for (const p of h.recent) {
      const tr = element('tr');
      let outcome = p.outcome;
      if (p.chat_minutes >= 0) outcome += ' (' + p.chat_minutes + ' min)';
      if (p.message) outcome += ', left a message';
      const when = p.date + ' ' + p.time + (p.approximate ? ' (estimated)' : '');
      for (const t of [when, p.node > 0 ? String(p.node) : '', p.caller, outcome, p.reason, p.answered_by]) {
        tr.appendChild(element('td', t));
      }
      body.appendChild(tr);
    }
    table.appendChild(body);
    root.appendChild(element('h2', 'Last pages'));
    root.appendChild(table);
  }

  async function loadHistory() {
    $('history-error').hidden = true;
    try {
      const range = [];
      if ($('history-since').value) range.push('since=' + $('history-since').value);
      if ($('history-until').value) range.push('until=' + $('history-until').value);
      drawHistory(await api('/api/history' + (range.length ? '?' + range.join('&') : '')));
    } catch (e) {
      failed('history-error', e);
    }
  }

  build();
  show('nodes');
})();
