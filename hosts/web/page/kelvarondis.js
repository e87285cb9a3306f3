// The page around the program: the canvas, the keyboard and the mouse, Web Audio, the
// issue's files, the settings kept in the browser, and the window.kelvarondis hook.
// Built into every program's script (--pre-js); the page holds its configuration in a
// JSON data block, <script type="application/json" id="kv-config"> (no inline script, so
// that the page's Content-Security-Policy can forbid them all):
//   { program, title, issue: "a key of this issue in the browser's storage",
//     files: ["DAT/START.DAT", ...] (relative to issue/), args: ["S"],
//     sound: true (the program plays music from its start: the page asks for a gesture) }
var KV = (function () {
  'use strict';
  var config = {};
  var block = document.getElementById('kv-config');
  try { if (block) config = JSON.parse(block.textContent) || {}; } catch (e) { console.error('kv-config: ' + e.message); }
  var kv = {
    config: config,
    queue: [],          // input events for the program, oldest first
    texts: [],          // the text of TEXT and SCRIPT events, in the same order
    wake: null,         // resumes the program's wait
    ptr: null,          // where the program keeps its screen (set by kvReady)
    settled: [],        // type() promises waiting for the program to wait for input
    files: {},          // issue file name -> mtime at load, to see what the program saved
    audio: null,
    started: false,     // a gesture has unlocked the sound
  };

  // ---- the DOM ----------------------------------------------------------------------
  var stage = document.getElementById('kv-stage');
  var canvas = document.getElementById('kv-canvas');
  var overlay = document.getElementById('kv-overlay');
  var status = document.getElementById('kv-status');
  var ctx = canvas.getContext('2d', { alpha: false });
  var image = null;

  function setStatus(text) { if (status) status.textContent = text || ''; }

  // ---- input to the program ---------------------------------------------------------
  // An event for the program: [type, a, b, c, d]; a waiting program wakes at once.
  function push(ev, text) {
    kv.queue.push(ev);
    if (text !== undefined) kv.texts.push(text);
    if (kv.wake) { var w = kv.wake; kv.wake = null; w(); }
  }
  kv.push = push;

  // DOM KeyboardEvent.code -> the USB usage (SDL scancode) the keyboard table is indexed by.
  var codes = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52,
    Backquote: 53, Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70,
    ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77,
    PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100, ContextMenu: 101,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227,
    ControlRight: 228, ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  var i;
  for (i = 0; i < 26; i++) codes['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (i = 1; i <= 9; i++) { codes['Digit' + i] = 29 + i; codes['Numpad' + i] = 88 + i; }
  codes.Digit0 = 39;
  for (i = 1; i <= 12; i++) codes['F' + i] = 57 + i;
  // The modifier bits of SDL_Keymod, from the modifier keys held.
  var modBits = { ShiftLeft: 0x1, ShiftRight: 0x2, ControlLeft: 0x40, ControlRight: 0x80,
                  AltLeft: 0x100, AltRight: 0x200, MetaLeft: 0x400, MetaRight: 0x800 };
  var held = 0;
  function mods(e) {
    var m = held;
    if (e.getModifierState && e.getModifierState('NumLock')) m |= 0x1000;
    if (e.getModifierState && e.getModifierState('CapsLock')) m |= 0x2000;
    return m;
  }
  // Keys the browser keeps: reload, and what the browser never gives away.
  function browserKey(e) {
    if (e.code === 'F5' && !e.ctrlKey && !e.altKey) return true;
    if ((e.ctrlKey || e.metaKey) && /^Key[RLTWNQ]$/.test(e.code)) return true;
    return false;
  }

  // Keys on the page's own controls (the skip link, the buttons) are theirs: Tab, Enter
  // and Space work there as on any page; the program has the keys everywhere else.
  function onControl(e) {
    var t = e.target;
    return !!(t && t !== stage && t.closest && t.closest('a, button'));
  }
  function onKeyDown(e) {
    startSound();
    if (browserKey(e)) return;
    // The window's own keys: F11 and Alt+Enter fullscreen, F12 a screenshot; F6 leaves
    // the picture for the page's buttons.
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.code === 'F12') { e.preventDefault(); if (!e.repeat) screenshot(); return; }
    if (onControl(e)) return;
    if (e.code === 'F6') {
      e.preventDefault();
      var first = document.getElementById('kv-screenshot');
      if (first) first.focus();
      return;
    }
    if (modBits[e.code]) held |= modBits[e.code];
    var sc = codes[e.code];
    e.preventDefault();
    if (sc === undefined) return;
    var letter = (e.key && e.key.length === 1 && /[a-zA-Z]/.test(e.key)) ? e.key.toLowerCase().charCodeAt(0) : 0;
    push([1, sc, mods(e), letter, e.repeat ? 1 : 0]);
    // A printing key's character, as the layout makes it (AltGr included), follows as text.
    var chars = Array.from(e.key || '');
    if (chars.length === 1 && !e.ctrlKey && !e.metaKey && !(held & 0x100)) push([3], e.key);
  }
  function onKeyUp(e) {
    if (browserKey(e) || (onControl(e) && !held)) return;
    if (modBits[e.code]) held &= ~modBits[e.code];
    var sc = codes[e.code];
    e.preventDefault();
    if (sc === undefined || e.code === 'F11' || e.code === 'F12') return;
    push([2, sc, mods(e)]);
  }
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', function () { held = 0; push([6]); });

  function stagePoint(e) {
    var r = stage.getBoundingClientRect();
    return [Math.round(e.clientX - r.left), Math.round(e.clientY - r.top)];
  }
  var buttons = 0;
  function buttonBits(b) { return (b & 1 ? 1 : 0) | (b & 2 ? 2 : 0); }  // left, right
  stage.addEventListener('mousemove', function (e) { var p = stagePoint(e); push([4, p[0], p[1]]); });
  stage.addEventListener('mousedown', function (e) {
    startSound();
    e.preventDefault();
    stage.focus();
    var p = stagePoint(e); push([4, p[0], p[1]]);
    buttons = buttonBits(e.buttons); push([5, buttons]);
  });
  window.addEventListener('mouseup', function (e) {
    if (!buttons) return;
    buttons = buttonBits(e.buttons); push([5, buttons]);
  });
  stage.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // The wheel in whole notches, as the window has it: a notch is 100 pixels or 3 lines of
  // the browser's scrolling (a touchpad's fine scrolling adds up to notches); away from the
  // user is up.
  var wheel = 0;
  stage.addEventListener('wheel', function (e) {
    e.preventDefault();
    wheel += e.deltaMode === 1 ? e.deltaY / 3 : e.deltaMode === 2 ? e.deltaY : e.deltaY / 100;
    var notches = wheel > 0 ? Math.floor(wheel) : Math.ceil(wheel);
    if (notches === 0) return;
    wheel -= notches;
    push([9, -notches]);
  }, { passive: false });
  function resized() { push([7, stage.clientWidth, stage.clientHeight]); }
  window.addEventListener('resize', resized);
  document.addEventListener('fullscreenchange', resized);

  // ---- what the program calls -------------------------------------------------------
  kv.takeEvent = function (out) {
    var ev = kv.queue.shift();
    if (!ev) return 0;
    for (var k = 0; k < 5; k++) HEAP32[(out >> 2) + k] = ev[k] || 0;
    return 1;
  };
  kv.takeText = function () { return kv.texts.shift() || ''; };
  // Waits `ms` milliseconds or, with `wakeOnInput`, until an input event arrives.
  kv.wait = function (ms, wakeOnInput, done) {
    if (wakeOnInput && kv.queue.length) { done(); return; }
    var finished = false, timer = 0;
    function finish() {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      if (kv.wake === finish) kv.wake = null;
      done();
    }
    timer = setTimeout(finish, ms);
    if (wakeOnInput) kv.wake = finish;
  };
  kv.present = function (rgba, w, h) {
    if (canvas.width !== w || canvas.height !== h || !image) {
      canvas.width = w; canvas.height = h;
      image = ctx.createImageData(w, h);
    }
    image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    ctx.putImageData(image, 0, 0);
    screenChanged();
    if (!kv.firstFrame) {
      kv.firstFrame = performance.now();
      if (kv.resolveFirstFrame) kv.resolveFirstFrame(kv.firstFrame);
    }
  };
  kv.place = function (x, y, w, h) {
    canvas.style.left = x + 'px'; canvas.style.top = y + 'px';
    canvas.style.width = w + 'px'; canvas.style.height = h + 'px';
    canvas.style.visibility = 'visible';
  };
  kv.stageSize = function () { return [stage.clientWidth, stage.clientHeight]; };
  kv.ready = function (text, mode, dac, mouse, glyphs) {
    kv.ptr = { text: text, mode: mode, dac: dac };
    kv.glyphs = [];
    for (var g = 0; g < 256; g++) kv.glyphs.push(String.fromCodePoint(HEAPU32[(glyphs >> 2) + g] || 32));
    canvas.style.cursor = mouse ? 'none' : 'default';
    setStatus('');
    kv.resolveReady();
  };
  kv.settle = function () {
    var s = kv.settled.shift();
    if (s) s();
  };
  kv.ended = function (code) {
    kv.exitCode = code;
    kv.resolveReady();
    if (kv.audio) kv.audio.stop();
    if (code === 0 || !(status && status.textContent)) setStatus(code === 0 ? 'A program véget ért.' : 'A program véget ért (' + code + ').');
    if (overlay) {
      overlay.textContent = 'Újrakezdés: kattints ide';
      overlay.hidden = false;
      overlay.onclick = function () { location.reload(); };
    }
    kv.settled.splice(0).forEach(function (s) { s(); });
  };
  kv.message = function (text) { console.warn(text); setStatus(text); };

  // ---- the screen as text, for assistive technology ----------------------------------
  // #kv-screen holds the text screen's rows in Unicode; #kv-said, a polite live region,
  // tells what changed once the screen has stood still for a moment (a menu or a page is
  // drawn over several frames): where only the colours of a few rows changed, the row the
  // highlight moved to (the entry under the bar); where the text changed, the rows that
  // changed (a new menu with its title, the article's new page). A picture in the graphics
  // mode is named after the entry last under the bar.
  var said = document.getElementById('kv-said');
  var screenText = document.getElementById('kv-screen');
  var settleTimer = 0, lastSeen = null, lastBar = '';
  kv.said = '';
  function screenChanged() {
    if (!kv.ptr || !said) return;
    clearTimeout(settleTimer);
    settleTimer = setTimeout(describeScreen, 150);
  }
  function snapshot() {
    var mode = HEAPU8[kv.ptr.mode];
    if (mode !== 3) return { mode: mode };
    var bytes = HEAPU8.slice(kv.ptr.text, kv.ptr.text + 4000);
    var rows = [];
    for (var r = 0; r < 25; r++) {
      var line = '';
      for (var c = 0; c < 80; c++) line += kv.glyphs[bytes[(r * 80 + c) * 2]];
      rows.push(line);
    }
    return { mode: 3, bytes: bytes, rows: rows };
  }
  // The background colour most cells of row `r` between `from` and `to` have.
  function background(bytes, r, from, to) {
    var count = {}, best = -1;
    for (var c = from; c < to; c++) {
      var bg = (bytes[(r * 80 + c) * 2 + 1] >> 4) & 7;
      count[bg] = (count[bg] || 0) + 1;
      if (best < 0 || count[bg] > count[best]) best = bg;
    }
    return best;
  }
  function announce(text) {
    text = text.trim();
    if (!text) return;
    kv.said = text;
    said.textContent = text;
  }
  function describeScreen() {
    var now = snapshot(), before = lastSeen;
    lastSeen = now;
    if (now.mode !== 3) {
      if (!before || before.mode === 3) {
        var name = 'Kép: ' + (lastBar || config.title || '');
        canvas.setAttribute('aria-label', name);
        if (screenText) screenText.textContent = name;
        announce(name);
      }
      return;
    }
    canvas.setAttribute('aria-label', (config.title || '') + ' képernyője');
    if (screenText) screenText.textContent = now.rows.map(function (l) { return l.replace(/\s+$/, ''); }).join('\n');
    var spans = [], recoloured = [];
    for (var r = 0; r < 25; r++) {
      var from = 80, to = 0, text = false;
      for (var c = 0; c < 80; c++) {
        var k = (r * 80 + c) * 2;
        var chars = !before || before.mode !== 3 || now.bytes[k] !== before.bytes[k];
        if (chars || now.bytes[k + 1] !== before.bytes[k + 1]) { from = Math.min(from, c); to = c + 1; }
        if (chars) text = true;
      }
      if (to > from) (text ? spans : recoloured).push({ row: r, from: from, to: to });
    }
    if (!spans.length && recoloured.length && recoloured.length <= 3) {
      // The highlight moved: only colours changed, in the rows it left and reached.
      recoloured.forEach(function (a) {
        a.was = background(before.bytes, a.row, a.from, a.to);
        a.is = background(now.bytes, a.row, a.from, a.to);
      });
      // The new bar's colour is its neighbours' in neither row above nor below.
      var bar = recoloured.filter(function (a) {
        var above = a.row > 0 ? background(now.bytes, a.row - 1, a.from, a.to) : -1;
        var below = a.row < 24 ? background(now.bytes, a.row + 1, a.from, a.to) : -1;
        return a.is !== above && a.is !== below;
      })[0] || recoloured[recoloured.length - 1];
      lastBar = windowText(now, bar) || now.rows[bar.row].trim();
      announce(lastBar);
      return;
    }
    if (!spans.length) return;
    // A new screen: its text without the backdrop, and the entry under the bar.
    var backdrop = backdropWords(now);
    var segs = [];
    spans.forEach(function (span) {
      segments(now, span).forEach(function (seg) {
        // The title line (row 1 on the PC) is told whatever its words.
        if (seg.row === 0 || !seg.text.split(' ').every(backdrop)) segs.push(seg);
      });
    });
    var lines = segs.map(function (seg) { return seg.text; });
    var barRow = highlighted(now, segs);
    if (barRow) {
      lastBar = barRow;
      lines.push('Kiválasztva: ' + barRow);
    }
    announce(lines.join('\n'));
  }
  // The parts of a row a span touches: between the frames' vertical bars where the row
  // has them (a window's inside), else the span widened to whole words.
  function segments(now, span) {
    var row = now.rows[span.row], bars = [], out = [];
    for (var c = 0; c < 80; c++) if (/[\u2502\u2551\u2503]/.test(row[c])) bars.push(c);
    if (bars.length >= 2) {
      for (var i = 0; i + 1 < bars.length; i++) {
        var a = bars[i] + 1, b = bars[i + 1];
        if (b > span.from && a < span.to && b > a) out.push({ row: span.row, from: a, to: b });
      }
    } else {
      var from = span.from, to = span.to;
      while (from > 0 && /\S/.test(row[from - 1])) from--;
      while (to < 80 && /\S/.test(row[to])) to++;
      out.push({ row: span.row, from: from, to: to });
    }
    out.forEach(function (seg) { seg.text = clean(row.slice(seg.from, seg.to)); });
    return out.filter(function (seg) { return seg.text; });
  }
  function clean(text) { return text.replace(/[\u2500-\u259f]/g, ' ').replace(/\s+/g, ' ').trim(); }
  function windowText(now, span) {
    return segments(now, span).map(function (seg) { return seg.text; }).join(' ');
  }
  // Whether a word (or the end of one, where a span cuts it) belongs to the backdrop: the
  // words of rows that repeat one short phrase across the screen.
  function backdropWords(now) {
    var words = {};
    now.rows.forEach(function (row) {
      var w = row.split(/\s+/).filter(Boolean);
      var unique = {};
      w.forEach(function (x) { unique[x] = 1; });
      if (w.length >= 6 && Object.keys(unique).length * 3 <= w.length) Object.assign(words, unique);
    });
    var list = Object.keys(words);
    return function (word) {
      return list.some(function (x) { return x === word || x.indexOf(word) === 0 || x.slice(-word.length) === word; });
    };
  }
  // The entry under the bar among the segments: the one whose background no other has.
  function highlighted(now, segs) {
    var count = {};
    segs.forEach(function (seg) {
      seg.bg = background(now.bytes, seg.row, seg.from, seg.to);
      count[seg.bg] = (count[seg.bg] || 0) + 1;
    });
    var odd = segs.filter(function (seg) { return count[seg.bg] === 1; });
    return segs.length >= 3 && odd.length === 1 ? odd[0].text : '';
  }

  // A print job: the article as UTF-8 text, offered as a download.
  kv.printCount = 0;
  kv.print = function (text) {
    kv.printCount++;
    kv.lastPrint = text;
    download(new Blob([text], { type: 'text/plain;charset=utf-8' }),
             (config.program || 'kelvarondis') + '-nyomtatas-' + kv.printCount + '.txt');
  };
  // A download takes the focus to the browser's downloads panel in some browsers
  // (Firefox): the stage has it back as soon as the page does, so that the program's keys
  // and F11 work again without a click.
  function download(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    refocusAfterDownload = true;
    stage.focus();
    setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  }
  var refocusAfterDownload = false;
  window.addEventListener('focus', function () {
    if (!refocusAfterDownload) return;
    refocusAfterDownload = false;
    if (!document.activeElement || document.activeElement === document.body) stage.focus();
  });
  function screenshot() {
    canvas.toBlob(function (blob) {
      var d = new Date();
      var p = function (n) { return (n < 10 ? '0' : '') + n; };
      download(blob, (config.program || 'kelvarondis') + '-' + d.getFullYear() + p(d.getMonth() + 1) + p(d.getDate()) +
               '-' + p(d.getHours()) + p(d.getMinutes()) + p(d.getSeconds()) + '.png');
    }, 'image/png');
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) { document.exitFullscreen(); return; }
    if (!stage.requestFullscreen) return;
    stage.requestFullscreen().then(function () { stage.focus(); }, function () {
      // Refused: the browser gives full screen only to a page that has the focus (after a
      // download Firefox keeps it in its downloads panel until the page is clicked).
      setStatus('A böngésző most nem adja a teljes képernyőt: kattints a képre, majd nyomd meg újra az F11-et.');
    });
  }
  kv.toggleFullscreen = toggleFullscreen;
  kv.screenshot = screenshot;

  // ---- sound: Web Audio, unlocked by the first gesture ------------------------------
  var AudioCtx = window.AudioContext || window.webkitAudioContext;
  kv.audioRate = function () {
    if (!AudioCtx) return 0;
    if (!kv.context) kv.context = new AudioCtx();
    return kv.context.sampleRate;
  };
  function startSound() {
    if (kv.started) return;
    kv.started = true;
    checkSound();
    if (overlay && kv.exitCode === undefined) overlay.hidden = true;
  }
  // After the gesture the sound must start; where it cannot (no audio device, a browser
  // that keeps it blocked) the page says so, and the program goes on silent.
  var soundChecked = false;
  function checkSound() {
    var context = kv.context;
    if (!context || !kv.started || soundChecked) return;
    soundChecked = true;
    var resumed = context.state === 'running' ? Promise.resolve() : context.resume();
    Promise.race([resumed, new Promise(function (r) { setTimeout(r, 1500); })]).then(function () {}, function () {})
      .then(function () {
        if (context.state === 'running' || kv.exitCode !== undefined) return;
        kv.soundProblem = 'A hang nem indul el ebben a böngészőben (nincs hangeszköz, vagy a böngésző tiltja); a program hang nélkül fut.';
        setStatus(kv.soundProblem);
      });
  }
  kv.audioStart = function () {
    if (!kv.audioRate()) return 0;
    var context = kv.context;
    var chunks = [], offset = 0, queued = 0;
    var node = context.createScriptProcessor(2048, 0, 2);
    kv.audioFrames = 0;
    node.onaudioprocess = function (e) {
      var l = e.outputBuffer.getChannelData(0), r = e.outputBuffer.getChannelData(1);
      for (var n = 0; n < l.length; n++) {
        while (chunks.length && offset >= chunks[0].length) { chunks.shift(); offset = 0; }
        if (!chunks.length) { l[n] = r[n] = 0; continue; }
        l[n] = chunks[0][offset++]; r[n] = chunks[0][offset++];
        queued--; kv.audioFrames++;
        if (l[n] !== 0 || r[n] !== 0) kv.audible = true;
      }
    };
    node.connect(context.destination);
    kv.audio = {
      // How many frames the program may render now: none until the sound is unlocked,
      // then enough to stay a fifth of a second ahead.
      room: function () {
        if (context.state !== 'running') return 0;
        return Math.max(0, Math.round(context.sampleRate / 5) - queued);
      },
      push: function (ptr, frames) {
        var c = new Float32Array(frames * 2);
        var s = HEAP16.subarray(ptr >> 1, (ptr >> 1) + frames * 2);
        for (var n = 0; n < c.length; n++) c[n] = s[n] / 32768;
        chunks.push(c); queued += frames;
      },
      stop: function () { node.disconnect(); chunks = []; queued = 0; kv.audio = null; },
    };
    checkSound();
    if (context.state !== 'running') askForSound();
    return 1;
  };
  function askForSound() {
    if (!overlay || kv.started) return;
    overlay.textContent = 'Kattints vagy nyomj meg egy billentyűt a hanghoz';
    overlay.hidden = false;
    overlay.onclick = function () { startSound(); };
  }
  // A page whose program plays music from its start (the intro) asks at once, before the
  // program has loaded.
  if (config.sound) askForSound();

  // ---- the issue's files and the browser's copies -----------------------------------
  var DB_NAME = 'kelvarondis', STORE = 'files';
  function openDb() {
    return new Promise(function (resolve) {
      if (!window.indexedDB) { resolve(null); return; }
      var rq = indexedDB.open(DB_NAME, 1);
      rq.onupgradeneeded = function () { rq.result.createObjectStore(STORE); };
      rq.onsuccess = function () { resolve(rq.result); };
      rq.onerror = function () { resolve(null); };
    });
  }
  var dbPromise = null;
  function db() { return dbPromise || (dbPromise = openDb()); }
  // Files are kept per issue: the page's folder and the issue's name.
  function storageKey(name) {
    return location.pathname.replace(/[^/]*$/, '') + '|' + (config.issue || '') + '|' + name;
  }
  function loadSaved() {
    return db().then(function (d) {
      if (!d) return [];
      return new Promise(function (resolve) {
        var out = [];
        var prefix = storageKey('');
        var rq = d.transaction(STORE).objectStore(STORE).openCursor();
        rq.onsuccess = function () {
          var c = rq.result;
          if (!c) { resolve(out); return; }
          if (typeof c.key === 'string' && c.key.indexOf(prefix) === 0) out.push([c.key.slice(prefix.length), c.value]);
          c.continue();
        };
        rq.onerror = function () { resolve(out); };
      });
    });
  }
  function save(name, bytes) {
    return db().then(function (d) {
      if (!d) return;
      return new Promise(function (resolve) {
        var t = d.transaction(STORE, 'readwrite');
        t.objectStore(STORE).put(bytes, storageKey(name));
        t.oncomplete = t.onerror = t.onabort = function () { resolve(); };
      });
    });
  }
  // Files the program wrote in the issue folder since the last look go to the browser.
  kv.saving = Promise.resolve();
  kv.filesTouched = true;  // a file was closed or renamed since the last look
  kv.syncFiles = function () {
    if (!kv.filesTouched) return;
    kv.filesTouched = false;
    var names;
    try { names = FS.readdir('/issue'); } catch (e) { return; }
    names.forEach(function (name) {
      if (name === '.' || name === '..') return;
      var st;
      try { st = FS.stat('/issue/' + name); } catch (e) { return; }
      if (!FS.isFile(st.mode)) return;
      var t = st.mtime.getTime();
      if (kv.files[name] === t) return;
      kv.files[name] = t;
      var bytes;
      try { bytes = FS.readFile('/issue/' + name); } catch (e) { return; }
      kv.saving = kv.saving.then(function () { return save(name, bytes); });
    });
  };

  function fetchIssue() {
    var files = config.files || [];
    var base = config.base || 'issue/';
    FS.mkdir('/issue');
    var made = {};
    function mkdirs(path) {
      var parts = path.split('/'), dir = '/issue';
      for (var k = 0; k + 1 < parts.length; k++) {
        dir += '/' + parts[k];
        if (!made[dir]) { made[dir] = 1; try { FS.mkdir(dir); } catch (e) {} }
      }
    }
    setStatus('Betöltés…');
    var loads = files.map(function (path) {
      var url = base + path.split('/').map(encodeURIComponent).join('/');
      return fetch(url).then(function (r) {
        if (!r.ok) throw new Error(path + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (buf) {
        mkdirs(path);
        FS.writeFile('/issue/' + path, new Uint8Array(buf));
      });
    });
    return Promise.all(loads).then(loadSaved).then(function (saved) {
      // A copy saved in the browser wins over the issue's own file of that name.
      saved.forEach(function (s) {
        var name = s[0];
        FS.readdir('/issue').forEach(function (n) {
          if (n.toUpperCase() === name.toUpperCase() && n !== name) FS.unlink('/issue/' + n);
        });
        FS.writeFile('/issue/' + name, new Uint8Array(s[1]));
      });
      FS.readdir('/issue').forEach(function (n) {
        try { kv.files[n] = FS.stat('/issue/' + n).mtime.getTime(); } catch (e) {}
      });
    });
  }

  // ---- the hook for tests and archives ----------------------------------------------
  var readyPromise = new Promise(function (resolve) { kv.resolveReady = resolve; });
  var firstFramePromise = new Promise(function (resolve) { kv.resolveFirstFrame = resolve; });
  window.kelvarondis = {
    ready: readyPromise,
    firstFrame: firstFramePromise,
    // The displayed 80x25 text segment (4000 bytes), or null in the graphics modes.
    textScreen: function () {
      if (!kv.ptr) return null;
      var mode = HEAPU8[kv.ptr.mode];
      if (mode !== 3) return null;
      return HEAPU8.slice(kv.ptr.text, kv.ptr.text + 4000);
    },
    mode: function () { return kv.ptr ? HEAPU8[kv.ptr.mode] : null; },
    // The VGA DAC: 256 entries of red, green and blue, 6 bits each (768 bytes).
    dac: function () { return kv.ptr ? HEAPU8.slice(kv.ptr.dac, kv.ptr.dac + 768) : null; },
    // Headless script tokens, fed on the program's clock; resolves once the script is
    // used up and the program waits for input (or the program has ended).
    type: function (tokens) {
      return new Promise(function (resolve) {
        if (kv.exitCode !== undefined) { resolve(); return; }
        kv.settled.push(resolve);
        push([8], String(tokens));
      });
    },
    exitCode: function () { return kv.exitCode; },
    audioFrames: function () { return kv.audioFrames || 0; },
    audible: function () { return !!kv.audible; },
    // Why there is no sound, as the page says it, or undefined.
    soundProblem: function () { return kv.soundProblem; },
    // What the page's live region last told assistive technology.
    said: function () { return kv.said; },
    lastPrint: function () { return kv.lastPrint; },
    saved: function () { return kv.saving; },
    fullscreen: toggleFullscreen,
    screenshot: screenshot,
  };
  var button = document.getElementById('kv-fullscreen');
  if (button) button.addEventListener('click', function () { toggleFullscreen(); stage.focus(); });
  var shot = document.getElementById('kv-screenshot');
  if (shot) shot.addEventListener('click', function () { screenshot(); stage.focus(); });

  // The page's options, then the address's: ?adapter=mono&no-sound is --adapter=mono --no-sound.
  var args = (config.args || []).slice();
  new URLSearchParams(location.search).forEach(function (value, key) {
    if (/^[a-z][a-z-]*$/.test(key)) args.push('--' + key + (value ? '=' + value : ''));
  });
  Module.arguments = args;
  Module.thisProgram = config.program || 'kelvarondis';  // argv[0], which messages start with
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // What the program writes ends with a close or a rename: only then is there anything
    // new to keep.
    ['close', 'rename'].forEach(function (name) {
      var original = FS[name];
      FS[name] = function () { kv.filesTouched = true; return original.apply(FS, arguments); };
    });
    addRunDependency('kv-issue');
    fetchIssue().then(function () { removeRunDependency('kv-issue'); }, function (e) {
      setStatus('Az újság fájljai nem tölthetők be: ' + e.message);
      console.error(e);
    });
  });
  Module.print = function (t) { console.log(t); };
  Module.printErr = function (t) { console.warn(t); setStatus(t); };
  return kv;
})();
