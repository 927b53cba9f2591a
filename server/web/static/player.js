// Plays a film's timeline at 12 entries a second on a canvas, in step with its sound: the
// picture shown is always the one the audio clock is at. Frames are fetched a few seconds
// ahead, never all at once, and pictures far behind are let go.
const ENTRIES_PER_SECOND = 12;
const AHEAD_ENTRIES = 48;
const KEPT_PICTURES = 90;
const PARALLEL_LOADS = 6;

export class Player {
  // `base` is where the film's pictures are served: the account's own, or a class's or gallery's.
  constructor(canvas, audio, base = '/vidora') {
    this.base = base;
    this.canvas = canvas;
    this.context2d = canvas.getContext('2d');
    this.audio = audio;
    this.entries = [];
    this.pictures = new Map(); // image id -> { image, ready, used }
    this.loading = 0;
    this.queue = [];
    this.position = 0; // entry shown
    this.playing = false;
    this.shownIndex = -1;
    this.stats = { firstFrameMs: null, shown: 0, late: 0, lateEntries: [] };
    this.onPosition = () => {};
    this.onEnded = () => {};
  }

  setEntries(entries) {
    this.entries = entries;
    this.position = Math.min(this.position, Math.max(0, entries.length - 1));
    this.shownIndex = -1;
    this.prefetch(this.position);
    this.show(this.position);
  }

  get length() { return this.entries.length; }

  picture(id) {
    let picture = this.pictures.get(id);
    if (!picture) {
      const image = new Image();
      image.decoding = 'async';
      picture = { image, ready: false, used: performance.now(), promise: null };
      picture.promise = new Promise((resolve) => {
        this.queue.push(() => {
          image.onload = () => image.decode().catch(() => {}).then(() => { picture.ready = true; resolve(); this.loadDone(); });
          image.onerror = () => { resolve(); this.loadDone(); };
          image.src = `${this.base}/image/${id}`;
        });
      });
      this.pictures.set(id, picture);
      this.pump();
    }
    picture.used = performance.now();
    return picture;
  }

  loadDone() {
    this.loading--;
    this.pump();
  }

  pump() {
    while (this.loading < PARALLEL_LOADS && this.queue.length > 0) {
      this.loading++;
      this.queue.shift()();
    }
  }

  prefetch(from) {
    const wanted = new Set();
    for (let i = from; i < Math.min(this.entries.length, from + AHEAD_ENTRIES); i++) wanted.add(this.entries[i]);
    for (const id of wanted) this.picture(id);
    if (this.pictures.size > KEPT_PICTURES) {
      const old = [...this.pictures.entries()].filter(([id, p]) => !wanted.has(id) && p.ready)
        .sort((a, b) => a[1].used - b[1].used);
      for (const [id] of old.slice(0, this.pictures.size - KEPT_PICTURES)) this.pictures.delete(id);
    }
  }

  draw(picture) {
    this.context2d.drawImage(picture.image, 0, 0, this.canvas.width, this.canvas.height);
    if (this.stats.firstFrameMs === null) this.stats.firstFrameMs = performance.now();
  }

  // Shows the entry's picture as soon as it is there; true when it was there at once.
  show(index) {
    if (index < 0 || index >= this.entries.length) return true;
    const picture = this.picture(this.entries[index]);
    this.shownIndex = index;
    if (picture.ready) {
      this.draw(picture);
      return true;
    }
    picture.promise.then(() => { if (this.shownIndex === index && picture.ready) this.draw(picture); });
    return false;
  }

  seek(index) {
    this.position = Math.max(0, Math.min(index, this.entries.length - 1));
    this.prefetch(this.position);
    this.show(this.position);
    if (this.playing) this.startClock();
    this.onPosition(this.position);
  }

  async play() {
    if (this.entries.length === 0) return;
    if (this.position >= this.entries.length - 1) this.position = 0;
    await this.audio.resume();
    this.playing = true;
    this.startClock();
    requestAnimationFrame(() => this.tick());
  }

  pause() {
    this.playing = false;
    this.audio.stop();
  }

  startClock() {
    const seconds = this.position / ENTRIES_PER_SECOND;
    const filmSeconds = this.entries.length / ENTRIES_PER_SECOND;
    this.startTime = this.audio.start(seconds, filmSeconds) - seconds;
  }

  tick() {
    if (!this.playing) return;
    const index = Math.floor((this.audio.now() - this.startTime) * ENTRIES_PER_SECOND);
    if (index >= this.entries.length) {
      this.playing = false;
      this.position = this.entries.length - 1;
      this.audio.stop();
      this.onEnded();
      return;
    }
    if (index >= 0 && index !== this.shownIndex) {
      this.position = index;
      this.prefetch(index);
      if (this.show(index)) this.stats.shown++;
      else { this.stats.late++; this.stats.lateEntries.push(index); }
      this.onPosition(index);
    }
    requestAnimationFrame(() => this.tick());
  }
}
