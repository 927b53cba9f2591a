// A pupil's film played for the teacher or in a class's gallery: the film page's player and
// sound, its pictures and voice from the class's (or the gallery's) own address.
import { Api } from './api.js';
import { FilmSound } from './sound.js';
import { Player } from './player.js';

const data = JSON.parse(document.getElementById('page-data').textContent);
const text = (key) => data.texts[key] ?? `no: ${key}`;
const $ = (id) => document.getElementById(id);
const film = data.film;

const sound = new FilmSound(data.base);
const player = new Player($('canvas'), sound, data.base);
const entries = [];
for (const [id, count] of film.runs) for (let i = 0; i < count; i++) entries.push(id);

const secondsText = (count) => (count / 12).toFixed(1).replace('.', ',');
function showPosition(index) {
  $('progress').value = String(index);
  $('time').textContent = `${secondsText(index)} / ${secondsText(player.length)}`;
}
function setPlaying(playing) {
  $('play').textContent = playing ? '❚❚' : '▶';
  $('play').setAttribute('aria-label', text(playing ? 'film_pause' : 'film_play'));
}

$('progress').max = String(Math.max(0, entries.length - 1));
player.setEntries(entries);
showPosition(0);
player.onPosition = showPosition;
player.onEnded = () => setPlaying(false);
sound.setVoice(film.voice);
sound.setTrack(film.track);

$('play').addEventListener('click', () => {
  if (player.playing) { player.pause(); setPlaying(false); } else { player.play(); setPlaying(true); }
});
$('progress').addEventListener('input', (event) => player.seek(Number(event.target.value)));
$('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen(); else $('player').requestFullscreen();
});

async function makeMp4() {
  const api = new Api(film.ID, data.csrf);
  const box = $('mp4-status');
  const bar = $('mp4-progress');
  const label = $('mp4-text');
  const link = $('mp4-link');
  box.hidden = false;
  link.hidden = true;
  $('mp4').disabled = true;
  const path = `${data.base}/film/${film.ID}/mp4`;
  const started = await api.post(path);
  if (!started.success) {
    label.textContent = text(started.msg || 'mp4_failed');
    $('mp4').disabled = false;
    return;
  }
  for (;;) {
    const progress = await api.get(`${path}/${started.job}`);
    if (!progress.success || progress.step === 'failed') {
      label.textContent = text('mp4_failed');
      break;
    }
    bar.value = progress.step === 'film' ? 10 + (90 * progress.encoded) / Math.max(1, progress.frames)
      : progress.step === 'done' ? 100 : 5;
    label.textContent = text(`mp4_${progress.step === 'done' ? 'ready' : progress.step}`);
    if (progress.step === 'done') {
      link.href = progress.download;
      link.hidden = false;
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 400));
  }
  $('mp4').disabled = false;
}
if (data.mp4) $('mp4').addEventListener('click', makeMp4);

// What tests read.
window.vidoraFilm = {
  get stats() { return player.stats; },
  get audioState() { return sound.state; },
  get position() { return player.position; },
  get playing() { return player.playing; },
};
