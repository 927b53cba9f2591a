// Requests of the film page to its server: every change carries the session's CSRF token. A
// request that gets no answer, or no JSON answer, comes back as a failed reply with the key
// 'error_network', so a page always has something to say.
export class Api {
  constructor(filmId, csrf) {
    this.filmId = filmId;
    this.csrf = csrf;
  }

  post(path, body) {
    return Api.reply(() => fetch(path, {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': this.csrf },
      body: body === undefined ? '' : JSON.stringify(body),
    }));
  }

  get(path) {
    return Api.reply(() => fetch(path, { credentials: 'same-origin' }));
  }

  static async reply(request) {
    try {
      return await (await request()).json();
    } catch {
      return { success: false, msg: 'error_network' };
    }
  }

  edit(change) { return this.post(`/vidora/api/films/${this.filmId}/edit`, change); }
  remove() { return this.post(`/vidora/api/films/${this.filmId}/delete`); }
  bin() { return this.post(`/vidora/api/films/${this.filmId}/bin`); }
  undo() { return this.post(`/vidora/api/films/${this.filmId}/undo`); }
  render() { return this.post(`/vidora/api/films/${this.filmId}/render`); }
  progress(job) { return this.get(`/vidora/api/render/${job}`); }
}
