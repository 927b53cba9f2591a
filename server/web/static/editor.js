// The editing panel of the film page: title, frames (strip.js), frame rate, background track,
// the MP4, "Fortryd" (the film's last edit taken back, from the server's history of it) and
// putting the film into the recycle bin.
import { Mp4 } from './mp4.js';
import { Strip } from './strip.js';

const $ = (id) => document.getElementById(id);

function button(label, className, onClick, ariaLabel) {
  const element = document.createElement('button');
  element.type = 'button';
  element.className = className;
  element.textContent = label;
  if (ariaLabel) element.setAttribute('aria-label', ariaLabel);
  element.addEventListener('click', onClick);
  return element;
}

export class Editor {
  // `stripAfter`: the strip's pictures are asked for once this promise settles (the player's
  // first picture is drawn), so they do not stand in its way.
  // `tracks`: the background tracks by mood as the server lists them, [['action', [151, ...]], ...].
  // `undo()`: takes the film's last edit back; true when it did.
  constructor({ text, change, undo, sound, api, tracks, rates, say, stripAfter = Promise.resolve() }) {
    this.text = text;
    this.change = change;
    this.undoLast = undo;
    this.sound = sound;
    this.api = api;
    this.say = say;
    this.state = null;
    this.buildRates(rates);
    this.buildTracks(tracks);
    const title = $('title');
    title.addEventListener('change', () => this.saveTitle());
    // Enter saves and leaves the focus where it is.
    title.addEventListener('keydown', (event) => { if (event.key === 'Enter') this.saveTitle(); });
    $('delete-film').addEventListener('click', () => {
      $('confirm-error').hidden = true;
      this.ask($('confirm'), $('delete-film'));
    });
    $('confirm-yes').addEventListener('click', () => this.deleteFilm());
    $('undo').addEventListener('click', () => this.undo());
    $('confirm-frame-yes').addEventListener('click', () => this.answer?.(true));
    for (const [dialog, no] of [['confirm', 'confirm-no'], ['confirm-frame', 'confirm-frame-no']]) {
      $(no).addEventListener('click', () => this.answer?.(false));
      $(dialog).addEventListener('cancel', (event) => { // Escape
        event.preventDefault();
        this.answer?.(false);
      });
    }
    this.strip = new Strip({ text, change, ask: (picture, from) => this.askFrame(picture, from) });
    new Mp4({ text, start: () => api.render(), progress: (job) => api.progress(job) });
    stripAfter.then(() => this.strip.allow());
  }

  // A question opens with the focus on its safe answer; the answer closes it and gives the focus
  // back. (Answered here, not on the dialog's close event, which may come after the next question.)
  ask(dialog, from) {
    return new Promise((resolve) => {
      this.answer = (yes) => {
        this.answer = null;
        dialog.close();
        if (from.isConnected) from.focus();
        resolve(yes);
      };
      dialog.showModal();
      dialog.querySelector('[autofocus]').focus();
    });
  }

  askFrame(picture, from) {
    $('confirm-frame-picture').src = picture;
    return this.ask($('confirm-frame'), from);
  }

  buildRates(rates) {
    const box = $('fps');
    for (const rate of [...rates].sort((a, b) => a - b)) {
      const element = button(String(rate), 'button small', () => this.change({ op: 'fps', fps: rate }));
      element.dataset.fps = String(rate);
      box.append(element);
    }
  }

  buildTracks(tracks) {
    const box = $('tracks');
    const none = button(this.text('edit_track_none'), 'button small', () => this.change({ op: 'track', track: 0 }));
    none.dataset.track = '0';
    box.append(none);
    for (const [group, ids] of tracks) {
      const row = document.createElement('span');
      row.className = 'group';
      row.append(this.text(`track_group_${group}`));
      ids.forEach((id, n) => {
        const element = button(String(n + 1), 'button small', () => this.change({ op: 'track', track: id }),
          `${this.text(`track_group_${group}`)} ${n + 1}`);
        element.dataset.track = String(id);
        row.append(element);
      });
      box.append(row);
    }
    this.previewing = false;
    this.preview = button(this.text('edit_track_preview'), 'button small secondary', () => this.togglePreview());
    this.preview.id = 'track-preview';
    box.append(this.preview);
  }

  togglePreview() {
    if (this.previewing || !this.state || this.state.track === 0) {
      this.sound.stop();
      this.previewing = false;
    } else {
      this.sound.preview(this.state.track);
      this.previewing = true;
    }
    this.preview.textContent = this.text(this.previewing ? 'edit_track_stop' : 'edit_track_preview');
  }

  show(state) {
    this.state = state;
    $('undo').setAttribute('aria-disabled', String(!(state.undo > 0)));
    const title = $('title');
    if (document.activeElement !== title) title.value = state.title;
    for (const element of $('fps').querySelectorAll('button'))
      element.setAttribute('aria-pressed', String(Number(element.dataset.fps) === state.fps));
    for (const element of $('tracks').querySelectorAll('button[data-track]'))
      element.setAttribute('aria-pressed', String(Number(element.dataset.track) === state.track));
    this.strip.show(state);
  }

  async saveTitle() {
    const title = $('title').value.trim();
    if (title === this.state.title || title === this.savingTitle) return;
    this.savingTitle = title;
    const saved = await this.change({ op: 'title', title });
    this.savingTitle = null;
    if (!saved) $('title').value = this.state.title;
  }

  // One undo at a time. A press while the button looks spent still asks the server: another tab
  // may have edited the film meanwhile, and the server's answer says what is left.
  async undo() {
    if (this.undoing) return;
    this.undoing = true;
    try {
      await this.undoLast();
    } finally {
      this.undoing = false;
    }
  }

  // The film goes into the recycle bin. A refused or lost request keeps the question open and
  // says why; "Ja, slet den" tries again.
  async deleteFilm() {
    const yes = $('confirm-yes');
    if (yes.getAttribute('aria-disabled') === 'true') return;
    yes.setAttribute('aria-disabled', 'true');
    $('confirm-error').hidden = true;
    const reply = await this.api.bin();
    yes.removeAttribute('aria-disabled');
    if (reply.success) {
      window.location.assign('/vidora/mine');
      return;
    }
    $('confirm-error').textContent = this.text(reply.msg || 'error_bad_request');
    $('confirm-error').hidden = false;
  }
}
