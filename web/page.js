// The page's terminal talks to the host over a WebSocket: keys go out as
// they are typed, the game's bytes come back as binary messages. The
// terminal is as wide as the page lets it be, up to the game's 80 columns,
// with the game's 25 lines. The scoreboard beside it is fetched again
// whenever a call on the host ends.
'use strict';

const kColumns = 80;
const kRows = 25;
// The same width as the page's narrow layout; a phone's text a little smaller.
const narrow = window.matchMedia('(max-width: 800px)');
const fontSize = () => (narrow.matches ? 14 : 15);

const term = new Terminal({ cols: kColumns, rows: kRows, fontFamily: 'monospace', fontSize: fontSize(), scrollback: 500 });
const fit = new FitAddon.FitAddon();
term.loadAddon(fit);
const screen = document.getElementById('terminal');
term.open(screen);
const reason = document.getElementById('reason');
const status = document.getElementById('status');

// As many columns as the terminal's place has room for, at most the game's.
function fitColumns() {
  term.options.fontSize = fontSize();
  const room = fit.proposeDimensions();
  if (room && room.cols > 0) term.resize(Math.min(kColumns, room.cols), kRows);
}
fitColumns();
window.addEventListener('resize', fitColumns);

// A tap on the terminal brings up a touch screen's keyboard.
screen.addEventListener('pointerup', (event) => {
  if (event.pointerType === 'touch') term.focus();
});

// The terminal's screen as lines of text, for a reader of the page (and its
// test): a line the terminal wrapped is one line again.
function screenText() {
  const buffer = term.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) {
    const row = buffer.getLine(i);
    const next = buffer.getLine(i + 1);
    const text = row.translateToString(!(next && next.isWrapped));
    if (row.isWrapped && lines.length > 0) {
      lines[lines.length - 1] += text;
    } else {
      lines.push(text);
    }
  }
  return lines.join('\n');
}
window.drifthaul = { term, screenText };

let calling = false;
// Reloading or closing the page during a call asks first.
window.addEventListener('beforeunload', (event) => {
  if (!calling) return;
  event.preventDefault();
  event.returnValue = 'a call is in progress';
});

// The host's last words: the last line on the terminal.
function lastLine() {
  const lines = screenText().split('\n').map((l) => l.trim()).filter((l) => l !== '');
  return lines.length > 0 ? lines[lines.length - 1] : '';
}

function call() {
  status.textContent = 'Connecting...';
  reason.textContent = '';
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const socket = new WebSocket(`${scheme}://${location.host}/terminal`);
  socket.binaryType = 'arraybuffer';
  let heard = false;
  const typing = term.onData((keys) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(keys);
  });
  socket.onopen = () => {
    calling = true;
    status.textContent = '';
    term.focus();
  };
  socket.onmessage = (event) => {
    heard = true;
    term.write(new Uint8Array(event.data));
  };
  socket.onclose = () => {
    calling = false;
    typing.dispose();
    // The terminal keeps the call's last screen; why it ended stands below.
    term.write('', () => {
      reason.textContent = heard ? lastLine() : 'The host could not be reached, or turned the call away.';
    });
    status.textContent = 'The call has ended.';
    const again = document.createElement('button');
    again.textContent = 'Call again';
    again.onclick = () => {
      term.reset();
      call();
    };
    status.appendChild(again);
  };
}

// Waits on the host for the next call's end, then shows the new scoreboard.
async function followScoreboard() {
  let seen = '';
  for (;;) {
    try {
      const reply = await fetch(`scoreboard?after=${seen}`, { cache: 'no-store' });
      const text = await reply.text();
      const newline = text.indexOf('\n');
      seen = text.slice(0, newline);
      const board = text.slice(newline + 1);
      document.getElementById('scoreboard').textContent = board.trim() === '' ? '(none yet)' : board;
    } catch (e) {
      await new Promise((resolve) => setTimeout(resolve, 5000));
    }
  }
}

call();
followScoreboard();
