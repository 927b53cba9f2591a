// The studio's voice recording: the microphone while the film plays, a recording exactly as long
// as the film, made into the app's own form of a voice (16-bit stereo WAV at 44 100 Hz) for the
// server to keep as the film's voice.
export const SAMPLE_RATE = 44100;

// A 16-bit stereo WAV of the mono samples, both channels alike.
export function stereoWav(samples) {
  const bytes = new ArrayBuffer(44 + samples.length * 4);
  const view = new DataView(bytes);
  const text = (at, value) => { for (let i = 0; i < value.length; i++) view.setUint8(at + i, value.charCodeAt(i)); };
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 4, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 2, true);
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE * 4, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, samples.length * 4, true);
  for (let i = 0; i < samples.length; i++) {
    const value = Math.round(Math.max(-1, Math.min(1, samples[i])) * 32767);
    view.setInt16(44 + i * 4, value, true);
    view.setInt16(46 + i * 4, value, true);
  }
  return new Blob([bytes], { type: 'audio/wav' });
}

export class VoiceRecorder {
  // `onLevel(0..1)` while it listens.
  constructor({ onLevel = () => {} } = {}) {
    this.onLevel = onLevel;
    this.context = null;
    this.stream = null;
    this.worklet = false;
  }

  // Opens the microphone; throws what getUserMedia throws.
  async open() {
    if (this.stream) return;
    this.stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false }, video: false });
    this.context = new AudioContext({ sampleRate: SAMPLE_RATE });
    // The samples come from an audio worklet on the audio thread; a browser without worklets
    // gets them from a script processor on the page's thread.
    this.worklet = false;
    if (this.context.audioWorklet) {
      try {
        await this.context.audioWorklet.addModule('/vidora/static/studio-recorder.js');
        this.worklet = true;
      } catch { /* the script processor below */ }
    }
    await this.context.resume();
  }

  // A node that gives the microphone's samples to `take(samples)` as they come, and its stop.
  tap(source, take) {
    const silent = this.context.createGain();
    silent.gain.value = 0;
    silent.connect(this.context.destination);
    let node;
    if (this.worklet) {
      node = new AudioWorkletNode(this.context, 'vidora-voice-tap', { numberOfInputs: 1, numberOfOutputs: 1,
        outputChannelCount: [1] });
      node.port.onmessage = (event) => take(event.data);
    } else {
      node = this.context.createScriptProcessor(2048, 1, 1);
      node.onaudioprocess = (event) => take(event.inputBuffer.getChannelData(0));
    }
    source.connect(node);
    node.connect(silent);
    return () => {
      if (this.worklet) {
        node.port.onmessage = null;
        node.port.postMessage('stop');
      } else {
        node.onaudioprocess = null;
      }
      source.disconnect();
      node.disconnect();
      silent.disconnect();
    };
  }

  // Records `seconds` from now on (`started()` is called as the first samples come); gives the WAV.
  record(seconds, started = () => {}) {
    const wanted = Math.round(seconds * SAMPLE_RATE);
    const samples = new Float32Array(wanted);
    let filled = 0;
    const source = this.context.createMediaStreamSource(this.stream);
    return new Promise((resolve) => {
      let first = true;
      const stop = this.tap(source, (input) => {
        if (filled >= wanted) return;
        if (first) { first = false; started(); }
        const take = Math.min(input.length, wanted - filled);
        samples.set(input.subarray(0, take), filled);
        filled += take;
        let sum = 0;
        for (let i = 0; i < input.length; i++) sum += input[i] * input[i];
        this.onLevel(Math.min(1, Math.sqrt(sum / input.length) * 4));
        if (filled >= wanted) {
          stop();
          this.onLevel(0);
          resolve(stereoWav(samples));
        }
      });
    });
  }

  close() {
    this.stream?.getTracks().forEach((track) => track.stop());
    this.stream = null;
    this.context?.close();
    this.context = null;
  }
}
