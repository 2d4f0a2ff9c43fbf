// node LoadPage.js PAGE SCREENSHOT PROFILE WIDTH HEIGHT [--no-sandbox]: opens the file PAGE in
// headless Chromium (a new empty profile folder PROFILE, a WIDTH x HEIGHT view), waits until its
// title says it is "ready" or "failed: ..." (at most 60 s), then writes a PNG screenshot to
// SCREENSHOT and prints one line of JSON: the title, the errors the page met (console errors,
// uncaught exceptions, the browser's own error entries) and every console message. It drives
// Chromium through the DevTools protocol on a pipe, so it waits for what the page does rather
// than for a budget of virtual time. Exit 3 when Chromium cannot be started or does not answer.
const { spawn } = require('child_process');
const fs = require('fs');

const [page, screenshot, profile, width, height, sandbox] = process.argv.slice(2);
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile, '--window-size=' + width + ',' + height,
  '--remote-debugging-pipe'];
if (sandbox === '--no-sandbox') flags.push('--no-sandbox');
const browser = spawn('chromium', flags.concat(['about:blank']), { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });

function quit(code, text) {
  if (text) console.error(text);
  browser.kill();
  process.exit(code);
}
const guard = setTimeout(() => quit(3, 'chromium did not answer in time'), 90000);
browser.on('error', e => quit(3, 'cannot start chromium: ' + e.message));

// Protocol messages are JSON, each ended by a NUL byte.
let next = 1, pending = new Map(), buffer = Buffer.alloc(0);
const listeners = [];
browser.stdio[4].on('data', chunk => {
  buffer = Buffer.concat([buffer, chunk]);
  for (let end; (end = buffer.indexOf(0)) >= 0; buffer = buffer.subarray(end + 1)) {
    const message = JSON.parse(buffer.subarray(0, end).toString());
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      message.error ? reject(new Error(JSON.stringify(message.error))) : resolve(message.result);
    } else listeners.forEach(f => f(message));
  }
});
function send(method, params = {}, sessionId) {
  const id = next++;
  browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

const errors = [], messages = [];
listeners.push(m => {
  if (m.method === 'Runtime.consoleAPICalled') {
    const text = m.params.args.map(a => a.value !== undefined ? String(a.value) : a.description || '').join(' ');
    messages.push(m.params.type + ': ' + text);
    if (m.params.type === 'error' || m.params.type === 'assert') errors.push(text);
  } else if (m.method === 'Runtime.exceptionThrown') {
    const d = m.params.exceptionDetails;
    errors.push((d.exception && d.exception.description) || d.text);
  } else if (m.method === 'Log.entryAdded') {
    messages.push(m.params.entry.level + ': ' + m.params.entry.text);
    if (m.params.entry.level === 'error') errors.push(m.params.entry.text);
  }
});

(async () => {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const call = (method, params) => send(method, params, sessionId);
  await call('Runtime.enable');
  await call('Log.enable');
  await call('Page.enable');
  await call('Emulation.setDeviceMetricsOverride', { width: +width, height: +height, deviceScaleFactor: 1, mobile: false });
  await call('Page.navigate', { url: 'file://' + page });
  const title = async () => (await call('Runtime.evaluate', { expression: 'document.title', returnByValue: true })).result.value;
  let now = await title();
  for (const start = Date.now(); now !== 'ready' && !now.startsWith('failed') && Date.now() - start < 60000; now = await title())
    await new Promise(r => setTimeout(r, 100));
  // Two frames more, so that the picture is the drawn model.
  await call('Runtime.evaluate', { expression: 'new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))', awaitPromise: true });
  const shot = await call('Page.captureScreenshot', { format: 'png' });
  fs.writeFileSync(screenshot, Buffer.from(shot.data, 'base64'));
  console.log(JSON.stringify({ title: now, errors, messages }));
  clearTimeout(guard);
  await send('Browser.close').catch(() => {});
  process.exit(0);
})().catch(e => quit(3, 'chromium failed: ' + e.message));
