// The studio over https through the nginx configuration the package ships, with a certificate
// made for the test: the camera works on the secure page, the frames arrive, the session's
// cookie is Secure, and a new certificate is taken with a reload of nginx, without a restart.
// Usage: node studioHttps.test.mjs SERVER_BINARY
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { connect } from 'node:tls';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './chromium.mjs';
import { logIn } from './filmFlow.mjs';
import { startServer } from './webServer.mjs';
import { allSaved, assertFramesInOrder, cameraArgs, cameraOn, cameraVideo, newFilm, startAccount, studioPage, tap }
  from './studioFlow.mjs';

const [binary] = process.argv.slice(2);
const SHIPPED = join(dirname(fileURLToPath(import.meta.url)), '../../../packaging/nginx/vidora-server.conf');
const NAME = 'studie.skolen.local'; // the shipped configuration's own name

function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A certificate for the school's name; gives the SHA-256 of its key, as chromium is told to trust it.
function certificate(folder) {
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', `/CN=${NAME}`,
    '-addext', `subjectAltName=DNS:${NAME}`, '-keyout', join(folder, 'key.pem'), '-out', join(folder, 'certificate.pem')],
  { stdio: 'ignore' });
  const key = execFileSync('openssl', ['x509', '-pubkey', '-noout', '-in', join(folder, 'certificate.pem')]);
  const der = execFileSync('openssl', ['pkey', '-pubin', '-outform', 'der'], { input: key });
  return execFileSync('openssl', ['dgst', '-sha256', '-binary'], { input: der }).toString('base64');
}

// The shipped site as the school edits it: its certificate paths, and here ports of the test.
function site(folder, httpsPort, httpPort, serverPort) {
  return readFileSync(SHIPPED, 'utf8')
    .replace(/^\s*listen \[::\].*$/gm, '')
    .replace('listen 80;', `listen 127.0.0.1:${httpPort};`)
    .replace('listen 443 ssl http2;', `listen 127.0.0.1:${httpsPort} ssl http2;`)
    .replace('/etc/vidora-server/tls/certificate.pem', join(folder, 'certificate.pem'))
    .replace('/etc/vidora-server/tls/key.pem', join(folder, 'key.pem'))
    .replace(/server 127\.0\.0\.1:8377 /, `server 127.0.0.1:${serverPort} `);
}

async function startNginx(folder, siteText) {
  mkdirSync(join(folder, 'logs'), { recursive: true });
  writeFileSync(join(folder, 'site.conf'), siteText);
  writeFileSync(join(folder, 'nginx.conf'), `${process.getuid?.() === 0 ? 'user root;' : ''}
pid ${join(folder, 'nginx.pid')};
error_log ${join(folder, 'logs', 'error.log')};
events {}
http {
  access_log off;
  client_body_temp_path ${join(folder, 'body')};
  proxy_temp_path ${join(folder, 'proxy')};
  include ${join(folder, 'site.conf')};
}
`);
  const child = spawn('nginx', ['-p', folder, '-c', join(folder, 'nginx.conf'), '-g', 'daemon off;'], { stdio: 'ignore' });
  return child;
}

// The certificate nginx answers a new connection with, as its SHA-256 fingerprint.
function servedCertificate(port) {
  return new Promise((resolve, reject) => {
    const socket = connect({ host: '127.0.0.1', port, servername: NAME, rejectUnauthorized: false }, () => {
      resolve(socket.getPeerCertificate().fingerprint256);
      socket.end();
    });
    socket.on('error', reject);
  });
}

async function untilServed(port) {
  for (let i = 0; i < 100; i++) {
    try { return await servedCertificate(port); } catch { await new Promise((resolve) => setTimeout(resolve, 100)); }
  }
  throw new Error('nginx did not answer');
}

test('the studio over https behind the shipped nginx configuration', { timeout: 180000 }, async () => {
  const [httpsPort, httpPort, serverPort] = [await freePort(), await freePort(), await freePort()];
  const base = `https://${NAME}:${httpsPort}`;
  const server = await startServer(binary, { port: serverPort, args: ['--public-url', base, '--trusted-proxies', '127.0.0.1'] });
  const tls = join(server.work, 'tls');
  mkdirSync(tls);
  const spki = certificate(tls);
  const nginx = await startNginx(tls, site(tls, httpsPort, httpPort, serverPort));
  const { browser, close } = await launch({ extraArgs: [...cameraArgs(cameraVideo(server.work)),
    `--host-resolver-rules=MAP ${NAME} 127.0.0.1`, `--ignore-certificate-errors-spki-list=${spki}`] });
  try {
    const first = await untilServed(httpsPort);
    const page = await studioPage(browser, []);
    await logIn(page, base, await startAccount(server, 'Lærke'));
    assert.equal(await page.evaluate(() => window.isSecureContext), true);
    const film = await newFilm(page, 'Sikker film');
    await cameraOn(page);
    await tap(page, 5);
    await allSaved(page);
    await assertFramesInOrder(page, film, 5);
    const session = (await page.cookies()).find((cookie) => cookie.name === 'vidora_session');
    assert.equal(session.secure, true, 'the session cookie goes over https only');

    // A renewed certificate: nginx takes it with a reload, and the studio goes on.
    certificate(tls);
    process.kill(Number(readFileSync(join(tls, 'nginx.pid'), 'utf8')), 'SIGHUP');
    let renewed = first;
    for (let i = 0; i < 100 && renewed === first; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      renewed = await servedCertificate(httpsPort);
    }
    assert.notEqual(renewed, first, 'the new certificate is served without a restart');
    assert.equal(nginx.exitCode, null, 'nginx kept running');
  } finally {
    await close();
    nginx.kill('SIGTERM');
    await server.stop();
  }
});
