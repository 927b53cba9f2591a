// The controls under a film's picture (pages/player.html), for the film page and a class's film
// page: play and pause, the position with its time, and full screen.
const $ = (id) => document.getElementById(id);

// A film's timeline entries from its runs of [picture, entries].
export function entriesOf(state) {
  const entries = [];
  for (const [id, count] of state.runs) for (let i = 0; i < count; i++) entries.push(id);
  return entries;
}

const secondsText = (entries) => (entries / 12).toFixed(1).replace('.', ',');

export class PlayerControls {
  constructor(player, text) {
    this.player = player;
    this.text = text;
    $('play').addEventListener('click', () => {
      const playing = !player.playing;
      if (playing) player.play(); else player.pause();
      this.setPlaying(playing);
    });
    $('progress').addEventListener('input', (event) => player.seek(Number(event.target.value)));
    $('fullscreen').addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen(); else $('player').requestFullscreen();
    });
    player.onPosition = (index) => this.showPosition(index);
    player.onEnded = () => this.setPlaying(false);
  }

  // The player plays these entries from now on; the position stays where it is.
  setEntries(entries) {
    $('progress').max = String(Math.max(0, entries.length - 1));
    this.player.setEntries(entries);
    this.showPosition(this.player.position);
  }

  showPosition(index) {
    $('progress').value = String(index);
    $('time').textContent = `${secondsText(index)} / ${secondsText(this.player.length)}`;
  }

  setPlaying(playing) {
    $('play').textContent = playing ? '❚❚' : '▶';
    $('play').setAttribute('aria-label', this.text(playing ? 'film_pause' : 'film_play'));
  }
}
