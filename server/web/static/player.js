// Plays a film's timeline at 12 entries a second on a canvas, in step with its sound: the
// picture shown is always the one the audio clock is at. Pictures are fetched and decoded a
// little ahead, never all at once: as many seconds ahead as hide the time a picture takes to come
// (measured while it plays), so a film of 12 pictures a second holds a dozen or two and a film of
// 2 a second a handful. They are decoded at the size the canvas is shown at (never larger than the
// frame), and a decoded picture is let go (its pixels freed at once) as soon as the playhead has
// passed it, so a long film costs the memory of a second or two only.
export const ENTRIES_PER_SECOND = 12;
// Seconds ahead: this many times the slowest of the recent loads, within the bounds below.
const AHEAD_LOAD_TIMES = 3;
export const AHEAD_MIN_SECONDS = 1;
export const AHEAD_MAX_SECONDS = 2;
const RECENT_LOADS = 12;
const PARALLEL_LOADS = 4;

// The timeline entries to hold ahead of the playhead, from the seconds the recent pictures took
// to be fetched and decoded.
export function aheadEntries(recentLoadSeconds) {
  const slowest = recentLoadSeconds.length > 0 ? Math.max(...recentLoadSeconds) : 0;
  const seconds = Math.min(AHEAD_MAX_SECONDS, Math.max(AHEAD_MIN_SECONDS, AHEAD_LOAD_TIMES * slowest));
  return Math.ceil(seconds * ENTRIES_PER_SECOND);
}

// The canvas size for a canvas shown `shownWidth` CSS pixels wide on a screen of `pixelRatio`:
// its screen pixels, never more than the frame's own `frameWidth` x `frameHeight`.
export function canvasSize(shownWidth, pixelRatio, frameWidth, frameHeight) {
  const width = Math.round(shownWidth * (pixelRatio || 1));
  if (!(width > 0) || width >= frameWidth) return { width: frameWidth, height: frameHeight };
  return { width, height: Math.max(1, Math.round((width * frameHeight) / frameWidth)) };
}

export class Player {
  // `base` is where the film's pictures are served: the account's own, or a class's or gallery's.
  constructor(canvas, audio, base = '/vidora') {
    this.base = base;
    this.canvas = canvas;
    this.context2d = canvas.getContext('2d');
    this.frameWidth = canvas.width; // the page gives the canvas the frames' own size
    this.frameHeight = canvas.height;
    this.audio = audio;
    this.entries = [];
    this.pictures = new Map(); // image id -> { bitmap, ready, released, promise, abort }
    this.loading = 0;
    this.queue = [];
    this.recentLoads = []; // seconds of the latest loads, fetched and decoded
    this.position = 0; // entry shown
    this.playing = false;
    this.shownIndex = -1;
    this.drawn = null; // the picture on the canvas
    this.stats = { firstFrameMs: null, shown: 0, late: 0, lateEntries: [], heldPeak: 0, bitmaps: 0, bitmapsPeak: 0,
      aheadEntries: aheadEntries([]), decodedWidth: 0 };
    // Until the first picture is drawn (or could not be) it is fetched alone, before anything else.
    this.firstPending = true;
    this.firstShown = new Promise((resolve) => { this.resolveFirstShown = resolve; });
    this.onPosition = () => {};
    this.onEnded = () => {};
    this.fitCanvas();
    if (window.ResizeObserver) new ResizeObserver(() => this.fitCanvas()).observe(canvas);
  }

  // Gives the canvas as many pixels as it is shown with (up to the frame's); what was on it is
  // drawn again at once, the pictures decoded from now on come at the new size.
  fitCanvas() {
    const { width, height } = canvasSize(this.canvas.clientWidth, window.devicePixelRatio, this.frameWidth, this.frameHeight);
    if (width === this.canvas.width && height === this.canvas.height) return;
    this.canvas.width = width;
    this.canvas.height = height;
    if (this.drawn && this.drawn.bitmap) this.context2d.drawImage(this.drawn.bitmap, 0, 0, width, height);
  }

  setEntries(entries) {
    this.entries = entries;
    this.position = Math.min(this.position, Math.max(0, entries.length - 1));
    this.shownIndex = -1;
    if (entries.length === 0) this.firstDone();
    this.prefetch(this.position);
    this.show(this.position);
  }

  get length() { return this.entries.length; }

  picture(id, now = false) {
    let picture = this.pictures.get(id);
    if (!picture) {
      picture = { bitmap: null, ready: false, released: false, promise: null, abort: new AbortController() };
      picture.promise = new Promise((resolve) => {
        const load = async () => {
          try {
            if (!picture.released) await this.load(id, picture);
          } catch { /* shown as missing; the next pass asks again */ }
          resolve();
          this.loadDone();
        };
        if (now) this.queue.unshift(load); else this.queue.push(load);
      });
      this.pictures.set(id, picture);
      this.stats.heldPeak = Math.max(this.stats.heldPeak, this.pictures.size);
      this.pump();
    }
    return picture;
  }

  async load(id, picture) {
    const started = performance.now();
    const { signal } = picture.abort;
    // The page's first picture is asked for high, the ones ahead at the browser's usual priority.
    const priority = this.firstPending ? 'high' : 'auto';
    const response = await fetch(`${this.base}/image/${id}`, { credentials: 'same-origin', signal, priority });
    if (!response.ok || picture.released) return;
    const { width, height } = this.canvas;
    const atSize = width < this.frameWidth ? { resizeWidth: width, resizeHeight: height, resizeQuality: 'medium' } : {};
    const bitmap = await createImageBitmap(await response.blob(), atSize);
    if (picture.released) { bitmap.close(); return; }
    picture.bitmap = bitmap;
    picture.ready = true;
    this.stats.bitmaps++;
    this.stats.bitmapsPeak = Math.max(this.stats.bitmapsPeak, this.stats.bitmaps);
    this.stats.decodedWidth = bitmap.width;
    this.recentLoads.push((performance.now() - started) / 1000);
    if (this.recentLoads.length > RECENT_LOADS) this.recentLoads.shift();
    this.stats.aheadEntries = aheadEntries(this.recentLoads);
  }

  release(id, picture) {
    picture.released = true;
    if (!picture.ready) picture.abort.abort();
    if (picture.bitmap) {
      picture.bitmap.close();
      this.stats.bitmaps--;
    }
    picture.bitmap = null;
    picture.ready = false;
    if (this.drawn === picture) this.drawn = null;
    this.pictures.delete(id);
  }

  loadDone() {
    this.loading--;
    this.pump();
  }

  firstDone() {
    if (!this.firstPending) return;
    this.firstPending = false;
    this.resolveFirstShown();
    this.pump();
  }

  pump() {
    const parallel = this.firstPending ? 1 : PARALLEL_LOADS;
    while (this.loading < parallel && this.queue.length > 0) {
      this.loading++;
      this.queue.shift()();
    }
  }

  // Keeps the pictures of the entries from `from` on for a while ahead, in playing order, and
  // lets every other one go.
  prefetch(from) {
    const wanted = new Set();
    const ahead = this.stats.aheadEntries;
    for (let i = Math.max(0, from); i < Math.min(this.entries.length, from + ahead); i++) wanted.add(this.entries[i]);
    for (const [id, picture] of this.pictures) if (!wanted.has(id)) this.release(id, picture);
    for (const id of wanted) this.picture(id);
  }

  draw(picture) {
    this.context2d.drawImage(picture.bitmap, 0, 0, this.canvas.width, this.canvas.height);
    this.drawn = picture;
    if (this.stats.firstFrameMs === null) this.stats.firstFrameMs = performance.now();
    this.firstDone();
  }

  // Shows the entry's picture as soon as it is there; true when it was there at once.
  show(index) {
    if (index < 0 || index >= this.entries.length) return true;
    const picture = this.picture(this.entries[index], true);
    this.shownIndex = index;
    if (picture.ready) {
      this.draw(picture);
      return true;
    }
    picture.promise.then(() => {
      if (this.shownIndex === index && picture.ready) this.draw(picture);
      else this.firstDone();
    });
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
