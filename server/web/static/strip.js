// The film page's strip of frames: each frame can be moved (dragged with the mouse, held and
// dragged with a finger, its arrow buttons, or Shift and an arrow key), shown longer or shorter,
// and deleted after a question. For the keyboard the strip is one Tab stop: the arrow keys go from
// frame to frame inside it (one frame at a time has tabindex 0). A change rebuilds the frames, so
// the focus is put back on the control that was used, on the same frame.
const $ = (id) => document.getElementById(id);
// The strip's geometry as vidora.css lays it out: a frame's width and the gap between frames.
const STRIP_ITEM_WIDTH = 168;
const STRIP_GAP = 10;
const STEP = STRIP_ITEM_WIDTH + STRIP_GAP;
const STRIP_MARGIN = 8; // frames made beside the view on each side
// A finger picks a frame up when it rests this long without moving further than the slop; a
// finger that moves first scrolls the strip.
const HOLD_MS = 350;
const HOLD_SLOP_PX = 10;
const EDGE_PX = 48; // a lifted frame near the strip's edge scrolls it
const EDGE_SCROLL_PX = 14;

function frameButton(label, className, key, ariaLabel, onClick) {
  const element = document.createElement('button');
  element.type = 'button';
  element.className = className;
  element.textContent = label;
  element.tabIndex = -1;
  element.dataset.key = key;
  element.setAttribute('aria-label', ariaLabel);
  element.addEventListener('click', onClick);
  return element;
}

export class Strip {
  // `change(edit)` saves an edit (a promise of success); `ask(picture)` asks whether to delete.
  constructor({ text, change, ask }) {
    this.text = text;
    this.change = change;
    this.ask = ask;
    this.element = $('strip');
    this.runs = null;
    this.fps = 12;
    this.allowed = false;
    this.window = null;
    this.made = new Map(); // the frames of the last fill, by what they show
    this.current = null; // the image id of the frame last used, which keeps the Tab stop
    this.dragged = null;
    this.touch = null; // the lifted frame's finger
    this.pending = null; // a finger resting on a frame, not yet lifted
    const strip = this.element;
    strip.addEventListener('scroll', () => {
      if (this.queued) return;
      this.queued = true;
      requestAnimationFrame(() => { this.queued = false; this.fill(); });
    }, { passive: true });
    window.addEventListener('resize', () => this.fill());
    strip.addEventListener('keydown', (event) => this.keyDown(event));
    strip.addEventListener('focusin', (event) => {
      const item = event.target.closest('.frame');
      if (item) this.setCurrent(Number(item.dataset.image));
    });
    // Only a mouse or a pen drags the browser's way; a finger holds first (touchStart).
    strip.addEventListener('pointerdown', (event) => {
      const item = event.target.closest('.frame');
      if (item) item.draggable = event.pointerType !== 'touch';
    });
    strip.addEventListener('touchstart', (event) => this.touchStart(event), { passive: true });
    // A listener that may cancel keeps the strip's touch moves cancelable from the start. A finger
    // that pushes the strip past its end is held there: the browser would take it as a swipe back
    // (seen in Chromium where the page was slow to answer, overscroll-behavior notwithstanding).
    strip.addEventListener('touchstart', (event) => {
      const finger = event.touches[0];
      this.push = event.touches.length === 1 ? { x: finger.clientX, y: finger.clientY } : null;
    }, { passive: true });
    strip.addEventListener('touchmove', (event) => {
      if (this.touch || this.pushesPastEnd(event)) event.preventDefault();
    }, { passive: false });
    strip.addEventListener('contextmenu', (event) => { if (this.touch) event.preventDefault(); });
  }

  // A sideways move of one finger towards an end the strip already stands at.
  pushesPastEnd(event) {
    const start = this.push;
    if (!start || event.touches.length !== 1 || !event.cancelable) return false;
    const dx = event.touches[0].clientX - start.x;
    const dy = event.touches[0].clientY - start.y;
    if (Math.abs(dx) <= Math.abs(dy)) return false;
    const strip = this.element;
    return (dx > 0 && strip.scrollLeft <= 0) || (dx < 0 && strip.scrollLeft + strip.clientWidth >= strip.scrollWidth - 1);
  }

  allow() {
    this.allowed = true;
    this.fill();
  }

  show(state) {
    this.runs = state.runs;
    this.fps = state.fps;
    this.window = null;
    this.fill();
  }

  // The strip holds only the frames in view and a few beside them (a film has up to 1 080):
  // the frames before and after are blank space of their width, filled in as it scrolls.
  fill() {
    const strip = this.element;
    const runs = this.runs;
    if (!runs || !this.allowed) return;
    const shown = Math.ceil((strip.clientWidth || window.innerWidth) / STEP);
    const first = Math.max(0, Math.floor(strip.scrollLeft / STEP) - STRIP_MARGIN);
    const last = Math.min(runs.length, first + shown + 2 * STRIP_MARGIN);
    const window_ = `${first}:${last}:${runs.length}`;
    if (this.window === window_) return;
    this.window = window_;
    // (A frame the keys walk to is focused by focusFrame, not put back where the focus was.)
    const focus = this.walking ? null : this.focusOf(document.activeElement);
    const per = 12 / this.fps;
    const items = [];
    // A frame already made as it is now is kept (a film that grows by a frame at a time would
    // otherwise make every frame in view anew for each one).
    const made = new Map();
    for (let index = first; index < last; index++) {
      const [id, entries] = runs[index];
      const frames = Math.max(1, Math.round(entries / per));
      const key = `${id}:${frames}:${index}:${index === runs.length - 1}`;
      const item = this.made.get(key) ?? this.frameItem(id, frames, index);
      item.classList.remove('lifted');
      item.setAttribute('aria-label', this.frameLabel(index, frames));
      made.set(key, item);
      items.push(item);
    }
    this.made = made;
    const space = (frames) => {
      const element = document.createElement('li');
      element.className = 'strip-space';
      element.setAttribute('aria-hidden', 'true');
      element.style.flex = `0 0 ${frames * STEP - STRIP_GAP}px`;
      return element;
    };
    if (first > 0) items.unshift(space(first));
    if (last < runs.length) items.push(space(runs.length - last));
    strip.replaceChildren(...items);
    this.setCurrent(this.current);
    if (this.touch) strip.querySelector(`.frame[data-image="${this.touch.id}"]`)?.classList.add('lifted');
    if (focus) this.restoreFocus(focus);
  }

  // Where the focus is in the strip, to find it again once the frames are made anew.
  focusOf(element) {
    const item = element && this.element.contains(element) ? element.closest('.frame') : null;
    if (!item) return null;
    return { id: Number(item.dataset.image), index: Number(item.dataset.index), key: element.dataset.key ?? null };
  }

  // The same control on the same frame; the frame itself when that control is disabled now; the
  // frame now at the deleted one's place when the frame is gone.
  restoreFocus({ id, index, key }) {
    const item = this.element.querySelector(`.frame[data-image="${id}"]`);
    if (!item) {
      const at = Math.min(index, this.runs.length - 1);
      if (at < 0) return;
      this.bringIntoWindow(at);
      this.element.querySelector(`.frame[data-index="${at}"]`)?.focus({ preventScroll: true });
      return;
    }
    const control = key ? item.querySelector(`[data-key="${key}"]`) : null;
    (control && !control.disabled ? control : item).focus({ preventScroll: true });
  }

  // The frame that takes the Tab stop: the one last used, or else the first one in view.
  setCurrent(id) {
    this.current = id;
    const frames = [...this.element.querySelectorAll('.frame')];
    const inView = Math.floor(this.element.scrollLeft / STEP);
    const chosen = frames.find((item) => Number(item.dataset.image) === id)
      ?? frames.find((item) => Number(item.dataset.index) >= inView) ?? frames[0];
    for (const item of frames) item.tabIndex = item === chosen ? 0 : -1;
  }

  bringIntoWindow(index) {
    const strip = this.element;
    const left = index * STEP;
    if (left < strip.scrollLeft || left + STRIP_ITEM_WIDTH > strip.scrollLeft + strip.clientWidth)
      strip.scrollLeft = Math.max(0, left - (strip.clientWidth - STRIP_ITEM_WIDTH) / 2);
    this.fill();
  }

  focusFrame(index, key) {
    if (!this.runs || index < 0 || index >= this.runs.length) return;
    this.walking = true;
    try {
      this.bringIntoWindow(index);
    } finally {
      this.walking = false;
    }
    const item = this.element.querySelector(`.frame[data-index="${index}"]`);
    if (!item) return;
    this.setCurrent(Number(item.dataset.image));
    const control = key ? item.querySelector(`[data-key="${key}"]`) : null;
    (control && !control.disabled ? control : item).focus();
  }

  keyDown(event) {
    const item = event.target.closest('.frame');
    if (!item || event.altKey || event.ctrlKey || event.metaKey) return;
    const index = Number(item.dataset.index);
    const key = event.target.dataset.key ?? null;
    const press = (name) => item.querySelector(`[data-key="${name}"]`)?.click();
    const arrows = { ArrowLeft: -1, ArrowRight: 1 };
    if (event.key in arrows && event.shiftKey) press(event.key === 'ArrowLeft' ? 'left' : 'right');
    else if (event.key in arrows) this.focusFrame(index + arrows[event.key], key);
    else if (event.key === 'Home') this.focusFrame(0, key);
    else if (event.key === 'End') this.focusFrame(this.runs.length - 1, key);
    else if (event.key === '+') press('more');
    else if (event.key === '-' || event.key === '−') press('less');
    else if (event.key === 'Delete' || event.key === 'Backspace') press('delete');
    else return;
    event.preventDefault();
  }

  // The image id a frame placed before `index` goes in front of (0: at the end).
  idAt(index) {
    return this.runs[index] ? this.runs[index][0] : 0;
  }

  frameLabel(index, frames) {
    return `${this.text('film_frame_alt')} ${index + 1} ${this.text('edit_frame_label')} ${this.runs.length}, ×${frames}`;
  }

  frameItem(id, frames, index) {
    const text = this.text;
    const item = document.createElement('li');
    item.className = 'frame';
    item.draggable = true;
    item.tabIndex = -1;
    item.dataset.image = String(id);
    item.dataset.index = String(index);
    const picture = document.createElement('img');
    picture.src = `/vidora/thumb/${id}`;
    picture.alt = `${text('film_frame_alt')} ${index + 1}`;
    picture.loading = 'lazy';
    picture.fetchPriority = 'low'; // after the player's pictures
    picture.draggable = false;
    const last = this.runs.length - 1;
    const left = frameButton('←', 'button small secondary', 'left', text('edit_move_left'),
      () => this.change({ op: 'move', image: id, before: this.idAt(index - 1) }));
    left.disabled = index === 0;
    const right = frameButton('→', 'button small secondary', 'right', text('edit_move_right'),
      () => this.change({ op: 'move', image: id, before: this.idAt(index + 2) }));
    right.disabled = index === last;
    const less = frameButton('−', 'button small secondary', 'less', text('edit_hold_less'),
      () => this.change({ op: 'hold', image: id, frames: frames - 1 }));
    less.disabled = frames <= 1;
    const more = frameButton('+', 'button small secondary', 'more', text('edit_hold_more'),
      () => this.change({ op: 'hold', image: id, frames: frames + 1 }));
    // Quiet and in a corner of the picture, away from the arrows; it asks before it deletes.
    const remove = frameButton('✕', 'delete-frame', 'delete', text('edit_delete_frame'), async () => {
      if (await this.ask(picture.src, remove)) this.change({ op: 'delete', image: id });
    });
    const hold = document.createElement('span');
    hold.className = 'hold';
    hold.textContent = `×${frames}`;
    const moves = document.createElement('div');
    moves.className = 'tools';
    moves.append(left, right);
    const timing = document.createElement('div');
    timing.className = 'tools';
    timing.append(less, hold, more);
    const top = document.createElement('div');
    top.className = 'frame-picture';
    top.append(picture, remove);
    item.append(top, moves, timing);
    this.mouseDrag(item, id);
    return item;
  }

  // A frame dropped on `item` goes before it, or after it when it lands on its right half.
  dropOn(moving, item, clientX) {
    const index = Number(item.dataset.index);
    const box = item.getBoundingClientRect();
    const target = clientX > box.left + box.width / 2 ? this.idAt(index + 1) : this.idAt(index);
    if (moving && moving !== target) this.change({ op: 'move', image: moving, before: target });
  }

  mouseDrag(item, id) {
    item.addEventListener('dragstart', (event) => {
      this.dragged = id;
      item.classList.add('dragging');
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', String(id));
    });
    item.addEventListener('dragend', () => item.classList.remove('dragging'));
    item.addEventListener('dragover', (event) => {
      event.preventDefault();
      item.classList.add('drop-before');
    });
    item.addEventListener('dragleave', () => item.classList.remove('drop-before'));
    item.addEventListener('drop', (event) => {
      event.preventDefault();
      item.classList.remove('drop-before');
      this.dropOn(Number(event.dataTransfer.getData('text/plain')) || this.dragged, item, event.clientX);
    });
  }

  // A finger on a frame (not on its buttons): resting picks it up, moving first scrolls. The
  // touch's own target gets its later events even when the strip is made anew under it.
  touchStart(event) {
    this.pending?.stop(); // a second finger makes a pinch, not a pick-up
    const item = event.target.closest('.frame');
    if (!item || event.target.closest('button') || event.touches.length !== 1) return;
    const finger = event.touches[0];
    const touch = { id: Number(item.dataset.image), target: event.target, finger: finger.identifier,
      x: finger.clientX, y: finger.clientY, lifted: false, edge: 0 };
    touch.timer = setTimeout(() => this.lift(touch), HOLD_MS);
    const move = (e) => this.touchMove(touch, e);
    const end = (e) => this.touchEnd(touch, e);
    touch.stop = () => {
      clearTimeout(touch.timer);
      touch.target.removeEventListener('touchmove', move);
      touch.target.removeEventListener('touchend', end);
      touch.target.removeEventListener('touchcancel', end);
      this.element.querySelectorAll('.lifted, .drop-before, .drop-after')
        .forEach((element) => element.classList.remove('lifted', 'drop-before', 'drop-after'));
      if (this.touch === touch) this.touch = null;
      if (this.pending === touch) this.pending = null;
    };
    touch.target.addEventListener('touchmove', move, { passive: false });
    touch.target.addEventListener('touchend', end);
    touch.target.addEventListener('touchcancel', end);
    this.pending = touch;
  }

  lift(touch) {
    touch.lifted = true;
    this.touch = touch;
    this.element.querySelector(`.frame[data-image="${touch.id}"]`)?.classList.add('lifted');
  }

  fingerOf(touch, event) {
    return [...event.changedTouches].find((finger) => finger.identifier === touch.finger);
  }

  touchMove(touch, event) {
    const finger = this.fingerOf(touch, event);
    if (!finger) return;
    if (!touch.lifted) {
      if (Math.hypot(finger.clientX - touch.x, finger.clientY - touch.y) > HOLD_SLOP_PX) touch.stop();
      return;
    }
    event.preventDefault(); // the lifted frame moves, the strip and the page stay
    touch.x = finger.clientX;
    touch.y = finger.clientY;
    this.markDrop(touch);
    const box = this.element.getBoundingClientRect();
    touch.edge = touch.x < box.left + EDGE_PX ? -1 : touch.x > box.right - EDGE_PX ? 1 : 0;
    if (touch.edge && !touch.scrolling) this.edgeScroll(touch);
  }

  edgeScroll(touch) {
    touch.scrolling = true;
    const step = () => {
      if (this.touch !== touch || !touch.edge) { touch.scrolling = false; return; }
      this.element.scrollLeft += touch.edge * EDGE_SCROLL_PX;
      this.fill();
      this.markDrop(touch);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }

  underFinger(touch) {
    const box = this.element.getBoundingClientRect();
    const y = Math.min(Math.max(touch.y, box.top + 1), box.bottom - 1);
    return document.elementFromPoint(touch.x, y)?.closest('#strip .frame') ?? null;
  }

  markDrop(touch) {
    this.element.querySelectorAll('.drop-before, .drop-after')
      .forEach((element) => element.classList.remove('drop-before', 'drop-after'));
    const item = this.underFinger(touch);
    if (!item) return;
    const box = item.getBoundingClientRect();
    item.classList.add(touch.x > box.left + box.width / 2 ? 'drop-after' : 'drop-before');
  }

  touchEnd(touch, event) {
    if (!this.fingerOf(touch, event)) return;
    const item = touch.lifted && event.type === 'touchend' ? this.underFinger(touch) : null;
    touch.stop();
    if (item) {
      event.preventDefault(); // no click after the drop
      this.dropOn(touch.id, item, touch.x);
    }
  }
}
