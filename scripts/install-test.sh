#!/usr/bin/env bash
# Installs the packages of build/package on this machine as a school's IT person would, checks the
# installed programs, removes them again and checks that only the server's data stays behind.
# The screenshot tour comes in its own package (it holds the test doubles), installed here only to
# run it against the installed studio; the studio's package must not bring it along.
# Needs root (it installs system packages); run by CI after `make package`.
#   - vidora --help, the manual pages, the desktop entry and metainfo validated in place
#   - the service's ExecStart line run as the service's user with the packaged settings on a free
#     port: the shipped films are listed, the download page answers, SIGTERM stops it cleanly
#   - systemd-analyze verify on the installed unit
#   - the nginx configuration the server's package ships, set up as its steps say with a
#     certificate made for the test, in a private nginx on free ports: https through it reaches
#     the server, which sees the client's address, and plain http is sent to https
#   - the installed studio's screenshot tour headless against that server
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "install test: needs root"; exit 1; }
started=$(date +%s)
debs=(build/package/vidora_*.deb build/package/vidora-server_*.deb build/package/vidora-tour_*.deb)
packages=(vidora vidora-server vidora-tour)
for deb in "${debs[@]}"; do [ -f "$deb" ] || { echo "install test: $deb missing (make package)"; exit 1; }; done
for pkg in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    echo "install test: $pkg is installed already; refusing to touch it"; exit 1
  fi
done
data_existed=no; [ -e /var/lib/vidora-server ] && data_existed=yes
user_existed=no; getent passwd vidora-server >/dev/null && user_existed=yes

work="$(mktemp -d /tmp/vidora-install-test.XXXXXX)"
chmod 755 "$work"
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
  [ "$data_existed" = no ] && rm -rf /var/lib/vidora-server
  [ "$user_existed" = no ] && getent passwd vidora-server >/dev/null && deluser --quiet --system vidora-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test FAILED: $*"; exit 1; }

# What a school installs pulls in no test double: neither shipped package names the tour's.
for deb in "${debs[0]}" "${debs[1]}"; do
  for field in Depends Pre-Depends Recommends Suggests Enhances; do
    dpkg-deb -f "$deb" "$field" | grep -q 'vidora-tour' && fail "$(basename "$deb") names vidora-tour in $field"
  done
done
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$(pwd)/${debs[0]}" "$(pwd)/${debs[1]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
[ -e /usr/libexec/vidora/vidora-tour ] && fail "the studio's package installed the tour"
apt-get install -y -qq --no-install-recommends "$(pwd)/${debs[2]}" >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install of the tour"; }
echo "install test: installed $(dpkg-query -W -f='${Package} ${Version}, ' "${packages[@]}")"

# The studio.
vidora --help | grep -q -- "--storage" || fail "vidora --help"
man -w vidora >/dev/null && man -w vidora-server >/dev/null || fail "manual pages not found by man"
desktop-file-validate /usr/share/applications/org.example.Vidora.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.example.Vidora.metainfo.xml >/dev/null || fail "metainfo"
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/org.example.Vidora.png" ] || fail "icon $size"
done
getent passwd vidora-server >/dev/null || fail "the service's user was not made"

# The service's ExecStart line as its user (setpriv execs it, so a signal reaches the server), with
# the packaged settings; the port from the environment, which wins over the file, and nginx on
# this machine trusted with the client's address, as the settings file's comment says.
unit=/lib/systemd/system/vidora-server.service
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$unit" 2>&1 | tee "$work/verify.log"
  grep -q "vidora-server" "$work/verify.log" && fail "systemd-analyze verify complained about the unit"
fi
exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
# shellcheck disable=SC2086
setpriv --reuid=vidora-server --regid=vidora-server --init-groups env VIDORA_PORT="$port" VIDORA_TRUSTED_PROXIES=127.0.0.1 $exec_start >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 1 100); do grep -q "listening on" "$work/server.out" 2>/dev/null && break; sleep 0.1; done
grep -q "listening on" "$work/server.out" || { cat "$work/server.err"; fail "the installed server did not start"; }
films="$(curl -sf -d action=filmbrowser "$base/scripts/data.php")" || fail "filmbrowser"
count="$(echo "$films" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["list"]))')"
[ "$count" -gt 0 ] || fail "filmbrowser lists no films: $films"
echo "install test: the installed server lists $count films"
status="$(curl -s -o /dev/null -w '%{http_code}' "$base/download.php?lang=da&folder=00000000000000000000000000000000&title=x")"
[ "$status" = 404 ] || [ "$status" = 200 ] || fail "download page answered $status"
status="$(curl -s -o /dev/null -w '%{http_code}' "$base/vidora/login")"
[ "$status" = 200 ] || fail "the web version's login page answered $status"
status="$(curl -s -o /dev/null -w '%{http_code}' "$base/vidora/tracks/snd188.ogg")"
[ "$status" = 200 ] || fail "the web version's background track answered $status"
echo "install test: the web version answers (login page, background track)"

# The proxy configuration from the package, set up as its own steps say (the server's name, a
# certificate, the process's address), in a private nginx on free ports instead of the system's.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
site=/usr/share/vidora-server/nginx/vidora-server.conf
[ -f "$site" ] || fail "the server's package has no nginx configuration"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || fail "nginx missing (scripts/setup.sh installs it)"
proxy="$work/nginx"
mkdir -p "$proxy/tls"
name=studie.install-test.local
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$name" -addext "subjectAltName=DNS:$name" \
  -keyout "$proxy/tls/key.pem" -out "$proxy/tls/certificate.pem" >/dev/null 2>&1 || fail "the test's certificate"
https_port="$(free_port)"
http_port="$(free_port)"
sed -e "s/studie\.skolen\.local/$name/g" -e "s#/etc/vidora-server/tls/#$proxy/tls/#g" \
    -e "s/^\( *server \)127\.0\.0\.1:8377 /\1127.0.0.1:$port /" \
    -e "s/listen 80;/listen 127.0.0.1:$http_port;/" -e "s/listen 443 ssl http2;/listen 127.0.0.1:$https_port ssl http2;/" \
    -e '/listen \[::\]/d' "$site" >"$proxy/site.conf"
grep -q "server 127.0.0.1:$port " "$proxy/site.conf" || fail "the nginx configuration names no process at 127.0.0.1:8377"
cat >"$proxy/nginx.conf" <<CONF
user root;
pid $proxy/nginx.pid;
error_log $proxy/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $proxy/body;
  proxy_temp_path $proxy/proxy;
  fastcgi_temp_path $proxy/fastcgi;
  uwsgi_temp_path $proxy/uwsgi;
  scgi_temp_path $proxy/scgi;
  include $proxy/site.conf;
}
CONF
"$nginx" -t -q -p "$proxy" -c "$proxy/nginx.conf" || fail "nginx -t on the installed configuration"
"$nginx" -p "$proxy" -c "$proxy/nginx.conf" -g 'daemon off;' >"$proxy/nginx.out" 2>&1 &
nginx_pid=$!
https_base="https://$name:$https_port"
through_proxy() { curl -s --cacert "$proxy/tls/certificate.pem" --resolve "$name:$https_port:127.0.0.1" --interface 127.0.0.7 "$@"; }
for _ in $(seq 1 100); do through_proxy -o /dev/null "$https_base/health" && break; sleep 0.1; done
status="$(through_proxy -o /dev/null -w '%{http_code}' "$https_base/vidora/login")"
[ "$status" = 200 ] || { cat "$proxy/error.log" "$proxy/nginx.out"; fail "the login page through nginx answered $status"; }
grep -q "127.0.0.7 GET /vidora/login status=200" "$work/server.err" ||
  fail "the server did not see the client's address through nginx"
redirect="$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://127.0.0.1:$http_port/vidora/login" -H "Host: $name")"
[ "$redirect" = "301 https://$name/vidora/login" ] || fail "plain http through nginx answered $redirect"
kill -TERM "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""
echo "install test: the packaged nginx configuration serves the login page over https with the client's address"

# The installed studio's tour against it.
mkdir -p "$work/tour" "$work/storage"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work" \
  timeout 240 /usr/libexec/vidora/vidora-tour "$work/tour" --storage "$work/storage" --server "$base" >"$work/tour.log" 2>&1 ||
  { tail -20 "$work/tour.log"; fail "the installed studio's tour"; }
pages="$(ls "$work/tour"/*.png 2>/dev/null | wc -l)"
[ "$pages" -gt 5 ] || fail "the tour wrote $pages pages"
echo "install test: the installed studio's tour wrote $pages pages"

kill -TERM "$server_pid"
wait "$server_pid" && code=0 || code=$?
server_pid=""
[ "$code" = 0 ] || { cat "$work/server.err"; fail "the server ended with $code on SIGTERM"; }
grep -q "stopped" "$work/server.err" || fail "no clean stop in the log"

# Removal: every file of the packages goes, the data stays.
files="$(dpkg -L "${packages[@]}" | sort -u)"
dpkg --purge "${packages[@]}" >/dev/null
left=""
while read -r path; do
  case "$path" in /|/usr|/usr/bin|/usr/share|/usr/share/*/|/etc|/lib|/lib/systemd|/lib/systemd/system|/usr/share/man*|/usr/share/doc|/usr/share/icons*|/usr/share/applications|/usr/share/metainfo) continue ;; esac
  [ -e "$path" ] && [ ! -d "$path" ] && left="$left $path"
done <<<"$files"
for dir in /usr/share/vidora /usr/share/vidora-server /etc/vidora-server /usr/libexec/vidora /usr/share/doc/vidora \
           /usr/share/doc/vidora-server /usr/share/doc/vidora-tour; do
  [ -e "$dir" ] && left="$left $dir"
done
[ -z "$left" ] || fail "left after purge:$left"
[ -d /var/lib/vidora-server ] || fail "the data folder went with the package"
echo "install test: removed; only /var/lib/vidora-server (the data) stays"
echo "install test: passed in $(( $(date +%s) - started )) s"
