// The page's terminal talks to the host over a WebSocket: keys go out as
// they are typed, the game's bytes come back as binary messages. The
// scoreboard beside it is fetched again whenever a call on the host ends.
'use strict';

const term = new Terminal({ cols: 80, rows: 25, fontFamily: 'monospace', scrollback: 500 });
term.open(document.getElementById('terminal'));
const status = document.getElementById('status');

// The terminal's screen as lines of text, for a reader of the page (and its test).
function screenText() {
  const buffer = term.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
  return lines.join('\n');
}
window.drifthaul = { term, screenText };

function call() {
  status.textContent = 'Connecting...';
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const socket = new WebSocket(`${scheme}://${location.host}/terminal`);
  socket.binaryType = 'arraybuffer';
  const typing = term.onData((keys) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(keys);
  });
  socket.onopen = () => {
    status.textContent = '';
    term.focus();
  };
  socket.onmessage = (event) => term.write(new Uint8Array(event.data));
  socket.onclose = () => {
    typing.dispose();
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
