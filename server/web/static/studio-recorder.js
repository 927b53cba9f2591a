// The studio's voice tap, an audio worklet: it runs on the browser's audio thread and hands the
// microphone's samples to the page in pieces, so a page busy drawing or sending frames loses none
// (a script processor on the page's own thread drops whole buffers when the page is late).
const PIECE = 2048;

class VoiceTap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.piece = new Float32Array(PIECE);
    this.filled = 0;
    this.running = true;
    this.port.onmessage = (event) => { if (event.data === 'stop') this.running = false; };
  }

  process(inputs) {
    const samples = inputs[0]?.[0];
    if (samples) {
      for (let at = 0; at < samples.length;) {
        const take = Math.min(samples.length - at, PIECE - this.filled);
        this.piece.set(samples.subarray(at, at + take), this.filled);
        this.filled += take;
        at += take;
        if (this.filled === PIECE) {
          this.port.postMessage(this.piece, [this.piece.buffer]);
          this.piece = new Float32Array(PIECE);
          this.filled = 0;
        }
      }
    }
    return this.running;
  }
}

registerProcessor('vidora-voice-tap', VoiceTap);
