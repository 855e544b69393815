#!/usr/bin/env bash
# The Debian package, end to end: CPack builds it from this build tree (its work folder and the
# package go to a temporary folder, not into the build tree), dpkg-deb unpacks it into a
# temporary root (nothing is installed on the machine), and then:
#   - the control fields: name, architecture, the libraries it depends on (every library either
#     executable needs is a dependency), lp recommended;
#   - the exact list of files and links, with their modes, all owned by root;
#   - the files are the build's own: the map picture, the manual pages, the copyright, the
#     changelog (whose latest entry is the package's version) and the map data's licence;
#   - lintian, Debian's own review of a package, finds no error or warning of ours, and says
#     nothing of missing hardening;
#   - quickcast and galeplot run from the unpacked root, started in a folder without hur3.pic:
#     galeplot must find the map under the prefix (usr/bin/../share/weather/) and draw it;
#     with the map taken away it must say so and go on over a blank map;
#   - weather-web from the unpacked root prints its address, serves its page, and ends on SIGTERM.
#
#   package_test.sh CPACK BUILD_DIR PACKAGE_SESSION MAN_PAGE WEB_MAN_PAGE MAP_PICTURE \
#                   fortified|unfortified
#
# The last argument says whether the build has glibc's fortified calls (an optimised build
# without sanitizers; see the root CMakeLists.txt).
set -euo pipefail

cpack=$1
build=$2
session=$3
man_page=$4
web_man_page=$5
map_picture=$6
fortify=$7
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "package_deb FAILED: $*"
  exit 1
}
command -v dpkg-shlibdeps >/dev/null ||
  fail "dpkg-shlibdeps is missing (scripts/install-deps installs dpkg-dev)"
for tool in dpkg-deb dpkg-parsechangelog gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
# CPack's Debian generator asks file(1) which of the package's files are executables.
command -v file >/dev/null || fail "file is missing (scripts/install-deps installs it)"
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps installs it)"
[ -f "$build/CPackConfig.cmake" ] || fail "no CPack configuration in $build"

tmp=$(mktemp -d)
tmp=$(cd "$tmp" && pwd -P)
trap 'rm -rf "$tmp"' EXIT

started=$(date +%s%N)
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed:
$(tail -n 30 "$tmp/cpack.log")"
debs=()
for deb in "$tmp"/package/*.deb; do
  [ -f "$deb" ] && debs+=("$deb")
done
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages, not one: $(ls "$tmp/package")"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, built in" \
  "$((($(date +%s%N) - started) / 1000000)) ms"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = weather-suite ] || fail "package name: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "architecture: $(field Architecture)"
[ -n "$(field Version)" ] || fail "no version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
# names FIELD: the package names a relation field lists, one a line, versions left out.
names() { field "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sed '/^$/d'; }
depends=$(field Depends)
for library in libc6 libstdc++6 libtinfo6; do
  names Depends | grep -qxF "$library" || fail "Depends lacks $library: $depends"
done
names Recommends | grep -qxF cups-client ||
  fail "Recommends lacks cups-client (lp): $(field Recommends)"
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"

# Every entry is root's.
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "entries not owned by root/root: $owners"

# The files and links, exactly: nothing of the tests or the tools, nothing missing.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
listing=$(cd "$root" && find . -mindepth 1 \( -type f -printf 'file %m %P\n' \) -o \
  \( -type l -printf 'link %P -> %l\n' \) -o \( ! -type d -printf 'other %P\n' \) | LC_ALL=C sort)
expected=$(
  LC_ALL=C sort <<'EOF'
file 755 usr/bin/weather
file 755 usr/bin/weather-web
link usr/bin/skyjudge -> weather
link usr/bin/coldchart -> weather
link usr/bin/hotchart -> weather
link usr/bin/galeplot -> weather
link usr/bin/quickcast -> weather
file 644 usr/share/weather/hur3.pic
file 644 usr/share/man/man6/weather.6.gz
link usr/share/man/man6/skyjudge.6.gz -> weather.6.gz
link usr/share/man/man6/coldchart.6.gz -> weather.6.gz
link usr/share/man/man6/hotchart.6.gz -> weather.6.gz
link usr/share/man/man6/galeplot.6.gz -> weather.6.gz
link usr/share/man/man6/quickcast.6.gz -> weather.6.gz
file 644 usr/share/man/man6/weather-web.6.gz
file 644 usr/share/doc/weather-suite/copyright
file 644 usr/share/doc/weather-suite/changelog.gz
file 644 usr/share/doc/weather-suite/LICENSE-map-data
EOF
)
[ "$listing" = "$expected" ] || fail "the package's files differ from the expected list:
$(diff <(echo "$expected") <(echo "$listing"))"
echo "files: $(wc -l <<<"$listing") entries, as expected"

# The files are the build's and the sources' own.
for program in weather weather-web; do
  [ "$(head -c 4 "$root/usr/bin/$program" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] ||
    fail "usr/bin/$program is not an executable"
done
cmp -s "$map_picture" "$root/usr/share/weather/hur3.pic" ||
  fail "usr/share/weather/hur3.pic differs from the build's $map_picture"
gzip -dc "$root/usr/share/man/man6/weather.6.gz" | cmp -s "$man_page" - ||
  fail "usr/share/man/man6/weather.6.gz is not the manual page $man_page"
gzip -dc "$root/usr/share/man/man6/weather-web.6.gz" | cmp -s "$web_man_page" - ||
  fail "usr/share/man/man6/weather-web.6.gz is not the manual page $web_man_page"

# Every library an executable needs comes from a package the package depends on.
command -v readelf >/dev/null || fail "readelf is missing (binutils)"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for program in weather weather-web; do
  for library in $(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owner=$(dpkg-query -S "*/$multiarch/$library" 2>/dev/null | head -n 1 | sed 's/[:,].*//') ||
      true
    [ -n "$owner" ] || fail "no installed package has $library, which $program needs"
    names Depends | grep -qxF "$owner" ||
      fail "$program needs $library of $owner, which Depends lacks: $depends"
  done
done
echo "libraries: each one weather and weather-web need is in Depends"
doc=usr/share/doc/weather-suite
for name in copyright LICENSE-map-data; do
  cmp -s "$here/$name" "$root/$doc/$name" || fail "$doc/$name differs from the sources' copy"
done
gzip -dc "$root/$doc/changelog.gz" | cmp -s "$here/changelog" - ||
  fail "$doc/changelog.gz is not the changelog $here/changelog"
latest=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
[ "$latest" = "$(field Version)" ] ||
  fail "the changelog's latest entry is $latest, the package is $(field Version): add an entry"

# lintian, as a Debian user or reviewer would run it: any error or warning fails, and so does
# any word on missing hardening, which lintian gives as information only. Fortified calls are
# left out of sanitized and unoptimised builds on purpose (see the root CMakeLists.txt), so a
# package made from such a build cannot have them: only there is that one tag suppressed.
suppress=()
[ "$fortify" = fortified ] || suppress=(--suppress-tags hardening-no-fortify-functions)
lintian_status=0
lintian --display-info --fail-on error,warning "${suppress[@]}" "$deb" >"$tmp/lintian.out" 2>&1 ||
  lintian_status=$?
# lintian says it would rather not run as root, which CI is; that is no finding.
grep -vx 'running with root privileges is not recommended!' "$tmp/lintian.out" |
  sed 's/^/  lintian: /' || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (above)"
! grep -q '^I: [^ ]*: hardening-' "$tmp/lintian.out" || fail "lintian finds hardening missing (above)"
echo "lintian: no errors or warnings, hardening complete ($fortify build)"

# The programs, from the unpacked root, started in a folder that has no hur3.pic. The sessions
# write only what they report, and the screen when something fails.
mkdir "$tmp/work"
run() {
  (cd "$tmp/work" && "$session" "$root/usr/bin" "$1") >"$tmp/session.out" 2>&1 ||
    fail "$1 from the package:
$(cat "$tmp/session.out")"
  sed "s/^/  /" "$tmp/session.out"
  [ -z "$(ls -A "$tmp/work")" ] || fail "$1 left files in the folder it ran in: $(ls -A "$tmp/work")"
}
run quickcast
run galeplot
rm "$root/usr/share/weather/hur3.pic"
run galeplot-bare
# weather-web from the unpacked root: its first line is the address, its page is served, and
# SIGTERM ends it with status 0.
(cd "$tmp/work" && exec "$root/usr/bin/weather-web" --listen 127.0.0.1:0) >"$tmp/web.out" 2>&1 &
web=$!
address=
for _ in $(seq 100); do
  address=$(head -n 1 "$tmp/web.out")
  [ -n "$address" ] && break
  sleep 0.1
done
port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)/?token=[0-9a-f]\{32\}$|\1|p' <<<"$address")
[ -n "$port" ] || { kill "$web"; fail "weather-web's first line is no address: $(cat "$tmp/web.out")"; }
exec 5<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&5
status_line=$(head -n 1 <&5 | tr -d '\r')
exec 5<&-
kill -TERM "$web"
web_status=0
wait "$web" || web_status=$?
[ "$status_line" = "HTTP/1.1 200 OK" ] || fail "weather-web answered its page with: $status_line"
[ "$web_status" -eq 0 ] || fail "weather-web ended with status $web_status on SIGTERM"
echo "  weather-web: $address, its page served, ended by SIGTERM with status 0"
echo "package_deb passed"
