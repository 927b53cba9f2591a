// Plays a film's timeline at 12 entries a second on a canvas, in step with its sound: the
// picture shown is always the one the audio clock is at. Frames are fetched and decoded a couple
// of seconds ahead, never all at once; a decoded picture is let go (its pixels freed at once) as
// soon as the playhead has passed it, so a long film costs the memory of a few seconds only.
const ENTRIES_PER_SECOND = 12;
const AHEAD_ENTRIES = 30;
const PARALLEL_LOADS = 4;

export class Player {
  // `base` is where the film's pictures are served: the account's own, or a class's or gallery's.
  constructor(canvas, audio, base = '/vidora') {
    this.base = base;
    this.canvas = canvas;
    this.context2d = canvas.getContext('2d');
    this.audio = audio;
    this.entries = [];
    this.pictures = new Map(); // image id -> { bitmap, ready, promise }
    this.loading = 0;
    this.queue = [];
    this.position = 0; // entry shown
    this.playing = false;
    this.shownIndex = -1;
    this.stats = { firstFrameMs: null, shown: 0, late: 0, lateEntries: [], heldPeak: 0 };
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
      picture = { bitmap: null, ready: false, released: false, promise: null };
      picture.promise = new Promise((resolve) => {
        this.queue.push(async () => {
          try {
            if (!picture.released) {
              const response = await fetch(`${this.base}/image/${id}`, { credentials: 'same-origin' });
              if (response.ok && !picture.released) {
                const bitmap = await createImageBitmap(await response.blob());
                if (picture.released) bitmap.close();
                else { picture.bitmap = bitmap; picture.ready = true; }
              }
            }
          } catch { /* shown as missing; the next pass asks again */ }
          resolve();
          this.loadDone();
        });
      });
      this.pictures.set(id, picture);
      this.stats.heldPeak = Math.max(this.stats.heldPeak, this.pictures.size);
      this.pump();
    }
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

  // Keeps the pictures of the entries from `from` on for a while ahead, in playing order, and
  // lets every other one go.
  prefetch(from) {
    const wanted = new Set();
    for (let i = Math.max(0, from); i < Math.min(this.entries.length, from + AHEAD_ENTRIES); i++) wanted.add(this.entries[i]);
    for (const [id, picture] of this.pictures) {
      if (wanted.has(id)) continue;
      picture.released = true;
      if (picture.bitmap) picture.bitmap.close();
      picture.bitmap = null;
      picture.ready = false;
      this.pictures.delete(id);
    }
    for (const id of wanted) this.picture(id);
  }

  draw(picture) {
    this.context2d.drawImage(picture.bitmap, 0, 0, this.canvas.width, this.canvas.height);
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
    this.prefetch(this.position);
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
