// The film under the studio's live picture: the web version's own editing strip and panel, and
// its player, which plays the film as the server has it over the live picture until a tap.
import { Api } from './api.js';
import { FilmSound } from './sound.js';
import { Player } from './player.js';
import { Editor } from './editor.js';
import { VoiceRecorder } from './studio-voice.js';

const $ = (id) => document.getElementById(id);

export function entriesOf(state) {
  const entries = [];
  for (const [id, count] of state.runs) for (let i = 0; i < count; i++) entries.push(id);
  return entries;
}

export class StudioFilm {
  // `onFilm(state)`: the film changed by an edit here.
  constructor({ data, text, onFilm }) {
    this.text = text;
    this.onFilm = onFilm;
    this.film = data.film;
    this.api = new Api(data.film.ID, data.csrf);
    this.sound = new FilmSound();
    this.canvas = $('canvas');
    this.player = new Player(this.canvas, this.sound);
    this.player.setEntries(entriesOf(this.film));
    this.player.onEnded = () => this.stop();
    this.editor = new Editor({ text, change: (edit) => this.change(edit), undo: () => this.undo(),
      sound: this.sound, api: this.api,
      tracks: data.tracks, rates: data.rates, say: (key, failed) => this.say(key, failed),
      stripAfter: this.player.firstShown });
    this.editor.show(this.film);
    this.player.firstShown.then(() => {
      this.sound.setVoice(this.film.voice);
      this.sound.setTrack(this.film.track);
    });
    $('play').addEventListener('click', () => (this.playing ? this.stop() : this.play()));
    $('voice').addEventListener('click', () => this.recordVoice());
    this.recording = false;
  }

  get playing() { return this.player.playing; }
  // Playing or recording: a tap takes no frame meanwhile.
  get busy() { return this.player.playing || this.recording; }

  say(key, failed = false) {
    const status = $('edit-status');
    status.textContent = key ? this.text(key) : '';
    status.classList.toggle('error', failed);
  }

  // A new state from the server (a frame stored, an edit saved).
  show(state) {
    const trackChanged = this.film.track !== state.track;
    this.film = state;
    if (!this.playing) this.player.setEntries(entriesOf(state));
    if (trackChanged) this.sound.setTrack(state.track);
    this.editor.show(state);
  }

  change(edit) { return this.send(() => this.api.edit(edit), 'film_saved'); }
  // The film's last change taken back: an edit, a frame taken here, a voice recorded.
  undo() { return this.send(() => this.api.undo(), 'film_undone'); }

  async send(request, done) {
    this.say('film_saving');
    const reply = await request().catch(() => ({ success: false, msg: 'error_network' }));
    if (reply.success) {
      this.show(reply.film);
      this.onFilm(reply.film);
      this.say(done);
    } else {
      this.say(reply.msg || 'error_bad_request', true);
    }
    return reply.success;
  }

  play() {
    if (this.film.runs.length === 0) return;
    this.player.setEntries(entriesOf(this.film));
    this.player.seek(0);
    this.canvas.hidden = false;
    $('play').setAttribute('aria-pressed', 'true');
    this.player.play();
  }

  // Records a voice while the film plays, after a countdown over its first frame; the recording
  // lasts exactly as long as the film and replaces the film's voice.
  async recordVoice() {
    if (this.film.runs.length === 0 || this.busy) return;
    const meter = $('level');
    const recorder = new VoiceRecorder({ onLevel: (level) => {
      meter.style.width = `${Math.round(level * 100)}%`;
      meter.parentElement.setAttribute('aria-valuenow', String(Math.round(level * 100)));
    } });
    try {
      await recorder.open();
      if (window.vidoraStudio) window.vidoraStudio.voiceWorklet = recorder.worklet;
    } catch (error) {
      this.say(error?.name === 'NotAllowedError' ? 'studio_mic_refused' : 'studio_mic_missing', true);
      return;
    }
    this.recording = true;
    $('voice').setAttribute('aria-pressed', 'true');
    const entries = entriesOf(this.film);
    this.player.setEntries(entries);
    this.player.seek(0);
    this.canvas.hidden = false;
    const countdown = $('countdown');
    countdown.hidden = false;
    for (const n of [3, 2, 1]) {
      countdown.textContent = String(n);
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    countdown.hidden = true;
    const earlier = this.sound.voice;
    this.sound.voice = null; // the voice being replaced is not heard under the new one
    try {
      const wav = await recorder.record(entries.length / 12, () => this.player.play());
      this.say('studio_voice_saving');
      const reply = await Api.reply(() => fetch(`/vidora/api/films/${this.film.ID}/voice`, { method: 'POST',
        credentials: 'same-origin', headers: { 'Content-Type': 'audio/wav', 'X-CSRF-Token': this.api.csrf }, body: wav }));
      if (reply.success) {
        this.show(reply.film);
        this.onFilm(reply.film);
        await this.sound.setVoice(reply.film.voice);
        this.say('studio_voice_saved');
      } else {
        this.sound.voice = earlier;
        this.say(reply.msg || 'error_voice_bad', true);
      }
    } finally {
      recorder.close();
      this.recording = false;
      $('voice').setAttribute('aria-pressed', 'false');
      this.stop();
    }
  }

  stop() {
    this.player.pause();
    this.canvas.hidden = true;
    $('play').setAttribute('aria-pressed', 'false');
  }
}
