// The studio page: the camera's live picture with the onion skin of the last frame over it; a
// tap on the picture (or the space bar) takes a frame, which is kept in the browser first and
// then sent to the server by the upload queue.
import { FrameStore, UploadQueue, isStorageFull } from './studio-queue.js';
import { StudioFilm } from './studio-film.js';
import { CameraPicture } from './studio-camera.js';

const data = JSON.parse(document.getElementById('page-data').textContent);
const texts = data.texts;
const text = (key) => texts[key] ?? `no: ${key}`;
const $ = (id) => document.getElementById(id);

// The film's frame and its thumbnail, as the app makes them.
const FRAME_WIDTH = 1024;
const FRAME_HEIGHT = 576;
const THUMB_WIDTH = 160;
const THUMB_HEIGHT = 90;
const JPEG_QUALITY = 0.8;
// The strip of waiting frames shows the newest ones (the line above it counts them all).
const WAITING_SHOWN = 24;

const video = $('camera');
const onion = $('onion');
let film = data.film;
let store = null;
let queue = null;
let cameraOn = false;
let stopped = null; // the text key that stopped capturing
let pendingCaptures = 0; // taken, not yet in the browser's storage
let waiting = 0; // in the browser's storage, not yet on the server
let onionShown = false; // whether the onion skin holds a frame
let drawing = Promise.resolve(); // taken pictures are drawn into the frame one at a time, in order
let storing = Promise.resolve(); // captures are kept in the order they were taken
const camera = new CameraPicture();
const frameCanvas = Object.assign(document.createElement('canvas'), { width: FRAME_WIDTH, height: FRAME_HEIGHT });
const frameContext = frameCanvas.getContext('2d', { willReadFrequently: false });
const thumbCanvas = Object.assign(document.createElement('canvas'), { width: THUMB_WIDTH, height: THUMB_HEIGHT });
const thumbContext = thumbCanvas.getContext('2d');
const onionContext = onion.getContext('2d');
const probe = { captures: [], taken: 0, stored: 0 };

function say(key) {
  const box = $('studio-message');
  box.hidden = !key;
  box.textContent = key ? text(key) : '';
}

function showCameraProblem(key) {
  const box = $('camera-message');
  box.hidden = !key;
  box.textContent = key ? text(key) : '';
  probe.camera = key || 'on';
}

function showCount() {
  const per = 12 / film.fps;
  const frames = film.runs.length + waiting + pendingCaptures;
  $('count').textContent = `${frames} ${text('studio_frames')} · ${((film.entries + (waiting + pendingCaptures) * per) / 12)
    .toFixed(1).replace('.', ',')} / 90 ${text('list_seconds')}`;
}

function showUploads({ waiting: count, offline, refused }) {
  waiting = count;
  probe.waiting = count;
  const status = $('upload-status');
  let line = count === 0 ? text('studio_saved_all')
    : count === 1 ? text('studio_waiting_one') : text('studio_waiting_many').replace('{n}', String(count));
  if (offline && count > 0) line += ` – ${text('studio_offline')}`;
  if (refused) line += ` – ${text(refused)}`;
  status.textContent = line;
  status.classList.toggle('error', !!refused);
  showCount();
}

function setCapturing(allowed) {
  $('capture').disabled = !allowed;
  $('live').classList.toggle('off', !allowed);
}

function stopCapturing(key) {
  stopped = key;
  probe.stopped = key;
  say(key);
  setCapturing(false);
}

// The part of the video the 16:9 box shows (object-fit: cover), which is what a frame holds.
function coverCrop(width, height) {
  const wanted = FRAME_WIDTH / FRAME_HEIGHT;
  if (width / height > wanted) {
    const shown = height * wanted;
    return [(width - shown) / 2, 0, shown, height];
  }
  const shown = width / wanted;
  return [0, (height - shown) / 2, width, shown];
}

function toJpeg(canvas) {
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no JPEG'))),
    'image/jpeg', JPEG_QUALITY));
}

// The average colour of the frame's middle, for tests that tell the camera's frames apart.
function middleColour(context) {
  const size = 32;
  const pixels = context.getImageData((FRAME_WIDTH - size) / 2, (FRAME_HEIGHT - size) / 2, size, size).data;
  const sum = [0, 0, 0];
  for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += pixels[i + c];
  return sum.map((value) => Math.round(value / (size * size)));
}

let audio = null;
// A short click, made here: the page fetches no sound for it.
function clickSound() {
  try {
    audio ??= new (window.AudioContext || window.webkitAudioContext)();
    const length = Math.floor(audio.sampleRate * 0.06);
    const buffer = audio.createBuffer(1, length, audio.sampleRate);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < length; i++) samples[i] = (Math.random() * 2 - 1) * Math.exp(-i / (length / 6)) * 0.5;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start();
  } catch { /* no sound output: the flash still shows the capture */ }
}

function flash() {
  const element = $('flash');
  element.classList.remove('on');
  void element.offsetWidth; // restarts the animation
  element.classList.add('on');
}

// The onion skin is a canvas the last frame is drawn into (an image element per frame would have
// the browser keep every frame it showed decoded).
function drawOnion(picture) {
  onionContext.drawImage(picture, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
  onionShown = true;
  onion.hidden = $('onion-toggle').getAttribute('aria-pressed') !== 'true';
}

async function showOnion(jpeg) {
  try {
    const picture = await createImageBitmap(jpeg);
    drawOnion(picture);
    picture.close();
  } catch { /* a picture the browser cannot read: the onion skin stays as it was */ }
}

function waitingItem(frame) {
  const item = document.createElement('li');
  item.className = 'frame waiting-frame';
  item.dataset.take = frame.take;
  item.dataset.n = String(frame.n);
  const picture = document.createElement('img');
  const url = URL.createObjectURL(frame.thumb);
  picture.src = url;
  picture.alt = text('studio_waiting_alt');
  picture.width = THUMB_WIDTH;
  picture.height = THUMB_HEIGHT;
  const done = () => URL.revokeObjectURL(url);
  picture.addEventListener('load', done, { once: true });
  picture.addEventListener('error', done, { once: true });
  item.append(picture);
  return item;
}

function addWaiting(frame) {
  const strip = $('waiting-strip');
  strip.append(waitingItem(frame));
  while (strip.children.length > WAITING_SHOWN) strip.firstElementChild.remove();
  strip.scrollLeft = strip.scrollWidth;
}

function frameStored(frame, reply) {
  if (reply.film) film = reply.film;
  $(`waiting-strip`).querySelector(`[data-take="${frame.take}"][data-n="${frame.n}"]`)?.remove();
  probe.stored++;
  showCount();
  filmPart.show(film);
  const kept = probe.captures.find((c) => c.take === frame.take && c.n === frame.n);
  if (kept) kept.serverMs = performance.now() - kept.tapped;
}

// `tapped`: the moment of the tap or key (its event's time stamp).
function capture(tapped = performance.now()) {
  if (filmPart.busy) return;
  if (!cameraOn || stopped || !store || video.readyState < 2) return;
  const per = 12 / film.fps;
  if (film.entries + (waiting + pendingCaptures + 1) * per > data.maxEntries) {
    say('alert_max_frames');
    return;
  }
  const started = performance.now();
  // The picture of the moment of the tap; drawing, encoding and keeping it follow.
  const taken = camera.take(video);
  const tapMs = performance.now() - started;
  const made = drawing.then(async () => {
    const picture = await camera.place(taken, video);
    const drawn = performance.now();
    frameContext.drawImage(picture, ...coverCrop(picture.width, picture.height), 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    thumbContext.drawImage(frameCanvas, 0, 0, THUMB_WIDTH, THUMB_HEIGHT);
    const jpeg = toJpeg(frameCanvas);
    const thumb = toJpeg(thumbCanvas);
    const handlerMs = tapMs + camera.putMs + (performance.now() - drawn);
    const colour = window.vidoraStudioProbe ? middleColour(frameContext) : null; // after the measure: tests only
    return { jpeg, thumb, handlerMs, colour };
  });
  drawing = made.catch(() => {});
  pendingCaptures++;
  showCount();
  storing = storing.then(async () => {
    let frame;
    let kept;
    try {
      kept = await made;
      frame = await store.add(film.ID, await kept.jpeg, await kept.thumb);
    } catch (error) {
      pendingCaptures--;
      showCount();
      stopCapturing(isStorageFull(error) ? 'studio_storage_full' : 'studio_storage_refused');
      return;
    }
    pendingCaptures--;
    probe.taken++;
    say(null); // a message of an earlier tap (the film's length) is old news
    flash();
    clickSound();
    addWaiting(frame);
    if (kept.colour) {
      probe.captures.push({ take: frame.take, n: frame.n, colour: kept.colour, handlerMs: kept.handlerMs, tapped,
        stripMs: performance.now() - tapped });
    }
    showOnion(frame.jpeg);
    queue.added();
  });
}

async function startCamera(deviceId) {
  if (!window.isSecureContext || !navigator.mediaDevices?.getUserMedia) {
    showCameraProblem('camera_insecure');
    return;
  }
  video.srcObject?.getTracks().forEach((track) => track.stop());
  const picture = deviceId ? { deviceId: { exact: deviceId } }
    : { facingMode: { ideal: 'environment' }, width: { ideal: 1280 }, height: { ideal: 720 } };
  try {
    video.srcObject = await navigator.mediaDevices.getUserMedia({ video: picture, audio: false });
    await video.play().catch(() => {});
    await camera.check(video);
    probe.copies = camera.copies;
    cameraOn = true;
    showCameraProblem(null);
  } catch (error) {
    cameraOn = false;
    const name = error?.name;
    showCameraProblem(name === 'NotAllowedError' || name === 'SecurityError' ? 'camera_refused'
      : name === 'NotReadableError' || name === 'AbortError' ? 'camera_busy' : 'camera_missing');
    return;
  }
  setCapturing(!stopped);
  const cameras = (await navigator.mediaDevices.enumerateDevices()).filter((device) => device.kind === 'videoinput');
  const choice = $('camera-choice');
  $('camera-choice-box').hidden = cameras.length < 2;
  if (cameras.length >= 2 && choice.options.length === 0) {
    cameras.forEach((camera, index) => choice.append(new Option(camera.label || `${text('studio_camera_choice')} ${index + 1}`, camera.deviceId)));
    const current = video.srcObject.getVideoTracks()[0]?.getSettings().deviceId;
    if (current) choice.value = current;
  }
}

// The strip, the editing panel and the player; an edit there (a frame deleted, the rate) changes
// what the studio counts.
const filmPart = new StudioFilm({ data, text, onFilm: (state) => {
  const lastBefore = film.runs.at(-1)?.[0];
  film = state;
  $('studio-heading').textContent = state.title;
  showCount();
  // An undo may take the newest frame away: the onion skin shows the one that is last now.
  const last = state.runs.at(-1)?.[0];
  if (last !== lastBefore) showLastOnion(last);
} });

function showLastOnion(image) {
  if (!image) {
    onion.hidden = true;
    onionShown = false;
    return;
  }
  fetch(`/vidora/image/${image}`).then((reply) => (reply.ok ? reply.blob() : null))
    .then((jpeg) => jpeg && showOnion(jpeg)).catch(() => {}); // offline: no onion skin until the next frame
}

async function start() {
  $('studio-heading').textContent = film.title;
  document.title = `${text('site_name')} – ${film.title}`;
  setCapturing(false);
  showCount();
  const last = film.runs.at(-1);
  if (last) showLastOnion(last[0]);
  try {
    store = await FrameStore.open();
  } catch {
    stopCapturing('studio_storage_refused');
  }
  if (store) {
    queue = new UploadQueue({ store, film: film.ID, csrf: data.csrf, onChange: showUploads, onStored: frameStored });
    // Frames a closed tab left behind go first.
    for (const frame of await store.newest(film.ID, WAITING_SHOWN)) addWaiting(frame);
    await queue.count();
    queue.kick();
  }
  await startCamera();
}

// A tap on the picture stops a replay, and only then takes frames again.
$('live').addEventListener('click', (event) => {
  if (filmPart.playing && !filmPart.recording) filmPart.stop();
  else capture(event.timeStamp);
});
$('capture').addEventListener('click', (event) => capture(event.timeStamp));
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.repeat) return;
  const target = event.target;
  // A focused button or field takes its own space (the capture button captures by its click).
  if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement ||
      target instanceof HTMLButtonElement || target instanceof HTMLAnchorElement) return;
  event.preventDefault();
  capture(event.timeStamp);
});
$('onion-toggle').addEventListener('click', () => {
  const on = $('onion-toggle').getAttribute('aria-pressed') !== 'true';
  $('onion-toggle').setAttribute('aria-pressed', String(on));
  onion.hidden = !on || !onionShown;
});
$('camera-choice').addEventListener('change', (event) => startCamera(event.target.value));

// The studio opens again without a network on this device (the page works without it too).
navigator.serviceWorker?.register('/vidora/studio-sw.js', { scope: '/vidora/studio/' }).catch(() => {});

// What tests and benchmarks read.
window.vidoraStudio = probe;
probe.ready = start().then(() => true);
