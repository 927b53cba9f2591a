// "Hent som MP4", on the film page and on a class's film page: starts the render, follows it
// until the film can be saved, and says what went wrong with a way to try again. A request that
// did not reach the server while the film was being made asks for the same film again; any
// other failure starts a new one.
const $ = (id) => document.getElementById(id);
const POLL_MS = 400;

// `start()` and `progress(job)` are the page's requests; both answer with the server's reply
// (the request helper turns a failed request into { success: false, msg: 'error_network' }).
export class Mp4 {
  constructor({ text, start, progress }) {
    this.text = text;
    this.start = start;
    this.progress = progress;
    this.job = null;
    this.busy = false;
    this.button = $('mp4');
    this.retry = $('mp4-retry');
    this.button.addEventListener('click', () => this.make());
    this.retry.addEventListener('click', () => this.make());
  }

  // The button keeps the focus while the film is made: it is marked busy, not disabled.
  setBusy(busy) {
    this.busy = busy;
    if (busy) this.button.setAttribute('aria-disabled', 'true');
    else this.button.removeAttribute('aria-disabled');
  }

  async make() {
    if (this.busy) return;
    this.setBusy(true);
    $('mp4-status').hidden = false;
    $('mp4-link').hidden = true;
    this.retry.hidden = true;
    $('mp4-text').classList.remove('error');
    try {
      if (!this.job) {
        $('mp4-progress').value = 0;
        const started = await this.start();
        if (!started.success) return this.failed(started.msg || 'mp4_failed');
        this.job = started.job;
      }
      await this.follow();
    } finally {
      this.setBusy(false);
    }
  }

  async follow() {
    for (;;) {
      const progress = await this.progress(this.job);
      if (!progress.success || progress.step === 'failed') {
        // Only a request that never got an answer leaves the film being made on the server.
        if (progress.msg !== 'error_network') this.job = null;
        return this.failed(progress.msg === 'error_network' ? 'error_network' : 'mp4_failed');
      }
      const shares = { frames: 5, sound: 10 };
      $('mp4-progress').value = progress.step === 'film' ? 10 + (90 * progress.encoded) / Math.max(1, progress.frames)
        : progress.step === 'done' ? 100 : shares[progress.step] ?? 0;
      $('mp4-text').textContent = this.text(`mp4_${progress.step === 'done' ? 'ready' : progress.step}`);
      if (progress.step === 'done') {
        this.job = null;
        $('mp4-link').href = progress.download;
        $('mp4-link').hidden = false;
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  }

  failed(key) {
    $('mp4-text').textContent = this.text(key);
    $('mp4-text').classList.add('error');
    this.retry.hidden = false;
  }
}
