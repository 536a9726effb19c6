// The browser's memory while a run reads a large log, as the system sees it: every process under
// the browser's root (its renderer or content process, which holds the page's worker, and the
// rest), sampled from /proc every few milliseconds. What it gives is the resident memory of the
// process that grew most, and of all of them together, above what each held before the run.
'use strict';
const fs = require('fs');

const PAGE = 4096;  // /proc/PID/statm counts pages of the system's size; Linux's is 4 KiB here

// pid -> { parent, name } of every process now.
function table() {
  const all = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const parent = Number(stat.slice(close + 2).split(' ')[1]);
      // chromium's processes are all "chromium": each says its kind in its arguments
      const kind = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${entry}/cmdline`, 'latin1'));
      all.set(Number(entry), { parent, name: kind ? `${name} (${kind[1]})` : name });
    } catch (error) {
      // gone meanwhile
    }
  }
  return all;
}

function descendants(root) {
  const all = table();
  const children = new Map();
  for (const [pid, { parent }] of all) {
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const found = [];
  for (const queue = [root]; queue.length;) {
    const pid = queue.pop();
    if (!all.has(pid)) continue;
    found.push({ pid, name: all.get(pid).name });
    queue.push(...(children.get(pid) || []));
  }
  return found;
}

function residentBytes(pid) {
  try {
    return Number(fs.readFileSync(`/proc/${pid}/statm`, 'latin1').split(' ')[1]) * PAGE;
  } catch (error) {
    return null;  // gone
  }
}

// Starts sampling the processes under `root`; stop() gives the figures, in bytes above idle.
function watch(root, everyMs = 20) {
  let processes = descendants(root);
  const idle = new Map(processes.map(p => [p.pid, residentBytes(p.pid) || 0]));
  const peak = new Map();
  let peakTotal = 0;
  const idleTotal = [...idle.values()].reduce((a, b) => a + b, 0);
  let samples = 0;
  const sample = () => {
    let total = 0;
    for (const { pid } of processes) {
      const bytes = residentBytes(pid);
      if (bytes === null) continue;
      if (!idle.has(pid)) idle.set(pid, 0);  // started during the run: all of it above idle
      total += bytes;
      peak.set(pid, Math.max(peak.get(pid) || 0, bytes));
    }
    peakTotal = Math.max(peakTotal, total);
    if (++samples % 50 === 0) processes = descendants(root);  // a process started since
  };
  sample();
  const timer = setInterval(sample, everyMs);
  return {
    stop() {
      clearInterval(timer);
      sample();
      let top = { name: '', above: 0 };
      for (const { pid, name } of processes) {
        const above = (peak.get(pid) || 0) - idle.get(pid);
        if (above > top.above) top = { name, above };
      }
      return { process: top.name, above: top.above, totalAbove: peakTotal - idleTotal };
    },
  };
}

const mib = bytes => (bytes / 2 ** 20).toFixed(0) + ' MiB';

module.exports = { watch, mib };
