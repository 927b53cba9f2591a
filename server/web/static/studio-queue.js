// The studio's frames on their way to the server. A captured frame is written to the browser's
// own storage (IndexedDB) before the tap counts; one queue then sends the waiting frames in
// order, each as frame N of this browser's take on the film, and lets a frame go only once the
// server has it. A reload, a closed tab or a lost network leaves the frames waiting here, and the
// next page of the film sends them; the server answers a frame it has already as stored.
const DATABASE = 'vidora-studio';
const RETRY_FIRST_MS = 500;
const RETRY_MOST_MS = 8000;
const SEND_TIMEOUT_MS = 30000;

function requestDone(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function transactionDone(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new DOMException('aborted', 'AbortError'));
  });
}

function randomTake() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Whether a failed write means the browser has no room (or refuses room) for more.
export function isStorageFull(error) {
  return !!error && (error.name === 'QuotaExceededError' || error.name === 'UnknownError' ||
    /quota|space|disk/i.test(String(error.message)));
}

export class FrameStore {
  // Throws when the browser refuses its storage (private windows of some browsers).
  static async open() {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      db.createObjectStore('takes', { keyPath: 'film' });
      db.createObjectStore('frames', { keyPath: ['film', 'take', 'n'] });
    };
    return new FrameStore(await requestDone(request));
  }

  constructor(db) { this.db = db; }

  static range(film) { return IDBKeyRange.bound([film], [film, []]); }

  // Keeps the frame and its thumbnail as the film's next frame; resolves once it is on disk.
  async add(film, jpeg, thumb) {
    const transaction = this.db.transaction(['takes', 'frames'], 'readwrite', { durability: 'strict' });
    const takes = transaction.objectStore('takes');
    const kept = await requestDone(takes.get(film));
    const take = kept || { film, take: randomTake(), next: 1 };
    const frame = { film, take: take.take, n: take.next, jpeg, thumb };
    transaction.objectStore('frames').put(frame);
    takes.put({ ...take, next: take.next + 1 });
    await transactionDone(transaction);
    return frame;
  }

  // How many frames of the film wait.
  async count(film) {
    const transaction = this.db.transaction('frames', 'readonly');
    return requestDone(transaction.objectStore('frames').count(FrameStore.range(film)));
  }

  // The film's newest `most` waiting frames, oldest first.
  async newest(film, most) {
    const transaction = this.db.transaction('frames', 'readonly');
    const frames = [];
    await new Promise((resolve, reject) => {
      const request = transaction.objectStore('frames').openCursor(FrameStore.range(film), 'prev');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor || frames.length >= most) { resolve(); return; }
        frames.unshift(cursor.value);
        cursor.continue();
      };
    });
    return frames;
  }

  async first(film) {
    const transaction = this.db.transaction('frames', 'readonly');
    const cursor = await requestDone(transaction.objectStore('frames').openCursor(FrameStore.range(film)));
    return cursor ? cursor.value : null;
  }

  async remove(frame) {
    const transaction = this.db.transaction('frames', 'readwrite');
    transaction.objectStore('frames').delete([frame.film, frame.take, frame.n]);
    await transactionDone(transaction);
  }
}

// What a reply to a sent frame means for the queue.
export function outcomeOf(status, reply) {
  if (status === 200 && reply && reply.success) return 'stored';
  // Busy, the disk full, a frame ahead of its turn (another tab of this browser sends the one
  // before) or a proxy in between: later.
  if (status === 0 || status >= 500 || (status === 409 && reply?.msg === 'error_frame_waits')) return 'retry';
  return 'refused';
}

export class UploadQueue {
  // `onChange({ waiting, offline, refused })` after every change; `onStored(frame, reply)` for
  // every frame the server has.
  constructor({ store, film, csrf, onChange = () => {}, onStored = () => {} }) {
    this.store = store;
    this.film = film;
    this.csrf = csrf;
    this.onChange = onChange;
    this.onStored = onStored;
    this.running = false;
    this.waiting = 0;
    this.offline = false;
    this.refused = null; // the text key of a refusal that waits for the page to be opened again
    this.wake = null;
    window.addEventListener('online', () => this.poke());
  }

  // A frame was kept: it waits, and goes now.
  added() {
    this.waiting++;
    this.report();
    this.poke();
  }

  // The network came back: send now.
  poke() {
    if (this.wake) this.wake();
    this.kick();
  }

  async count() {
    this.waiting = await this.store.count(this.film);
    this.report();
  }

  report() { this.onChange({ waiting: this.waiting, offline: this.offline, refused: this.refused }); }

  async kick() {
    if (this.running) return;
    this.running = true;
    try {
      await this.run();
    } finally {
      this.running = false;
    }
  }

  async run() {
    let pause = RETRY_FIRST_MS;
    for (;;) {
      const frame = await this.store.first(this.film);
      if (!frame) {
        this.waiting = 0;
        this.offline = false;
        this.report();
        return;
      }
      const { status, reply } = await this.send(frame);
      const outcome = outcomeOf(status, reply);
      if (outcome === 'stored') {
        await this.store.remove(frame);
        this.waiting = Math.max(0, this.waiting - 1);
        this.offline = false;
        pause = RETRY_FIRST_MS;
        this.onStored(frame, reply);
        this.report();
        continue;
      }
      if (outcome === 'refused') {
        this.refused = reply?.msg || 'error_bad_request';
        this.report();
        return;
      }
      this.offline = status === 0;
      this.report();
      await new Promise((resolve) => {
        this.wake = resolve;
        setTimeout(resolve, pause);
      });
      this.wake = null;
      pause = Math.min(RETRY_MOST_MS, pause * 2);
    }
  }

  async send(frame) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), SEND_TIMEOUT_MS);
    try {
      const response = await fetch(`/vidora/api/films/${frame.film}/takes/${frame.take}/frames/${frame.n}`, {
        method: 'POST', credentials: 'same-origin', signal: abort.signal,
        headers: { 'Content-Type': 'image/jpeg', 'X-CSRF-Token': this.csrf }, body: frame.jpeg,
      });
      let reply = null;
      try { reply = await response.json(); } catch { reply = null; }
      return { status: response.status, reply };
    } catch {
      return { status: 0, reply: null };
    } finally {
      clearTimeout(timer);
    }
  }
}
