// The film page: plays the film with its sound and edits it; every change is saved at once.
import { Api } from './api.js';
import { FilmSound } from './sound.js';
import { Player } from './player.js';
import { PlayerControls, entriesOf } from './player-controls.js';
import { Editor } from './editor.js';

const data = JSON.parse(document.getElementById('page-data').textContent);
const texts = data.texts;
const text = (key) => texts[key] ?? `no: ${key}`;
const $ = (id) => document.getElementById(id);

const api = new Api(data.film.ID, data.csrf);
const sound = new FilmSound();
const player = new Player($('canvas'), sound);
const controls = new PlayerControls(player, text);
// The first picture before the rest of the page (the page asked for it already).
player.setEntries(entriesOf(data.film));
const status = $('status');
let film = data.film;

function showFilm(state) {
  const trackChanged = film.track !== state.track;
  film = state;
  $('film-heading').textContent = state.title;
  document.title = `${text('site_name')} – ${state.title}`;
  controls.setEntries(entriesOf(state));
  if (trackChanged) sound.setTrack(state.track);
  editor.show(state);
}

function say(key, failed = false) {
  status.textContent = key ? text(key) : '';
  status.classList.toggle('error', failed);
}

// An edit or an undo: the film the server gives back is shown, or what went wrong is said and the
// film is read again.
async function send(request, done) {
  say('film_saving');
  const reply = await request().catch(() => ({ success: false, msg: 'error_network' }));
  if (reply.success) {
    showFilm(reply.film);
    say(done);
  } else {
    say(reply.msg || 'error_bad_request', true);
    const fresh = await api.get(`/vidora/api/films/${film.ID}`).catch(() => null);
    if (fresh && fresh.success) showFilm(fresh.film);
  }
  return reply.success;
}

const change = (edit) => send(() => api.edit(edit), 'film_saved');
const undo = () => send(() => api.undo(), 'film_undone');

const editor = new Editor({ text, change, undo, sound, api, tracks: data.tracks, rates: data.rates, say,
  stripAfter: player.firstShown });

// The sounds come once the first picture is drawn.
showFilm(data.film);
player.firstShown.then(() => {
  sound.setVoice(film.voice);
  sound.setTrack(film.track);
});

// What tests and benchmarks read.
window.vidoraFilm = {
  get stats() { return player.stats; },
  get audioState() { return sound.state; },
  get position() { return player.position; },
  get playing() { return player.playing; },
  get loaded() { return { voice: sound.voice !== null, track: sound.track !== null }; },
};
