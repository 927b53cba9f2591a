// The camera's picture at the moment of a tap, drawn into the film's frame. Drawing the <video>
// into a canvas makes Chromium keep a decoded copy of every camera picture so drawn in its image
// decode cache (3.5 MB a picture at 1280 x 720, unlocked but given back only under memory
// pressure): over a film of 1 080 frames the tab grew to 650 MB. Where the browser can, the tap
// holds the video's current picture as a VideoFrame instead, whose pixels are copied out and put
// into a canvas of the camera's size: a canvas drawn into another keeps nothing per frame. Where
// it cannot (no VideoFrame, or no copy to RGBA), the video is drawn at the tap as before.
export class CameraPicture {
  constructor() {
    this.canvas = document.createElement('canvas');
    this.context = this.canvas.getContext('2d');
    this.pixels = null; // the ImageData of the camera's size, used again for every frame
    this.copies = false; // whether a picture is copied out of a VideoFrame (checked once a camera is on)
    this.putMs = 0; // the UI thread's work of the last copy
  }

  // Checks with the camera's first picture whether its pixels can be copied out; the video is
  // drawn otherwise.
  async check(video) {
    this.copies = false;
    if (typeof VideoFrame !== 'function') return;
    if (video.readyState < 2) {
      await new Promise((resolve) => {
        video.addEventListener('loadeddata', resolve, { once: true });
        setTimeout(resolve, 2000);
      });
    }
    try {
      await this.copy(new VideoFrame(video));
      this.copies = true;
    } catch { /* drawn from the video instead */ }
  }

  // At the tap: the picture the video shows now, held as a VideoFrame to copy, or else drawn at
  // once into a canvas of its own.
  take(video) {
    if (this.copies) {
      try {
        return { frame: new VideoFrame(video) };
      } catch { /* between two pictures of a camera that changed: drawn below */ }
    }
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    canvas.getContext('2d').drawImage(video, 0, 0);
    return { canvas };
  }

  // The canvas that holds a taken picture at the camera's size (closes its VideoFrame). One
  // picture at a time: the next one goes into the same canvas. A copy that fails (a camera
  // unplugged meanwhile) gives the video's picture of now rather than no frame, and the next taps
  // draw the video.
  async place(taken, video) {
    this.putMs = 0;
    if (taken.canvas) return taken.canvas;
    try {
      await this.copy(taken.frame);
      return this.canvas;
    } catch {
      this.copies = false;
      return this.take(video).canvas;
    }
  }

  async copy(frame) {
    try {
      const { width, height } = frame.visibleRect;
      if (!this.pixels || this.pixels.width !== width || this.pixels.height !== height) {
        this.pixels = new ImageData(width, height);
        this.canvas.width = width;
        this.canvas.height = height;
      }
      await frame.copyTo(this.pixels.data, { format: 'RGBA' });
      const started = performance.now();
      this.context.putImageData(this.pixels, 0, 0);
      this.putMs = performance.now() - started;
    } finally {
      frame.close();
    }
  }
}
