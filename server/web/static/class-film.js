// A pupil's film played for the teacher or in a class's gallery: the film page's player and
// sound, its pictures and voice from the class's (or the gallery's) own address.
import { Api } from './api.js';
import { FilmSound } from './sound.js';
import { Player } from './player.js';
import { Mp4 } from './mp4.js';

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

if (data.mp4) {
  const api = new Api(film.ID, data.csrf);
  const path = `${data.base}/film/${film.ID}/mp4`;
  new Mp4({ text, start: () => api.post(path), progress: (job) => api.get(`${path}/${job}`) });
}

// What tests read.
window.vidoraFilm = {
  get stats() { return player.stats; },
  get audioState() { return sound.state; },
  get position() { return player.position; },
  get playing() { return player.playing; },
};
