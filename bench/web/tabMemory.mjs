// The memory of a tab in Debian's chromium, as the web benchmarks measure it.
import { readFileSync, readdirSync } from 'node:fs';

// The tab's memory: what its renderer holds of its own data, plus what the GPU process holds for
// it. From /proc/PID/smaps_rollup: the renderer's anonymous memory and its shared memory with the
// browser and GPU processes (decoded pictures, the canvas, sound buffers), each page counted by
// its share (Pss_Anon + Pss_Shmem + SwapPss), plus the growth of the same figure of the GPU
// process over its size before the page was opened (it serves every tab; with one tab open its
// growth is that tab's). Left out are the program's code and mapped files (Pss_File): every
// process of the browser maps them and they stay when the tab closes. Beside it: the renderer's
// RSS (which counts every shared library in full, so an empty tab already "takes" 160 MB), its
// PSS, its private pages (Private_Clean + Private_Dirty: what closing the tab gives back at least)
// and its JS heap (page.metrics()). Chrome's own figure, performance.measureUserAgentSpecificMemory,
// needs a cross-origin isolated page, which the web version is not.
export function processMemoryMb(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
  return { rss: kb('Rss') / 1024, pss: kb('Pss') / 1024, own: (kb('Private_Clean') + kb('Private_Dirty')) / 1024,
    data: (kb('Pss_Anon') + kb('Pss_Shmem') + kb('SwapPss')) / 1024 };
}

// The processes of the browser this benchmark started (other browsers may run on the machine).
function processTree(root) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(pid);
    } catch { /* ended meanwhile */ }
  }
  const tree = [];
  for (let todo = [String(root)]; todo.length > 0;) {
    const pid = todo.pop();
    tree.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return tree;
}

const NO_MEMORY = { rss: 0, pss: 0, own: 0, data: 0 };
// The renderer that holds the most (the tab at work) and the GPU process of `browser`.
export function browserMemoryMb(browser) {
  let renderer = NO_MEMORY;
  let gpu = NO_MEMORY;
  for (const pid of processTree(browser.process().pid)) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmdline.includes('--type=renderer')) {
        const now = processMemoryMb(pid);
        if (now.data > renderer.data) renderer = now; // the tab that plays
      } else if (cmdline.includes('--type=gpu-process')) {
        gpu = processMemoryMb(pid);
      }
    } catch { /* ended meanwhile */ }
  }
  return { renderer, gpu };
}
