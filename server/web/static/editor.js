// The editing panel of the film page: title, frames (delete, move by drag and drop or the arrow
// buttons, hold longer or shorter), frame rate, background track, the MP4 and deleting the film.
const $ = (id) => document.getElementById(id);
// The strip's geometry as vidora.css lays it out: a frame's width and the gap between frames.
const STRIP_ITEM_WIDTH = 168;
const STRIP_GAP = 10;
const STRIP_MARGIN = 8; // frames made beside the view on each side
const TRACK_GROUPS = [
  ['action', [151, 157, 169]], ['love', [162, 167, 174]], ['scary', [159, 160, 171]],
  ['drama', [154, 166, 170]], ['comedy', [155, 156, 163]], ['atmosphere', [188, 189, 190, 193, 196]],
];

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
  constructor({ text, change, sound, api, rates, say, stripAfter = Promise.resolve() }) {
    this.text = text;
    this.change = change;
    this.sound = sound;
    this.api = api;
    this.say = say;
    this.state = null;
    this.dragged = null;
    this.buildRates(rates);
    this.buildTracks();
    const title = $('title');
    title.addEventListener('change', () => this.saveTitle());
    title.addEventListener('keydown', (event) => { if (event.key === 'Enter') title.blur(); });
    $('delete-film').addEventListener('click', () => $('confirm').showModal());
    $('confirm-no').addEventListener('click', () => $('confirm').close());
    $('confirm-yes').addEventListener('click', () => this.deleteFilm());
    $('mp4').addEventListener('click', () => this.makeMp4());
    this.stripAllowed = false;
    stripAfter.then(() => {
      this.stripAllowed = true;
      this.fillStrip();
    });
  }

  buildRates(rates) {
    const box = $('fps');
    for (const rate of [...rates].sort((a, b) => a - b)) {
      const element = button(String(rate), 'button small', () => this.change({ op: 'fps', fps: rate }));
      element.dataset.fps = String(rate);
      box.append(element);
    }
  }

  buildTracks() {
    const box = $('tracks');
    const none = button(this.text('edit_track_none'), 'button small', () => this.change({ op: 'track', track: 0 }));
    none.dataset.track = '0';
    box.append(none);
    for (const [group, ids] of TRACK_GROUPS) {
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
    const title = $('title');
    if (document.activeElement !== title) title.value = state.title;
    for (const element of $('fps').querySelectorAll('button'))
      element.setAttribute('aria-pressed', String(Number(element.dataset.fps) === state.fps));
    for (const element of $('tracks').querySelectorAll('button[data-track]'))
      element.setAttribute('aria-pressed', String(Number(element.dataset.track) === state.track));
    this.showStrip(state);
  }

  // The strip holds only the frames in view and a few beside them (a film has up to 1 080):
  // the frames before and after are blank space of their width, filled in as it scrolls.
  showStrip(state) {
    const strip = $('strip');
    this.stripRuns = state.runs;
    this.stripWindow = null;
    if (!this.stripWatched) {
      this.stripWatched = true;
      strip.addEventListener('scroll', () => {
        if (this.stripQueued) return;
        this.stripQueued = true;
        requestAnimationFrame(() => { this.stripQueued = false; this.fillStrip(); });
      }, { passive: true });
      window.addEventListener('resize', () => this.fillStrip());
    }
    this.fillStrip();
  }

  fillStrip() {
    const strip = $('strip');
    const runs = this.stripRuns;
    if (!runs || !this.state || !this.stripAllowed) return;
    const step = STRIP_ITEM_WIDTH + STRIP_GAP;
    const shown = Math.ceil((strip.clientWidth || window.innerWidth) / step);
    const first = Math.max(0, Math.floor(strip.scrollLeft / step) - STRIP_MARGIN);
    const last = Math.min(runs.length, first + shown + 2 * STRIP_MARGIN);
    const window_ = `${first}:${last}:${runs.length}`;
    if (this.stripWindow === window_) return;
    this.stripWindow = window_;
    const per = 12 / this.state.fps;
    const items = [];
    for (let index = first; index < last; index++) {
      const [id, entries] = runs[index];
      items.push(this.frameItem(id, Math.max(1, Math.round(entries / per)), index, runs));
    }
    const space = (frames) => {
      const element = document.createElement('li');
      element.className = 'strip-space';
      element.setAttribute('aria-hidden', 'true');
      element.style.flex = `0 0 ${frames * step - STRIP_GAP}px`;
      return element;
    };
    if (first > 0) items.unshift(space(first));
    if (last < runs.length) items.push(space(runs.length - last));
    strip.replaceChildren(...items);
  }

  frameItem(id, frames, index, runs) {
    const item = document.createElement('li');
    item.className = 'frame';
    item.draggable = true;
    item.dataset.image = String(id);
    const picture = document.createElement('img');
    picture.src = `/vidora/thumb/${id}`;
    picture.alt = `${this.text('film_frame_alt')} ${index + 1}`;
    picture.loading = 'lazy';
    picture.fetchPriority = 'low'; // after the player's pictures
    picture.draggable = false;
    const tools = document.createElement('div');
    tools.className = 'tools';
    const timing = document.createElement('div');
    timing.className = 'tools';
    const before = (offset) => (runs[index + offset] ? runs[index + offset][0] : 0);
    const left = button('←', 'button small secondary', () => this.change({ op: 'move', image: id, before: before(-1) }), this.text('edit_move_left'));
    left.disabled = index === 0;
    const right = button('→', 'button small secondary', () => this.change({ op: 'move', image: id, before: before(2) }), this.text('edit_move_right'));
    right.disabled = index === runs.length - 1;
    const less = button('−', 'button small secondary', () => this.change({ op: 'hold', image: id, frames: frames - 1 }), this.text('edit_hold_less'));
    less.disabled = frames <= 1;
    const hold = document.createElement('span');
    hold.className = 'hold';
    hold.textContent = `×${frames}`;
    const more = button('+', 'button small secondary', () => this.change({ op: 'hold', image: id, frames: frames + 1 }), this.text('edit_hold_more'));
    const remove = button('✕', 'button small danger', () => this.change({ op: 'delete', image: id }), this.text('edit_delete_frame'));
    remove.classList.add('delete-frame');
    tools.append(left, remove, right);
    timing.append(less, hold, more);
    item.append(picture, tools, timing);
    item.addEventListener('dragstart', (event) => {
      this.dragged = id;
      item.classList.add('dragging');
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', String(id));
    });
    item.addEventListener('dragend', () => item.classList.remove('dragging'));
    item.addEventListener('dragover', (event) => {
      event.preventDefault();
      item.classList.add('drop-before');
    });
    item.addEventListener('dragleave', () => item.classList.remove('drop-before'));
    item.addEventListener('drop', (event) => {
      event.preventDefault();
      item.classList.remove('drop-before');
      const moving = Number(event.dataTransfer.getData('text/plain')) || this.dragged;
      const box = item.getBoundingClientRect();
      const target = event.clientX > box.left + box.width / 2 ? before(1) : id;
      if (moving && moving !== target) this.change({ op: 'move', image: moving, before: target });
    });
    return item;
  }

  async saveTitle() {
    const title = $('title').value.trim();
    if (title === this.state.title) return;
    if (!(await this.change({ op: 'title', title }))) $('title').value = this.state.title;
  }

  async deleteFilm() {
    const reply = await this.api.remove();
    $('confirm').close();
    if (reply.success) window.location.assign('/vidora/mine');
    else this.say(reply.msg || 'error_bad_request', true);
  }

  async makeMp4() {
    const box = $('mp4-status');
    const bar = $('mp4-progress');
    const label = $('mp4-text');
    const link = $('mp4-link');
    box.hidden = false;
    link.hidden = true;
    bar.value = 0;
    $('mp4').disabled = true;
    const started = await this.api.render();
    if (!started.success) {
      label.textContent = this.text(started.msg || 'mp4_failed');
      $('mp4').disabled = false;
      return;
    }
    for (;;) {
      const progress = await this.api.progress(started.job);
      if (!progress.success || progress.step === 'failed') {
        label.textContent = this.text('mp4_failed');
        break;
      }
      const shares = { frames: 5, sound: 10 };
      bar.value = progress.step === 'film' ? 10 + (90 * progress.encoded) / Math.max(1, progress.frames)
        : progress.step === 'done' ? 100 : shares[progress.step] ?? 0;
      label.textContent = this.text(`mp4_${progress.step === 'done' ? 'ready' : progress.step}`);
      if (progress.step === 'done') {
        link.href = progress.download;
        link.hidden = false;
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 400));
    }
    $('mp4').disabled = false;
  }
}
