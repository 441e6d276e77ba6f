// SPDX-License-Identifier: MIT
// The page of TORVAN's browser build: the frame's title, menu bar, canvas and message boxes as page
// elements; the browser's keys, pointer, focus and gamepads handed to the program's window
// services as events; the beeps on WebAudio's clock; the player's files in the browser's storage;
// downloads and opened recordings; the help library's panels. The program (torvan.js) calls the
// methods of Module.torvanPage; nothing here is loaded from another origin.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const CLIENT_WIDTH = 420;
  const CLIENT_HEIGHT = 416;
  const HOME = '/home/web_user';
  const REPLAYS = HOME + '/.local/share/torvan/replays';
  const STASH_KEY = 'torvan.opened';

  const $ = (id) => document.getElementById(id);
  const canvas = $('torvan-canvas');
  const context = canvas.getContext('2d', { alpha: false });

  // Virtual keys (the window services' VK_ values) and the scan codes the desktop's X server
  // gives, by the browser's key code.
  const VK = {
    BACKSPACE: 0x05, TAB: 0x06, NEWLINE: 0x08, SHIFT: 0x09, CTRL: 0x0A, ALT: 0x0B, ALTGRAF: 0x0C,
    PAUSE: 0x0D, CAPSLOCK: 0x0E, ESC: 0x0F, SPACE: 0x10, PAGEUP: 0x11, PAGEDOWN: 0x12, END: 0x13,
    HOME: 0x14, LEFT: 0x15, UP: 0x16, RIGHT: 0x17, DOWN: 0x18, PRINTSCRN: 0x19, INSERT: 0x1A,
    DELETE: 0x1B, SCRLLOCK: 0x1C, NUMLOCK: 0x1D, ENTER: 0x1E, F1: 0x20,
  };
  const KEYS = {
    Escape: [VK.ESC, 9], Backspace: [VK.BACKSPACE, 22], Tab: [VK.TAB, 23], Enter: [VK.NEWLINE, 36],
    ControlLeft: [VK.CTRL, 37], ControlRight: [VK.CTRL, 105], ShiftLeft: [VK.SHIFT, 50],
    ShiftRight: [VK.SHIFT, 62], AltLeft: [VK.ALT, 64], AltRight: [VK.ALTGRAF, 108], Space: [VK.SPACE, 65],
    CapsLock: [VK.CAPSLOCK, 66], NumLock: [VK.NUMLOCK, 77], ScrollLock: [VK.SCRLLOCK, 78],
    Home: [VK.HOME, 110], ArrowUp: [VK.UP, 111], PageUp: [VK.PAGEUP, 112], ArrowLeft: [VK.LEFT, 113],
    ArrowRight: [VK.RIGHT, 114], End: [VK.END, 115], ArrowDown: [VK.DOWN, 116], PageDown: [VK.PAGEDOWN, 117],
    Insert: [VK.INSERT, 118], Delete: [VK.DELETE, 119], Pause: [VK.PAUSE, 127], PrintScreen: [VK.PRINTSCRN, 107],
    NumpadEnter: [VK.ENTER, 104], F11: [0x2A, 95], F12: [0x2B, 96],
    Minus: [0, 20], Equal: [0, 21], BracketLeft: [0, 34], BracketRight: [0, 35], Semicolon: [0, 47],
    Quote: [0, 48], Backquote: [0, 49], Backslash: [0, 51], Comma: [0, 59], Period: [0, 60], Slash: [0, 61],
    NumpadMultiply: [0, 63], NumpadSubtract: [0, 82], NumpadAdd: [0, 86], NumpadDecimal: [0, 91],
    NumpadDivide: [0, 106],
  };
  for (let i = 1; i <= 10; ++i) KEYS['F' + i] = [VK.F1 + i - 1, 66 + i];
  '1234567890'.split('').forEach((d, i) => { KEYS['Digit' + d] = [0, 10 + i]; });
  'qwertyuiop'.split('').forEach((c, i) => { KEYS['Key' + c.toUpperCase()] = [0, 24 + i]; });
  'asdfghjkl'.split('').forEach((c, i) => { KEYS['Key' + c.toUpperCase()] = [0, 38 + i]; });
  'zxcvbnm'.split('').forEach((c, i) => { KEYS['Key' + c.toUpperCase()] = [0, 52 + i]; });
  const NUMPAD = [90, 87, 88, 89, 83, 84, 85, 79, 80, 81];
  for (let i = 0; i <= 9; ++i) KEYS['Numpad' + i] = [0, NUMPAD[i]];

  const BROWSER_KEYS = new Set(['F3', 'F5', 'F6', 'F7', 'F12', 'Tab']);

  // The character a key gives, as the desktop's toolkit gives it.
  function characterOf(event) {
    switch (event.code) {
      case 'Enter': case 'NumpadEnter': return 13;
      case 'Backspace': return 8;
      case 'Tab': return 9;
      case 'Escape': return 27;
      case 'Delete': return 127;
      default: break;
    }
    if (event.key.length !== 1) return 0;
    const code = event.key.codePointAt(0);
    return code < 0x10000 ? code : 0;
  }

  const events = [];
  let wake = null;
  function post(kind, a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0) {
    events.push([kind, a, b, c, d, e, f, g]);
    if (wake) { const w = wake; wake = null; w(); }
  }
  const EVENT = {
    KEY: 1, MOUSE: 2, LEAVE: 3, FOCUS_LOST: 4, COMMAND: 5, HELP: 7, BOX: 8, PAD: 9,
    HOLD_CLOCK: 10, TICKS: 11,
  };

  // ---- what a test may read, with ?test (nothing of it is there otherwise)
  const observer = testing ? {
    tones: [], boxes: [], ticks: 0, firstPaint: false, exitStatus: null, messages: [],
    captures: new Map(), wanted: new Set(), durations: [], ticksWaiting: [],
    // The canvas's pels right after the tick of that number was dispatched (RGBA, top row first).
    captureAtTick(n) { this.wanted.add(n); return new Promise((resolve) => { this.captures.set(n, resolve); }); },
    picture() { return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data); },
    // The game's phase, level, score, pause, and its replay's state and ticks.
    state() { return JSON.parse(Module.UTF8ToString(Module._torvan_test_state())); },
    // A level's intro shown at once, as the screenshot tour reaches it; a score set directly.
    showIntro(level) { return Module._torvan_test_show_intro(level) === 1; },
    setScore(score) { return Module._torvan_test_set_score(score) === 1; },
    // While held, the timers tick only when tick(n) asks: n rounds, each dispatched and shown
    // before the next; the promise resolves when they are.
    holdClock(on) { post(EVENT.HOLD_CLOCK, on ? 1 : 0); },
    tick(n = 1) {
      if (n <= 0) return Promise.resolve();
      return new Promise((resolve) => { this.ticksWaiting.push(resolve); post(EVENT.TICKS, n); });
    },
    // Milliseconds each timer tick's dispatch took, drawing and showing included.
    tickDurations() { return this.durations.slice(); },
    clearTickDurations() { this.durations = []; },
  } : null;
  if (observer) window.torvanTest = observer;

  // ---- the frame, its menu and the canvas
  let zoom = 1;
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const frame = $('torvan-frame');
    const chrome = frame.offsetHeight - canvas.offsetHeight;
    const fullscreen = document.fullscreenElement === $('torvan-client');
    const width = fullscreen ? screen.width : window.innerWidth - 16;
    const height = fullscreen ? screen.height : window.innerHeight - chrome - 60;
    zoom = Math.max(1, Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height)));
    canvas.style.width = (canvas.width * zoom / ratio) + 'px';
    canvas.style.height = (canvas.height * zoom / ratio) + 'px';
    placeOverlay();
  }
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', layOut);

  const menu = { titles: [], open: -1, active: -1, items: new Map() };
  function mnemonicHtml(element, text) {
    const at = text.indexOf('~');
    element.textContent = '';
    if (at < 0) { element.textContent = text; return ''; }
    element.append(text.slice(0, at));
    const letter = document.createElement('span');
    letter.className = 'torvan-mnemonic';
    letter.textContent = text.charAt(at + 1);
    element.append(letter, text.slice(at + 2));
    return text.charAt(at + 1).toLowerCase();
  }
  function closeMenu() {
    if (menu.open < 0) return;
    const title = menu.titles[menu.open];
    title.element.classList.remove('open');
    title.list.hidden = true;
    menu.open = -1;
    menu.active = -1;
  }
  function openMenu(index) {
    closeMenu();
    const title = menu.titles[index];
    if (!title) return;
    menu.open = index;
    title.element.classList.add('open');
    title.list.style.left = title.element.offsetLeft + 'px';
    title.list.hidden = false;
    setActive(-1);
  }
  function setActive(index) {
    const title = menu.titles[menu.open];
    if (!title) return;
    title.entries.forEach((entry, i) => entry.element.classList.toggle('active', i === index));
    menu.active = index;
  }
  function choose(entry) {
    closeMenu();
    if (boxOpen) return;
    if (entry.element.getAttribute('aria-disabled') === 'true') return;
    post(EVENT.COMMAND, entry.id);
    canvas.focus();
  }
  function menuKey(event) {
    const title = menu.titles[menu.open];
    const key = event.key.toLowerCase();
    if (event.key === 'Escape') closeMenu();
    else if (event.key === 'ArrowDown') setActive((menu.active + 1) % title.entries.length);
    else if (event.key === 'ArrowUp') setActive((menu.active + title.entries.length - 1) % title.entries.length);
    else if (event.key === 'ArrowRight') openMenu((menu.open + 1) % menu.titles.length);
    else if (event.key === 'ArrowLeft') openMenu((menu.open + menu.titles.length - 1) % menu.titles.length);
    else if (event.key === 'Enter' && menu.active >= 0) choose(title.entries[menu.active]);
    else if (event.key === 'F1') post(EVENT.HELP, menu.active >= 0 ? title.entries[menu.active].id : 0), closeMenu();
    else {
      const entry = title.entries.find((e) => e.mnemonic === key);
      if (entry) choose(entry);
    }
  }
  document.addEventListener('mousedown', (event) => {
    if (menu.open >= 0 && !$('torvan-menu').contains(event.target)) closeMenu();
  });

  // ---- the player's storage
  let storage = 'unknown';  // 'kept', 'refused'
  let syncing = false, syncAgain = false;
  function tellNothingKept() {
    if (storage === 'refused') return;
    storage = 'refused';
    notice('This browser keeps nothing for this page: the scores, settings and recordings last only until the page is closed.');
  }
  function syncStorage() {
    if (storage === 'refused') return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    try {
      Module.FS.syncfs(false, (error) => {
        syncing = false;
        if (error) tellNothingKept(); else storage = 'kept';
        if (syncAgain) { syncAgain = false; syncStorage(); }
      });
    } catch (e) {
      syncing = false;
      tellNothingKept();
    }
  }
  function notice(text) {
    const element = $('torvan-notice');
    element.textContent = text;
    element.hidden = false;
  }

  // ---- downloads of the last and the best recording
  const downloadUrls = {};
  function offerDownloads() {
    for (const name of ['last', 'best']) {
      const link = $('torvan-download-' + name);
      let bytes = null;
      try { bytes = Module.FS.readFile(REPLAYS + '/' + name + '.tvr'); } catch (e) { bytes = null; }
      if (downloadUrls[name]) URL.revokeObjectURL(downloadUrls[name]);
      downloadUrls[name] = null;
      if (!bytes || bytes.length === 0) { link.hidden = true; continue; }
      downloadUrls[name] = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.href = downloadUrls[name];
      link.hidden = false;
    }
  }

  // ---- opening a recording: it is handed to the program as --replay FILE on a fresh start
  function openRecording(file) {
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => {
      const bytes = new Uint8Array(reader.result);
      let text = '';
      for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
      try {
        sessionStorage.setItem(STASH_KEY, JSON.stringify({ name: file.name, data: btoa(text) }));
      } catch (e) {
        notice('The recording ' + file.name + ' cannot be opened here: this browser keeps nothing for this page.');
        return;
      }
      const next = new URLSearchParams(location.search);
      next.delete('replay');
      next.set('opened', '1');
      location.search = next.toString();
    };
    reader.readAsArrayBuffer(file);
  }
  $('torvan-open').addEventListener('change', (event) => openRecording(event.target.files[0]));
  document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) openRecording(event.dataTransfer.files[0]);
  });

  // ---- message boxes
  let boxOpen = false;
  const BOX_BUTTONS = { 0: [['OK', 1]], 1: [['OK', 1], ['Cancel', 2]], 4: [['Yes', 6], ['No', 7]] };
  const BOX_ICONS = { 0x30: '\u2139', 0x20: '\u26a0', 0x40: '\u26d4' };
  function answerBox(value) {
    if (!boxOpen) return;
    boxOpen = false;
    $('torvan-box').hidden = true;
    post(EVENT.BOX, value);
  }

  // ---- help
  const help = { panels: new Map(), order: [], title: 'Help', history: [] };
  function parseHelp(text) {
    help.panels.clear();
    help.order = [];
    let panel = null, paragraph = null;
    for (const raw of text.split('\n')) {
      const line = raw.replace(/\r$/, '');
      if (line.startsWith('#')) continue;
      const head = /^\.panel\s+(\d+)\s*(.*)$/.exec(line);
      if (head) {
        const number = Number(head[1]);
        paragraph = null;
        if (help.panels.has(number)) { panel = null; continue; }
        panel = { number, title: head[2], blocks: [] };
        help.panels.set(number, panel);
        help.order.push(number);
        continue;
      }
      if (!panel) continue;
      if (line.trim() === '') { paragraph = null; continue; }
      if (line.startsWith('- ')) {
        paragraph = { item: true, text: line.slice(2) };
        panel.blocks.push(paragraph);
      } else if (paragraph) {
        paragraph.text += ' ' + line.trim();
      } else {
        paragraph = { item: false, text: line.trim() };
        panel.blocks.push(paragraph);
      }
    }
  }
  function renderSpans(parent, text) {
    const link = /\[\[(\d+)\|([^\]]*)\]\]/g;
    let at = 0, match;
    while ((match = link.exec(text)) !== null) {
      parent.append(text.slice(at, match.index));
      const number = Number(match[1]);
      if (help.panels.has(number)) {
        const a = document.createElement('a');
        a.textContent = match[2];
        a.href = '#help-' + number;
        a.addEventListener('click', (event) => { event.preventDefault(); showPanel(number, true); });
        parent.append(a);
      } else {
        parent.append(match[2]);
      }
      at = link.lastIndex;
    }
    parent.append(text.slice(at));
  }
  function showHelpWindow() {
    $('torvan-help-title').textContent = help.title;
    $('torvan-help').hidden = false;
  }
  function showPanel(number, remember) {
    const panel = help.panels.get(number);
    if (!panel) return false;
    const article = $('torvan-help-panel');
    article.textContent = '';
    const heading = document.createElement('h2');
    heading.textContent = panel.title;
    article.append(heading);
    let list = null;
    for (const block of panel.blocks) {
      if (block.item) {
        if (!list) { list = document.createElement('ul'); article.append(list); }
        const li = document.createElement('li');
        renderSpans(li, block.text);
        list.append(li);
      } else {
        list = null;
        const p = document.createElement('p');
        renderSpans(p, block.text);
        article.append(p);
      }
    }
    if (remember && help.current !== undefined) help.history.push(help.current);
    help.current = number;
    article.dataset.panel = String(number);
    showHelpWindow();
    return true;
  }
  function showIndex() {
    const article = $('torvan-help-panel');
    article.textContent = '';
    const heading = document.createElement('h2');
    heading.textContent = 'Index';
    const list = document.createElement('ul');
    for (const number of help.order) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.textContent = help.panels.get(number).title;
      a.href = '#help-' + number;
      a.addEventListener('click', (event) => { event.preventDefault(); showPanel(number, true); });
      li.append(a);
      list.append(li);
    }
    article.append(heading, list);
    article.dataset.panel = 'index';
    showHelpWindow();
  }
  // How to use the help itself, as the desktop's viewer shows it for "Help For Help".
  function showUsingHelp() {
    const article = $('torvan-help-panel');
    article.textContent = '';
    const heading = document.createElement('h2');
    heading.textContent = 'Using help';
    const first = document.createElement('p');
    first.textContent = 'Help shows one panel at a time. Underlined words are links: click one to go to the panel it names.';
    const list = document.createElement('ul');
    for (const text of ['Back returns to the panel shown before.', 'Index lists every panel of the help.',
      'Press F1 in the game window for help on the game, or on a highlighted menu item for help on that command.']) {
      const item = document.createElement('li');
      item.textContent = text;
      list.append(item);
    }
    const last = document.createElement('p');
    last.append('Start with the ');
    const index = document.createElement('a');
    index.textContent = 'index';
    index.href = '#help-index';
    index.addEventListener('click', (event) => { event.preventDefault(); showIndex(); });
    last.append(index, '.');
    article.append(heading, first, list, last);
    article.dataset.panel = 'using';
    showHelpWindow();
  }
  function closeHelp() { $('torvan-help').hidden = true; canvas.focus(); }
  $('torvan-help-close').addEventListener('click', closeHelp);
  // Esc in the help closes it, as a dialog does, and the game gets the keys back.
  $('torvan-help').addEventListener('keydown', (event) => {
    if (event.key === 'Escape') { event.preventDefault(); event.stopPropagation(); closeHelp(); }
  });
  $('torvan-help-index').addEventListener('click', showIndex);
  $('torvan-help-back').addEventListener('click', () => {
    if (help.history.length > 0) showPanel(help.history.pop(), false);
  });

  // ---- sound: tones on the audio clock, opened at the first key or click
  const sound = { context: null, wanted: false, nextFree: 0, lastCall: -1, lastStart: 0 };
  const TONE_DELAY = 0.03;
  const TONE_LATEST = 0.5;
  function openAudio() {
    // A context made before the player's first key or click starts suspended; it resumes then.
    if (sound.context) {
      if (sound.context.state === 'suspended') sound.context.resume().catch(() => {});
      return;
    }
    if (!sound.wanted) return;
    const Audio = window.AudioContext || window.webkitAudioContext;
    if (!Audio) return;
    try { sound.context = new Audio(); } catch (e) { sound.context = null; }
  }
  function beep(frequency, durationMs) {
    if (observer) observer.tones.push({ frequency, durationMs });
    const audio = sound.context;
    if (!audio) return;
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    // Tones keep the spacing of their calls: each starts a fixed delay after its call on the audio
    // clock, or right after the tone before it.
    const now = audio.currentTime;
    const called = performance.now() / 1000;
    let start = now + TONE_DELAY;
    if (sound.lastCall >= 0) start = Math.max(start, sound.lastStart + (called - sound.lastCall));
    start = Math.max(start, sound.nextFree);
    if (start - (now + TONE_DELAY) > TONE_LATEST) return;
    const length = durationMs / 1000;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = 0.15;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(start + length);
    sound.lastCall = called;
    sound.lastStart = start;
    sound.nextFree = start + length;
  }

  // ---- gamepads: the D-pad and the left stick as arrows, A Enter, B Esc, Start P, Back Home
  const PAD_KEYS = [
    [VK.LEFT, 0, 113], [VK.RIGHT, 0, 114], [VK.UP, 0, 111], [VK.DOWN, 0, 116],
    [VK.NEWLINE, 13, 36], [VK.ESC, 27, 9], [0, 112, 33], [VK.HOME, 0, 110],
  ];
  const DEAD_ZONE = 12000 / 32767;
  const pads = { on: false, held: new Array(PAD_KEYS.length).fill(false), count: 0, timer: 0 };
  // Read every 8 ms while a pad is there; the browser tells when one comes or goes.
  function watchPads() {
    const list = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((p) => p && p.connected) : [];
    pads.count = list.length;
    clearInterval(pads.timer);
    pads.timer = 0;
    if (pads.on && pads.count > 0) pads.timer = setInterval(pollPads, 8);
    else pollPads();
  }
  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', watchPads);
  function pollPads() {
    const list = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((p) => p && p.connected) : [];
    pads.count = list.length;
    const down = new Array(PAD_KEYS.length).fill(false);
    for (const pad of list) {
      const b = (i) => pad.buttons[i] && pad.buttons[i].pressed;
      const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      down[0] = down[0] || b(14) || x < -DEAD_ZONE;
      down[1] = down[1] || b(15) || x > DEAD_ZONE;
      down[2] = down[2] || b(12) || y < -DEAD_ZONE;
      down[3] = down[3] || b(13) || y > DEAD_ZONE;
      down[4] = down[4] || b(0);
      down[5] = down[5] || b(1);
      down[6] = down[6] || b(9);
      down[7] = down[7] || b(8);
    }
    down.forEach((d, i) => {
      if (d === pads.held[i]) return;
      pads.held[i] = d;
      post(EVENT.PAD, PAD_KEYS[i][0], PAD_KEYS[i][1], d ? 1 : 0, PAD_KEYS[i][2]);
    });
  }

  // ---- keys and the pointer
  function keyEvent(event, pressed) {
    if (boxOpen) {
      if (pressed && event.key === 'Enter') { event.preventDefault(); $('torvan-box-buttons').firstChild.click(); }
      if (pressed && event.key === 'Escape') { event.preventDefault(); $('torvan-box-buttons').lastChild.click(); }
      return;
    }
    if (pressed) { sound.wanted = true; openAudio(); }
    if (menu.open >= 0) {
      if (pressed) { event.preventDefault(); menuKey(event); }
      return;
    }
    if (event.target instanceof HTMLInputElement || (event.target instanceof HTMLButtonElement && event.key === 'Enter')) return;
    // Alt and a menu title's letter open that menu.
    if (pressed && event.altKey && !event.ctrlKey) {
      const index = menu.titles.findIndex((t) => t.mnemonic === event.key.toLowerCase());
      if (index >= 0) { event.preventDefault(); openMenu(index); return; }
    }
    // The browser's own combinations and keys stay the browser's (find, reload, the address bar,
    // caret browsing, its tools, moving the focus), and the page picks the zoom.
    if (event.ctrlKey || event.metaKey || BROWSER_KEYS.has(event.code)) return;
    if (event.code === 'F1') {
      event.preventDefault();
      if (pressed) post(EVENT.HELP, 0);
      return;
    }
    const known = KEYS[event.code];
    const virtualKey = known ? known[0] : 0;
    let scan = known ? known[1] : 0;
    const character = characterOf(event);
    if (!known && character === 0) return;
    if (scan === 0) scan = character >= 0x20 && character < 0x7F ? String.fromCharCode(character).toUpperCase().charCodeAt(0) : 0x80;
    event.preventDefault();
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    post(EVENT.KEY, pressed ? 1 : 0, event.repeat ? 1 : 0, virtualKey, character, scan, modifiers);
  }
  document.addEventListener('keydown', (event) => keyEvent(event, true));
  document.addEventListener('keyup', (event) => keyEvent(event, false));

  function clientPoint(event) {
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * canvas.width / rect.width);
    const y = canvas.height - 1 - Math.floor((event.clientY - rect.top) * canvas.height / rect.height);
    return [x & 0xFFFF, y & 0xFFFF];
  }
  canvas.addEventListener('mousemove', (event) => { const [x, y] = clientPoint(event); post(EVENT.MOUSE, 0, 0, x, y); });
  canvas.addEventListener('mousedown', (event) => {
    sound.wanted = true;
    openAudio();
    canvas.focus();
    const [x, y] = clientPoint(event);
    post(EVENT.MOUSE, 1, event.button === 2 ? 1 : event.button === 1 ? 2 : 0, x, y);
  });
  canvas.addEventListener('mouseup', (event) => {
    const [x, y] = clientPoint(event);
    post(EVENT.MOUSE, 2, event.button === 2 ? 1 : event.button === 1 ? 2 : 0, x, y);
  });
  canvas.addEventListener('dblclick', (event) => { const [x, y] = clientPoint(event); post(EVENT.MOUSE, 3, 0, x, y); });
  canvas.addEventListener('mouseleave', () => post(EVENT.LEAVE));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // The game pauses by itself when the player leaves: the tab hidden or the window's focus lost.
  window.addEventListener('blur', () => post(EVENT.FOCUS_LOST));
  document.addEventListener('visibilitychange', () => { if (document.hidden) post(EVENT.FOCUS_LOST); });
  window.addEventListener('beforeunload', () => { if (storage !== 'refused') syncStorage(); });

  // ---- overlay
  let overlayArea = null;
  function placeOverlay() {
    const element = $('torvan-overlay');
    if (!overlayArea) return;
    const [left, bottom, right, top] = overlayArea;
    const scale = canvas.getBoundingClientRect().width / canvas.width || 1;
    element.style.left = (left * scale) + 'px';
    element.style.top = ((canvas.height - top) * scale) + 'px';
    element.style.width = ((right - left) * scale) + 'px';
    element.style.height = ((top - bottom) * scale) + 'px';
    element.style.fontSize = ((element.classList.contains('table') ? 16 : 18) * scale) + 'px';
  }

  // ---- what the program calls
  const page = {
    createFrame(title) { this.setTitle(title); $('torvan-menu').textContent = ''; menu.titles = []; },
    setTitle(title) {
      $('torvan-title').textContent = title || 'TORVAN';
      $('torvan-title').title = title || 'TORVAN';
      document.title = title || 'TORVAN';
    },
    menuEntry(depth, text, id, attributes) {
      if (depth === 0) {
        const element = document.createElement('div');
        element.className = 'torvan-menu-title';
        element.setAttribute('role', 'menuitem');
        const mnemonic = mnemonicHtml(element, text);
        const list = document.createElement('div');
        list.className = 'torvan-menu-items';
        list.setAttribute('role', 'menu');
        list.hidden = true;
        const title = { element, list, mnemonic, entries: [] };
        const index = menu.titles.length;
        element.dataset.menu = String(index);
        element.addEventListener('mousedown', (event) => {
          event.preventDefault();
          // A message box is modal: the menu waits for it.
          if (boxOpen) return;
          if (menu.open === index) closeMenu(); else openMenu(index);
        });
        element.addEventListener('mouseenter', () => { if (menu.open >= 0 && menu.open !== index) openMenu(index); });
        menu.titles.push(title);
        $('torvan-menu').append(element, list);
        return;
      }
      const title = menu.titles[menu.titles.length - 1];
      if (!title) return;
      const element = document.createElement('div');
      element.className = 'torvan-menu-item';
      element.setAttribute('role', 'menuitemcheckbox');
      element.dataset.id = String(id);
      const entry = { element, id, mnemonic: mnemonicHtml(element, text) };
      element.addEventListener('mouseenter', () => setActive(title.entries.indexOf(entry)));
      element.addEventListener('mouseup', () => choose(entry));
      title.entries.push(entry);
      title.list.append(element);
      menu.items.set(id, element);
      this.menuAttributes(id, attributes);
    },
    menuDone() {},
    menuAttributes(id, attributes) {
      const element = menu.items.get(id);
      if (!element) return;
      element.setAttribute('aria-checked', (attributes & 0x2000) ? 'true' : 'false');
      element.setAttribute('aria-disabled', (attributes & 0x4000) ? 'true' : 'false');
    },
    clientSize(width, height) {
      canvas.width = width;
      canvas.height = height;
      layOut();
    },
    putPels(left, top, width, height, rgba) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), left, top);
    },
    showBox(text, caption, style) {
      if (observer) observer.boxes.push({ text, caption, style });
      $('torvan-box-caption').textContent = caption;
      $('torvan-box-text').textContent = text;
      $('torvan-box-icon').textContent = BOX_ICONS[style & 0xF0] || '';
      const buttons = $('torvan-box-buttons');
      buttons.textContent = '';
      for (const [label, value] of BOX_BUTTONS[style & 0x0F] || BOX_BUTTONS[0]) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.dataset.answer = String(value);
        button.addEventListener('click', () => answerBox(value));
        buttons.append(button);
      }
      boxOpen = true;
      closeMenu();
      $('torvan-box').hidden = false;
      buttons.firstChild.focus();
    },
    closeBox() {
      boxOpen = false;
      $('torvan-box').hidden = true;
      canvas.focus();
    },
    overlay(left, bottom, right, top, text, table, highlighted, dimmed) {
      const element = $('torvan-overlay');
      if (!text) { element.hidden = true; overlayArea = null; return; }
      overlayArea = right > left && top > bottom ? [left, bottom, right, top] : [0, 0, canvas.width, canvas.height];
      element.textContent = '';
      element.classList.toggle('table', table);
      if (table) {
        // Lines in equal bands; the fields of lines with tabs in columns, the others centred.
        const lines = text.split('\n');
        const columns = Math.max(1, ...lines.map((line) => line.split('\t').length));
        const body = document.createElement('table');
        lines.forEach((line, i) => {
          const row = document.createElement('tr');
          row.style.height = (100 / lines.length) + '%';
          if (i === highlighted) row.classList.add('highlighted');
          if (i < 32 && (dimmed & (1 << i))) row.classList.add('dimmed');
          const fields = line.split('\t');
          if (fields.length === 1) row.classList.add('centred');
          fields.forEach((field, k) => {
            const cell = document.createElement('td');
            cell.textContent = field;
            if (fields.length === 1) cell.colSpan = columns;
            row.append(cell);
          });
          body.append(row);
        });
        element.append(body);
      } else {
        element.textContent = text;
      }
      element.hidden = false;
      placeOverlay();
    },
    fullScreen(on) {
      const client = $('torvan-client');
      if (on && !document.fullscreenElement && client.requestFullscreen) {
        client.requestFullscreen().catch(() => {});
        return true;
      }
      if (!on && document.fullscreenElement) { document.exitFullscreen().catch(() => {}); return true; }
      return on === (document.fullscreenElement === client);
    },
    zoom() { return zoom; },
    ticksDone() {
      if (!observer) return;
      const waiting = observer.ticksWaiting;
      observer.ticksWaiting = [];
      for (const resolve of waiting) resolve();
    },
    firstPaint() {
      if (observer) observer.firstPaint = true;
      document.body.dataset.painted = '1';
      if (performance.mark) performance.mark('torvan-first-frame');
    },
    tick(count, milliseconds) {
      if (!observer) return;
      observer.ticks = count;
      observer.durations.push(milliseconds);
      if (observer.wanted.has(count)) {
        observer.wanted.delete(count);
        const resolve = observer.captures.get(count);
        observer.captures.delete(count);
        if (resolve) resolve(Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data));
      }
    },
    wait(ms) {
      if (events.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        const timer = setTimeout(() => { wake = null; resolve(); }, Math.max(0, ms));
        wake = () => { clearTimeout(timer); resolve(); };
      });
    },
    takeEvents(heap, index, max) {
      const count = Math.min(max, events.length);
      for (let i = 0; i < count; ++i) heap.set(events[i], index + i * 8);
      events.splice(0, count);
      return count;
    },
    gamepads(on) {
      pads.on = on;
      watchPads();
    },
    gamepadCount() { return pads.count; },
    beep,
    prepareSound() { sound.wanted = true; openAudio(); },
    storageChanged() { syncStorage(); offerDownloads(); },
    helpLibrary(text, title) { parseHelp(text); help.title = title; },
    showHelpPanel(number) {
      if (number === 0) { showUsingHelp(); return 1; }
      return showPanel(number, true) ? 1 : 0;
    },
    showHelpIndex() { showIndex(); },
  };

  // ---- start-up: the data, the player's storage, the command line, then the program
  async function fetchBytes(url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }

  const argv = [];
  let setName = params.get('set') || '';
  function prepare() {
    const FS = Module.FS;
    Module.addRunDependency('torvan-data');
    (async () => {
      const listing = new TextDecoder().decode(await fetchBytes('data/files.txt')).split('\n').filter(Boolean);
      const sets = new Set(listing.filter((p) => p.startsWith('sets/')).map((p) => p.split('/')[1]));
      if (setName && !sets.has(setName)) {
        notice('torvan: there is no picture set "' + setName + '" (the sets: ' + Array.from(sets).join(', ') + '); the default set is played.');
        setName = '';
      }
      const wanted = listing.filter((p) => !p.startsWith('sets/') || (setName && p.startsWith('sets/' + setName + '/')));
      await Promise.all(wanted.map(async (path) => {
        const bytes = await fetchBytes('data/' + path);
        const full = '/torvan/' + path;
        FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
        FS.writeFile(full, bytes);
      }));
      // The recording to play: an opened file, or one on this page's own origin.
      let stashed = null;
      try {
        stashed = params.has('opened') ? sessionStorage.getItem(STASH_KEY) : null;
        sessionStorage.removeItem(STASH_KEY);
      } catch (e) {
        stashed = null;
      }
      if (stashed) {
        const { name, data } = JSON.parse(stashed);
        const text = atob(data);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        FS.mkdirTree('/opened');
        const path = '/opened/' + (name.replace(/[^A-Za-z0-9._-]/g, '_') || 'recording.tvr');
        FS.writeFile(path, bytes);
        argv.push('--replay', path);
      } else if (/^(best|last|[1-9]|10)$/.test(params.get('replay') || '')) {
        // The program's own names: the recordings this browser keeps.
        argv.push('--replay', params.get('replay'));
      } else if (params.get('replay')) {
        const url = new URL(params.get('replay'), location.href);
        if (url.origin !== location.origin) {
          notice('torvan: a recording from another site is not opened: ' + url.href);
        } else {
          try {
            const bytes = await fetchBytes(url.href);
            FS.mkdirTree('/opened');
            const path = '/opened/' + (url.pathname.split('/').pop().replace(/[^A-Za-z0-9._-]/g, '_') || 'recording.tvr');
            FS.writeFile(path, bytes);
            argv.push('--replay', path);
          } catch (e) {
            notice('torvan: cannot read the recording ' + url.href + ' (' + e.message + ')');
          }
        }
      }
      // The player's files: the home folder kept in the browser's storage.
      document.body.dataset.stage = 'data';
      FS.mkdirTree(HOME);
      let usable = false;
      try { usable = Boolean(window.indexedDB); } catch (e) { usable = false; }
      if (usable) {
        try { FS.mount(Module.IDBFS, {}, HOME); } catch (e) { usable = false; }
      }
      await new Promise((resolve) => {
        if (!usable) { tellNothingKept(); resolve(); return; }
        try {
          FS.syncfs(true, (error) => { if (error) tellNothingKept(); else storage = 'kept'; resolve(); });
        } catch (e) {
          tellNothingKept();
          resolve();
        }
      });
      // The data folder, as torvan FOLDER takes it: the default installation's or the set's.
      const folder = setName ? '/torvan/sets/' + setName : '/torvan';
      FS.chdir(folder);
      argv.unshift(folder);
      document.body.dataset.stage = 'storage';
      Module.removeRunDependency('torvan-data');
    })().catch((error) => {
      notice('TORVAN cannot start: ' + error.message);
    });
  }

  window.addEventListener('error', (event) => notice('TORVAN stopped: ' + event.message));
  window.addEventListener('unhandledrejection', (event) => notice('TORVAN stopped: ' + event.reason));

  const messages = [];
  window.Module = {
    torvanPage: page,
    preRun: [prepare],
    print: (text) => { if (observer) observer.messages.push(text); console.log(text); },
    printErr: (text) => {
      messages.push(text);
      if (observer) observer.messages.push(text);
      console.warn(text);
    },
    onRuntimeInitialized() {
      document.body.dataset.stage = 'main';
      offerDownloads();
      layOut();
      canvas.focus();
      let status = 0;
      try {
        status = Module.callMain(argv);
      } catch (e) {
        if (!(e && e.name === 'ExitStatus')) throw e;
        status = e.status;
      }
      // With ASYNCIFY main returns at its first wait; a number back is the program's end.
      if (typeof status === 'number' && status !== 0 && messages.length > 0) {
        if (observer) observer.exitStatus = status;
        notice(messages.join('\n'));
        const again = document.createElement('button');
        again.type = 'button';
        again.textContent = 'Play';
        again.addEventListener('click', () => {
          const next = new URLSearchParams(location.search);
          next.delete('replay');
          next.delete('opened');
          location.search = next.toString();
        });
        $('torvan-notice').append('\n', again);
      }
    },
  };
  layOut();
})();
