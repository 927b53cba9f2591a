// Requests of the film page to its server: every change carries the session's CSRF token.
export class Api {
  constructor(filmId, csrf) {
    this.filmId = filmId;
    this.csrf = csrf;
  }

  async post(path, body) {
    const response = await fetch(path, {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': this.csrf },
      body: body === undefined ? '' : JSON.stringify(body),
    });
    return Api.reply(response);
  }

  async get(path) {
    return Api.reply(await fetch(path, { credentials: 'same-origin' }));
  }

  static async reply(response) {
    try {
      return await response.json();
    } catch {
      return { success: false, msg: 'error_network' };
    }
  }

  edit(change) { return this.post(`/vidora/api/films/${this.filmId}/edit`, change); }
  remove() { return this.post(`/vidora/api/films/${this.filmId}/delete`); }
  render() { return this.post(`/vidora/api/films/${this.filmId}/render`); }
  progress(job) { return this.get(`/vidora/api/render/${job}`); }
}
