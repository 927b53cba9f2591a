// The real vidora-server on a free loopback port with a fresh data folder, for browser tests,
// and the export actions exactly as the studio sends them.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// `port` and `args`: a port chosen before and more options (a public https address behind a
// proxy, which the server then names instead of its own).
export async function startServer(binary, { port = 0, args = [] } = {}) {
  const work = mkdtempSync(join(tmpdir(), 'vidora-web-'));
  const child = spawn(binary, ['--port', String(port), '--data', join(work, 'data'), ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  let out = ''; // the address is on stdout; the log on stderr may come between its pieces
  const base = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`server did not start:\n${log}`));
    }, 20000);
    const found = () => {
      const address = out.match(/listening on (https?:\/\/\S+)\n/);
      if (address) { clearTimeout(timer); resolve(port ? `http://127.0.0.1:${port}` : address[1]); }
    };
    child.stdout.on('data', (chunk) => { log += chunk; out += chunk; found(); });
    child.stderr.on('data', (chunk) => { log += chunk; });
    child.on('exit', (code) => reject(new Error(`server ended with ${code}:\n${log}`)));
  });
  return {
    base, work, log: () => log,
    // Ends the server and removes its folder once it has exited: until then it may still be
    // writing a thumbnail into it (a slow machine takes longer than any fixed wait).
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        const killer = setTimeout(() => child.kill('SIGKILL'), 20000);
        await exited;
        clearTimeout(killer);
      }
      // Its ffmpeg may end a moment after it: try again a few times.
      rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

async function action(base, variables, body) {
  const query = new URLSearchParams(variables).toString();
  const response = body
    ? await fetch(`${base}/scripts/data.php?${query}`, { method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body })
    : await fetch(`${base}/scripts/data.php`, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: query });
  const reply = await response.json();
  if (!reply.success) throw new Error(`${variables.action}: ${JSON.stringify(reply)}`);
  return reply;
}

export function createAccount(base, name, password) {
  return action(base, { action: 'create', name, password, email: `${name}@skole.dk` });
}

// Frames (numbered test pictures) and a voice recording made by ffmpeg in the work folder.
export function makeMedia(work, frames, voiceSeconds = 3) {
  const folder = join(work, 'media-in');
  execFileSync('mkdir', ['-p', folder]);
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc2=size=1024x576:rate=12`, '-frames:v', String(frames),
    '-q:v', '4', join(folder, '%d.jpg')]);
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `sine=frequency=440:duration=${voiceSeconds}`, '-ac', '2', '-ar', '44100',
    '-c:a', 'pcm_s16le', join(folder, 'voice.wav')]);
  const jpegs = readdirSync(folder).filter((f) => f.endsWith('.jpg')).sort((a, b) => parseInt(a) - parseInt(b));
  return { jpegs: jpegs.map((f) => readFileSync(join(folder, f))), wav: readFileSync(join(folder, 'voice.wav')) };
}

// The online export: project, scene, recording, each frame, then the timeline at 12 entries a
// second (each frame 12 / fps times), background track `track`.
export async function exportFilm(base, user, { title, fps, track, media }) {
  const auth = { name: user.name, password: user.password };
  const project = (await action(base, { ...auth, action: 'projectnew', title, format: 'ipad' })).project.ID;
  const scene = (await action(base, { ...auth, action: 'scenenew', projectID: project, title: 'Scene 1' })).scene.ID;
  const sound = (await action(base, { ...auth, action: 'soundsave', catID: 4, title: 'app animation rec' }, media.wav)).snd.ID;
  const images = [];
  for (const jpeg of media.jpegs)
    images.push((await action(base, { ...auth, action: 'imagesave', format: 'ipad', projectID: project, sceneID: scene }, jpeg)).img.ID);
  const entry = (type, ID) => ({ type, volume: 1, node: {}, ID });
  const timeline = { snd0: [entry('usr_sound', sound)], snd1: track ? [entry('sys_sound', track)] : [], img: [] };
  for (const ID of images) for (let i = 0; i < 12 / fps; i++) timeline.img.push({ thumb: {}, node: {}, ID });
  await action(base, { ...auth, action: 'projectsave', ID: project, userID: user.id, title, mixer: '[]',
    timeline: JSON.stringify(timeline), format: 'ipad', public: 0, groups: '' });
  return { project, images, sound };
}
