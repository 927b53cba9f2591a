// A pupil's film played for the teacher or in a class's gallery: the film page's player and
// sound, its pictures and voice from the class's (or the gallery's) own address.
import { Api } from './api.js';
import { FilmSound } from './sound.js';
import { Player } from './player.js';
import { PlayerControls, entriesOf } from './player-controls.js';
import { Mp4 } from './mp4.js';

const data = JSON.parse(document.getElementById('page-data').textContent);
const text = (key) => data.texts[key] ?? `no: ${key}`;
const $ = (id) => document.getElementById(id);
const film = data.film;

const sound = new FilmSound(data.base);
const player = new Player($('canvas'), sound, data.base);
new PlayerControls(player, text).setEntries(entriesOf(film));
sound.setVoice(film.voice);
sound.setTrack(film.track);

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
