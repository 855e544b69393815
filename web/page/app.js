// The page of a browser session: it keeps its copy of the PC screen from the session's messages
// (web/README.md has them byte for byte), draws it on one canvas in the PC's own font and colours,
// and sends the keys typed anywhere on the page. Nothing here comes from elsewhere.

const kRows = 25;
const kColumns = 80;
const kWidth = 640;   // the PC screen in its own pixels: 80 cells of 8, or 40 cells of 16
const kHeight = 200;  // 25 rows of 8
const kCursorMs = 266;  // the text cursor's blink, on and off
const kMaxPaste = 4096;  // the session keeps no more keys waiting than this
const kMaxKeysMessage = 1024;

const Kind = { hello: 1, frame: 2, bell: 3, printJob: 4, end: 5, keys: 0x81 };
const Mode = { text40: 1, text80: 2, graphics: 3 };

// Code page 437's upper half, 128-255, for the characters typed and the printouts' names.
const kUpper = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦' +
               '╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0';
const kToCp437 = new Map();
for (let i = 0; i < 128; ++i) kToCp437.set(kUpper[i], 128 + i);

// The keys that have no character, as the PC's scan codes.
const kScanCodes = {
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
  PageDown: 81, Insert: 82, Delete: 83,
};
const kControlKeys = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };

const kEndWords = [
  'The session has ended.',
  'The session ended: no key came for a long time.',
  'The session ended on a fault.',
  'The server stopped the session.',
];

// --- the page's copy of the screen ----------------------------------------------------------

const screen = {
  mode: Mode.text80,
  chars: new Uint8Array(kRows * kColumns),
  colours: new Uint8Array(kRows * kColumns),  // foreground in bits 7-4, background in bits 3-0
  memory: new Uint8Array(16384),
  cursorRow: 1,
  cursorColumn: 1,
  cursorShown: false,
};

function blankScreen(mode) {
  screen.mode = mode;
  screen.chars.fill(0x20);
  screen.colours.fill(0x70);
  screen.memory.fill(0);
}

let font = null;                       // 256 glyphs of 8 rows
let palette = new Uint32Array(16);     // as the canvas's bytes lie in memory: ABGR on every
                                       // little-endian machine, which is every browser's
const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function packColour(r, g, b) {
  return littleEndian ? ((0xFF << 24) | (b << 16) | (g << 8) | r) >>> 0
                      : ((r << 24) | (g << 16) | (b << 8) | 0xFF) >>> 0;
}

// A malformed message is a fault of the session, not something to draw half of.
class Malformed extends Error {}

function readHello(bytes) {
  if (bytes.length !== 2098 || bytes[1] !== 1) throw new Malformed('hello');
  font = bytes.slice(2, 2050);
  palette = new Uint32Array(16);
  for (let i = 0; i < 16; ++i) {
    const at = 2050 + 3 * i;
    palette[i] = packColour(bytes[at], bytes[at + 1], bytes[at + 2]);
  }
}

function applyFrame(bytes) {
  let at = 0;
  const need = (count) => { if (at + count > bytes.length) throw new Malformed('frame'); };
  const byte = () => { need(1); return bytes[at++]; };
  const u16 = () => { need(2); const v = (bytes[at] << 8) | bytes[at + 1]; at += 2; return v; };
  byte();  // the kind
  const mode = byte();
  const scrolled = byte();
  const cursorRow = byte(), cursorColumn = byte(), cursorShown = byte();
  if (mode < 1 || mode > 3 || scrolled > 24 || cursorRow < 1 || cursorRow > kRows ||
      cursorColumn < 1 || cursorColumn > kColumns || cursorShown > 1) {
    throw new Malformed('frame');
  }
  if (mode !== screen.mode) blankScreen(mode);
  if (scrolled > 0) {
    const moved = (24 - scrolled) * kColumns;
    screen.chars.copyWithin(0, scrolled * kColumns, 24 * kColumns);
    screen.colours.copyWithin(0, scrolled * kColumns, 24 * kColumns);
    screen.chars.fill(0x20, moved, 24 * kColumns);
    screen.colours.fill(0x70, moved, 24 * kColumns);
  }
  screen.cursorRow = cursorRow;
  screen.cursorColumn = cursorColumn;
  screen.cursorShown = cursorShown === 1;
  const width = mode === Mode.text40 ? 40 : kColumns;
  for (let runs = u16(); runs > 0; --runs) {
    const head = byte(), kind = head >> 5, row = head & 0x1F;
    const first = byte(), count = byte();
    if (kind > 2 || row < 1 || row > kRows || first < 1 || count < 1 || first + count - 1 > width) {
      throw new Malformed('cell run');
    }
    const start = (row - 1) * kColumns + first - 1;
    if (kind === 0) {
      need(2 * count);
      for (let i = 0; i < count; ++i) {
        screen.chars[start + i] = bytes[at++];
        screen.colours[start + i] = bytes[at++];
      }
    } else if (kind === 1) {
      const colour = byte();
      need(count);
      screen.colours.fill(colour, start, start + count);
      screen.chars.set(bytes.subarray(at, at + count), start);
      at += count;
    } else {
      const ch = byte(), colour = byte();
      screen.chars.fill(ch, start, start + count);
      screen.colours.fill(colour, start, start + count);
    }
  }
  for (let runs = u16(); runs > 0; --runs) {
    const head = u16(), count = u16();
    const repeat = (head & 0x8000) !== 0, offset = head & 0x7FFF;
    if (mode !== Mode.graphics || count < 1 || offset + count > 16384) {
      throw new Malformed('memory run');
    }
    if (repeat) {
      screen.memory.fill(byte(), offset, offset + count);
    } else {
      need(count);
      screen.memory.set(bytes.subarray(at, at + count), offset);
      at += count;
    }
  }
  if (at !== bytes.length) throw new Malformed('frame');
}

// --- drawing ----------------------------------------------------------------------------------

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const pixels = new Uint32Array(kWidth * kHeight);  // the PC screen, one entry a PC pixel
let scaleX = 1, scaleY = 2;
let image = null;
let cursorLit = true;

// The PC screen in its own pixels: the graphics screen's memory, or the cells drawn in the font
// (a 40-column cell twice as wide), with the text cursor as the PC drew it: the cell's two bottom
// lines in its foreground colour. The graphics screen has no cursor.
function drawScreenPixels() {
  if (!font) return;
  if (screen.mode === Mode.graphics) {
    const dark = palette[0], lit = palette[15];
    for (let y = 0; y < kHeight; ++y) {
      const rowStart = 8192 * (y & 1) + 80 * (y >> 1);
      for (let column = 0; column < 80; ++column) {
        const bits = screen.memory[rowStart + column];
        const at = y * kWidth + column * 8;
        for (let bit = 0; bit < 8; ++bit) pixels[at + bit] = (bits & (0x80 >> bit)) ? lit : dark;
      }
    }
    return;
  }
  const columns = screen.mode === Mode.text40 ? 40 : kColumns;
  const wide = screen.mode === Mode.text40 ? 2 : 1;
  for (let row = 0; row < kRows; ++row) {
    for (let column = 0; column < columns; ++column) {
      const cell = row * kColumns + column;
      const glyph = screen.chars[cell] * 8, colour = screen.colours[cell];
      const fg = palette[colour >> 4], bg = palette[colour & 15];
      const cursorHere = screen.cursorShown && cursorLit && row + 1 === screen.cursorRow &&
                         column + 1 === screen.cursorColumn;
      for (let line = 0; line < 8; ++line) {
        const bits = cursorHere && line >= 6 ? 0xFF : font[glyph + line];
        let at = (row * 8 + line) * kWidth + column * 8 * wide;
        for (let bit = 0; bit < 8; ++bit) {
          const value = (bits & (0x80 >> bit)) ? fg : bg;
          for (let w = 0; w < wide; ++w) pixels[at++] = value;
        }
      }
    }
  }
}

// Every PC pixel becomes scaleX x scaleY canvas pixels, copied, never smoothed. Only the PC
// pixels in `area` (left, top, right, bottom; the whole screen when not given) are scaled and
// put on the canvas: the cursor's blink is one cell, however large the canvas.
function paint(area = [0, 0, kWidth, kHeight]) {
  drawScreenPixels();
  const [left, top, right, bottom] = area;
  const width = kWidth * scaleX;
  const out = new Uint32Array(image.data.buffer);
  for (let y = top; y < bottom; ++y) {
    const first = y * scaleY * width;
    let at = first + left * scaleX;
    const source = y * kWidth;
    for (let x = left; x < right; ++x) {
      const value = pixels[source + x];
      for (let s = 0; s < scaleX; ++s) out[at++] = value;
    }
    for (let s = 1; s < scaleY; ++s) {
      out.copyWithin(first + s * width + left * scaleX, first + left * scaleX, first + right * scaleX);
    }
  }
  context.putImageData(image, 0, 0, left * scaleX, top * scaleY, (right - left) * scaleX,
                       (bottom - top) * scaleY);
}

function cursorCell() {
  const wide = screen.mode === Mode.text40 ? 16 : 8;
  const left = Math.min(kWidth, (screen.cursorColumn - 1) * wide);
  const top = (screen.cursorRow - 1) * 8;
  return [left, top, Math.min(kWidth, left + wide), top + 8];
}

// The largest whole-number scale whose picture fits the window, in device pixels, each PC pixel
// twice as tall as wide as on the PC's monitor. The canvas is placed on whole device pixels, so
// that no PC pixel is smoothed or drawn one device pixel wider than its neighbours.
function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const bar = document.getElementById('bar');
  // The bar of printouts, when shown, is above the screen: the screen has the rest.
  const barBottom = bar.hidden ? 0 : Math.ceil(bar.getBoundingClientRect().bottom * ratio);
  const deviceWidth = Math.floor(window.innerWidth * ratio);
  const deviceHeight = Math.floor(window.innerHeight * ratio) - barBottom;
  const scale = Math.max(1, Math.min(Math.floor(deviceWidth / kWidth),
                                     Math.floor(deviceHeight / (2 * kHeight))));
  scaleX = scale;
  scaleY = 2 * scale;
  const width = kWidth * scaleX, height = kHeight * scaleY;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  image = context.createImageData(width, height);
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  canvas.style.left = `${Math.max(0, Math.floor((deviceWidth - width) / 2)) / ratio}px`;
  canvas.style.top = `${(barBottom + Math.max(0, Math.floor((deviceHeight - height) / 2))) / ratio}px`;
  paint();
}

let ratioQuery = null;
function watchRatio() {
  // A window moved to another monitor, or zoomed, changes the ratio without always resizing.
  if (ratioQuery) ratioQuery.removeEventListener('change', onRatioChange);
  ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  ratioQuery.addEventListener('change', onRatioChange);
}
function onRatioChange() {
  watchRatio();
  layOut();
}

let blinkTimer = 0;
function restartBlink() {
  // The cursor shows at once where it lands, then blinks.
  cursorLit = true;
  clearInterval(blinkTimer);
  blinkTimer = setInterval(() => {
    if (!screen.cursorShown || screen.mode === Mode.graphics) return;
    cursorLit = !cursorLit;
    paint(cursorCell());
  }, kCursorMs);
}

// --- the bell --------------------------------------------------------------------------------

let audio = null;
let lastBell = 0;

// A short square tone as the PC's speaker gave, once the page may play sound (after a key); a
// flash of the screen's edge where it may not.
function ringBell() {
  const now = performance.now();
  if (now - lastBell < 250) return;
  lastBell = now;
  if (audio && audio.state === 'running') {
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    volume.gain.value = 0.05;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  } else {
    canvas.classList.add('bell');
    setTimeout(() => canvas.classList.remove('bell'), 150);
  }
}

function wakeAudio() {
  if (audio || typeof AudioContext === 'undefined') return;
  try {
    audio = new AudioContext();
  } catch {
    audio = null;
  }
}

// --- printouts --------------------------------------------------------------------------------

const printouts = document.getElementById('printouts');
const paper = document.getElementById('paper');
let printoutsKept = [];

function printoutName(when) {
  const two = (n) => String(n).padStart(2, '0');
  return `weather-printout-${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}` +
         `-${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.txt`;
}

// A print job reaches the user: kept as a download (the exact paper copy, UTF-8), offered in the
// bar, saved at once, and put before the browser's print dialog 80 columns wide.
function receivePrintJob(bytes) {
  const text = new TextDecoder('utf-8').decode(bytes.subarray(1));
  const file = new Blob([text], { type: 'text/plain;charset=utf-8' });
  const address = URL.createObjectURL(file);
  const name = printoutName(new Date());
  const save = document.createElement('a');
  save.href = address;
  save.download = name;
  save.textContent = name;
  const again = document.createElement('button');
  again.type = 'button';
  again.textContent = 'Print';
  again.addEventListener('click', () => printPaper(text));
  const entry = document.createElement('li');
  entry.append(save, ' ', again);
  printouts.prepend(entry);
  printoutsKept.unshift(address);
  // Only the last few stay offered; the others' memory is given back.
  while (printoutsKept.length > 5) {
    URL.revokeObjectURL(printoutsKept.pop());
    printouts.lastElementChild.remove();
  }
  showBar();
  save.click();
  printPaper(text);
}

function printPaper(text) {
  paper.textContent = text;
  // The dialog holds the page; the socket's messages wait for it and are drawn afterwards.
  setTimeout(() => window.print(), 0);
}

function showBar() {
  document.getElementById('bar').hidden = false;
  layOut();
}

// --- the session -----------------------------------------------------------------------------

const query = new URLSearchParams(location.search);
// The token is kept by this tab only, so that a reload still opens a session: it is not
// bookmarked, not shown, not sent on as a referrer, and gone when the tab closes.
const token = query.get('token') ?? sessionStorage.getItem('weather-token') ?? '';
if (query.has('token')) {
  sessionStorage.setItem('weather-token', token);
  history.replaceState(null, '', location.pathname);
}
const program = location.pathname === '/' ? 'weather' : location.pathname.slice(1);
const ended = document.getElementById('ended');
const endWords = document.getElementById('end-words');
let socket = null;
let opened = false;
let endReason = null;
let idleMinutes = 0;

function startSession() {
  blankScreen(Mode.text80);
  screen.cursorShown = false;
  font = null;
  opened = false;
  endReason = null;
  ended.hidden = true;
  canvas.classList.remove('ended');
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  socket = new WebSocket(`${scheme}//${location.host}/session?program=` +
                         `${encodeURIComponent(program)}&token=${encodeURIComponent(token)}`);
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => { opened = true; });
  socket.addEventListener('message', (event) => receive(event.data));
  socket.addEventListener('close', (event) => {
    // A server that stops closes every page as going away, before its session can say so.
    if (endReason === null && event.code === 1001) endReason = 3;
    showEnd();
  });
}

function receive(data) {
  if (!(data instanceof ArrayBuffer) || data.byteLength === 0) return;
  const bytes = new Uint8Array(data);
  try {
    switch (bytes[0]) {
      case Kind.hello:
        readHello(bytes);
        layOut();
        break;
      case Kind.frame:
        if (!font) throw new Malformed('frame before hello');
        applyFrame(bytes);
        restartBlink();
        paint();
        break;
      case Kind.bell:
        ringBell();
        break;
      case Kind.printJob:
        receivePrintJob(bytes);
        break;
      case Kind.end:
        endReason = bytes.length >= 2 && bytes[1] < kEndWords.length ? bytes[1] : 2;
        idleMinutes = bytes[1] === 1 && bytes.length === 4 ? (bytes[2] << 8) | bytes[3] : 0;
        break;
      default:
        throw new Malformed('kind');
    }
  } catch (error) {
    if (!(error instanceof Malformed)) throw error;
    endReason = 2;
    socket.close();
  }
}

function showEnd() {
  clearInterval(blinkTimer);
  if (endReason === 1 && idleMinutes > 0) {
    endWords.textContent = `The session ended: no key came for ${idleMinutes} ` +
                           `minute${idleMinutes === 1 ? '' : 's'}.`;
  } else if (endReason !== null) {
    endWords.textContent = kEndWords[endReason];
  } else if (!opened) {
    endWords.textContent = 'The server did not start the session: open the address it printed ' +
                           '(with its token), or try again when fewer sessions are open.';
  } else {
    endWords.textContent = 'The connection to the server was lost.';
  }
  socket = null;
  canvas.classList.add('ended');
  ended.hidden = false;
  document.getElementById('again').focus();
}

// --- keys -------------------------------------------------------------------------------------

function sendKeys(keys) {
  if (!socket || socket.readyState !== WebSocket.OPEN) return;
  // In messages of at most 1024 bytes; a special key's 0 and scan code stay in one message.
  for (let at = 0; at < keys.length;) {
    let end = Math.min(keys.length, at + kMaxKeysMessage - 2);
    if (keys[end - 1] === 0 && end < keys.length) ++end;
    const message = new Uint8Array(1 + end - at);
    message[0] = Kind.keys;
    message.set(keys.slice(at, end), 1);
    socket.send(message);
    at = end;
  }
}

function cp437Of(character) {
  const code = character.codePointAt(0);
  if (code >= 0x20 && code < 0x7F) return code;
  return kToCp437.get(character) ?? null;
}

function onKeyDown(event) {
  if (!ended.hidden || event.isComposing) return;
  wakeAudio();
  let keys = null;
  if (event.key in kControlKeys) {
    keys = [kControlKeys[event.key]];
  } else if (event.key in kScanCodes) {
    keys = [0, kScanCodes[event.key]];
  } else if (event.key.length <= 2 && !event.metaKey && !(event.ctrlKey && !event.altKey)) {
    // A character, typed alone or with AltGr (which browsers report as Ctrl and Alt together).
    const chars = [...event.key];
    const code = chars.length === 1 ? cp437Of(chars[0]) : null;
    if (code !== null) keys = [code];
  }
  if (keys === null) return;  // the browser's own keys (Ctrl-R, Ctrl-W, zoom) stay the browser's
  event.preventDefault();
  sendKeys(keys);
}

// Pasted text is typed: line breaks as Enter, characters without a code-page-437 code left out,
// no more than the session keeps waiting.
function onPaste(event) {
  if (!ended.hidden) return;
  event.preventDefault();
  const text = (event.clipboardData?.getData('text/plain') ?? '').replace(/\r\n?/g, '\n');
  const keys = [];
  for (const character of text) {
    if (keys.length >= kMaxPaste) break;
    const code = character === '\n' ? 13 : character === '\t' ? 9 : cp437Of(character);
    if (code !== null) keys.push(code);
  }
  sendKeys(keys);
}

document.getElementById('again').addEventListener('click', startSession);
document.addEventListener('keydown', onKeyDown);
document.addEventListener('paste', onPaste);
window.addEventListener('resize', layOut);
document.title = program === 'weather' ? 'Weather suite' : `Weather suite: ${program}`;
watchRatio();
layOut();
startSession();
