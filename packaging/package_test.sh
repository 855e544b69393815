#!/usr/bin/env bash
# The Debian package, end to end: CPack builds it from this build tree (its work folder and the
# package go to a temporary folder, not into the build tree), dpkg-deb unpacks it into a
# temporary root (nothing is installed on the machine), and then:
#   - the control fields: name, architecture, the libraries it depends on, lp recommended;
#   - the exact list of files and links, with their modes, all owned by root;
#   - the files are the build's own: the map picture, the manual page, the licence;
#   - quickcast and galeplot run from the unpacked root, started in a folder without hur3.pic:
#     galeplot must find the map under the prefix (usr/bin/../share/weather/) and draw it;
#     with the map taken away it must say so and go on over a blank map.
#
#   package_test.sh CPACK BUILD_DIR PACKAGE_SESSION MAN_PAGE MAP_PICTURE
set -euo pipefail

cpack=$1
build=$2
session=$3
man_page=$4
map_picture=$5
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "package_deb FAILED: $*"
  exit 1
}
command -v dpkg-shlibdeps >/dev/null ||
  fail "dpkg-shlibdeps is missing (scripts/install-deps installs dpkg-dev)"
for tool in dpkg-deb gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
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
file 644 usr/share/doc/weather/LICENSE-map-data
EOF
)
[ "$listing" = "$expected" ] || fail "the package's files differ from the expected list:
$(diff <(echo "$expected") <(echo "$listing"))"
echo "files: $(wc -l <<<"$listing") entries, as expected"

# The files are the build's and the sources' own.
[ "$(head -c 4 "$root/usr/bin/weather" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] ||
  fail "usr/bin/weather is not an executable"
cmp -s "$map_picture" "$root/usr/share/weather/hur3.pic" ||
  fail "usr/share/weather/hur3.pic differs from the build's $map_picture"
gzip -dc "$root/usr/share/man/man6/weather.6.gz" | cmp -s "$man_page" - ||
  fail "usr/share/man/man6/weather.6.gz is not the manual page $man_page"
cmp -s "$here/LICENSE-map-data" "$root/usr/share/doc/weather/LICENSE-map-data" ||
  fail "usr/share/doc/weather/LICENSE-map-data differs from the sources' copy"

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
echo "package_deb passed"
