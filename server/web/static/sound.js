// The film's two sounds mixed in the browser: the voice recording from the start and the
// background track repeated under it, both ended with the film.
export class FilmSound {
  constructor(base = '/vidora') {
    this.base = base;
    this.audioContext = null;
    this.voice = null;
    this.track = null;
    this.sources = [];
  }

  // Made on first use: opening the sound output takes a while, and the page's first picture
  // comes before it.
  get context() {
    if (!this.audioContext) {
      const Context = window.AudioContext || window.webkitAudioContext;
      this.audioContext = new Context();
    }
    return this.audioContext;
  }

  async load(url) {
    try {
      const response = await fetch(url, { credentials: 'same-origin' });
      if (!response.ok) return null;
      return await this.context.decodeAudioData(await response.arrayBuffer());
    } catch {
      return null;
    }
  }

  async setVoice(id) { this.voice = id > 0 ? await this.load(`${this.base}/sound/${id}`) : null; }
  async setTrack(id) { this.track = id > 0 ? await this.load(`/vidora/tracks/snd${id}.ogg`) : null; }

  resume() { return this.context.resume(); }
  get state() { return this.context.state; }

  // The audio clock of the picture: what is heard now.
  now() { return this.context.currentTime - (this.context.outputLatency || this.context.baseLatency || 0); }

  // Starts both sounds at `offset` seconds of a film `length` seconds long; gives the time of
  // now() at which that offset is heard.
  start(offset, length) {
    this.stop();
    const when = this.context.currentTime + 0.05;
    const end = when + (length - offset);
    if (this.voice && offset < this.voice.duration) this.play(this.voice, when, offset, end, false);
    if (this.track) this.play(this.track, when, offset % this.track.duration, end, true);
    return when; // heard at when + latency, which now() takes off again
  }

  play(buffer, when, offset, end, loop) {
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    source.loop = loop;
    source.connect(this.context.destination);
    source.start(when, offset);
    source.stop(end);
    this.sources.push(source);
  }

  stop() {
    for (const source of this.sources) {
      try { source.stop(); } catch { /* already ended */ }
    }
    this.sources = [];
  }

  // A few seconds of a library track, alone.
  async preview(id) {
    this.stop();
    const buffer = await this.load(`/vidora/tracks/snd${id}.ogg`);
    await this.resume();
    if (buffer) this.play(buffer, this.context.currentTime, 0, this.context.currentTime + Math.min(10, buffer.duration), false);
  }
}
