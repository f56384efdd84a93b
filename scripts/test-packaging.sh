#!/usr/bin/env bash
# Tarvek installed as a user gets it on Linux, from the default build:
#   install     cmake --install into a scratch DESTDIR under a prefix with a
#               space, without a display, twice: both runs succeed, the
#               second changes nothing, and every file lands under
#               DESTDIR/prefix;
#   files       desktop-file-validate and appstreamcli validate --no-net
#               report no error; man --warnings renders both pages without a
#               warning; tarvek-cfg(1) has a section for every command of
#               tarvek-cfg --help and names every option; the icon is there
#               in every size of the hicolor theme;
#   completion  bash offers every command of --help after "tarvek-cfg ",
#               a command's options after "-", ours and theirs after
#               "--prefer ", and file names for a command's files;
#   programs    the installed tarvek-cfg --version prints the version of the
#               build; the installed tarvek without a display says so and
#               exits 1, and with one opens its window on a copy of the
#               demo game under Xvfb, its WM_CLASS class is the desktop
#               entry's StartupWMClass, and it carries our icon at 16 and 32
#               pixels (_NET_WM_ICON, pixel for pixel our PNGs);
#   package     cpack -G DEB: lintian reports no error, the dependencies come
#               from dpkg-shlibdeps (libc6, FLTK), and dpkg-deb -c lists
#               exactly the files the install rule installs.
# Usage: scripts/test-packaging.sh [--screenshot FILE]
#   --screenshot FILE  also saves a picture of the installed editor under
#                      openbox, its icon in the title bar, and of the icon
#                      the desktop entry names in every installed size.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build
app_id=org.tarvek.Tarvek

screenshot=
if [ "${1:-}" = "--screenshot" ] && [ -n "${2:-}" ]; then
  screenshot=$(realpath -m "$2")
  shift 2
elif [ $# -gt 0 ]; then
  echo "usage: scripts/test-packaging.sh [--screenshot FILE]" >&2
  exit 2
fi

source "$root/scripts/e2e-lib.sh"
"$root/scripts/install-deps.sh" cmake ninja-build g++ libfltk1.3-dev xvfb xauth xdotool x11-utils \
  imagemagick openbox desktop-file-utils appstream man-db bash-completion dpkg-dev file lintian
run_under_xvfb TARVEK_PACKAGING_UNDER_XVFB ${screenshot:+--screenshot "$screenshot"}

pid=
wm_pid=
make_scratch pid wm_pid

# --- Build -------------------------------------------------------------------
# The default preset's build, as the README tells a user to make it.
cmake --preset default >/dev/null
cmake --build --preset default

# --- Install -----------------------------------------------------------------
destdir="$scratch/dest dir"
prefix="/opt/tarvek test"
top=$destdir$prefix

# Installs into $destdir under $prefix, without a display; the manifest's list to $1.
install_once() {
  env -u DISPLAY DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 &&
    sort "$build/install_manifest.txt" >"$1"
}
if install_once "$scratch/first.list"; then
  pass "cmake --install into DESTDIR '$destdir' under the prefix '$prefix', without a display"
else
  fail "cmake --install failed:"; cat "$scratch/install.log"
  summary; exit 1
fi
( cd "$destdir" && find . -type f -print0 | sort -z | xargs -0 md5sum ) >"$scratch/first.sums"
if install_once "$scratch/second.list" && cmp -s "$scratch/first.list" "$scratch/second.list" &&
  ( cd "$destdir" && find . -type f -print0 | sort -z | xargs -0 md5sum ) | cmp -s - "$scratch/first.sums"; then
  pass "a second install succeeds and leaves the same files"
else
  fail "the second install failed or changed the files"; cat "$scratch/install.log"
fi
# The manifest names the files without DESTDIR.
outside=$(grep -v -F "$prefix/" "$scratch/first.list" || true)
stray=$(cd "$destdir" && find . -type f | grep -v -F "./${prefix#/}/" || true)
[ -z "$outside$stray" ] && pass "every installed file is under DESTDIR/prefix" ||
  fail "installed outside DESTDIR/prefix: $outside $stray"

# Every file the install must make, relative to the prefix.
expected=(
  bin/tarvek bin/tarvek-cfg
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/tarvek.1.gz share/man/man1/tarvek-cfg.1.gz
  share/bash-completion/completions/tarvek-cfg
  share/doc/tarvek/copyright share/doc/tarvek/changelog.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
missing=()
for file in "${expected[@]}"; do
  [ -s "$top/$file" ] || missing+=("$file")
done
[ ${#missing[@]} -eq 0 ] && pass "installed: ${#expected[@]} files, programs to icons" ||
  fail "not installed: ${missing[*]}"
for size in 16 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$top/share/icons/hicolor/${size}x${size}/apps/$app_id.png" 2>/dev/null || true)
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is '$got' pixels"
done

# --- Desktop entry, AppStream, man pages ---------------------------------------
desktop=$top/share/applications/$app_id.desktop
if out=$(desktop-file-validate "$desktop" 2>&1) && ! grep -q "error:" <<<"$out"; then
  pass "desktop-file-validate: no error${out:+ ($out)}"
else
  fail "desktop-file-validate: $out"
fi
metainfo=$top/share/metainfo/$app_id.metainfo.xml
if out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || ! grep -qE "^E:|error" <<<"$out"; then
  pass "appstreamcli validate --no-net: no error"
else
  fail "appstreamcli validate --no-net: $out"
fi
version=$(sed -n 's/^project(Tarvek VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
grep -q "<release version=\"$version\"" "$metainfo" && pass "the AppStream metadata names the release $version" ||
  fail "no release $version in the AppStream metadata"
for page in tarvek tarvek-cfg; do
  file=$top/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$scratch/$page.txt") || true
  [ -z "$warnings" ] && [ -s "$scratch/$page.txt" ] && pass "man --warnings -l renders $page.1 without a warning" ||
    fail "$page.1: ${warnings:-renders empty}"
done

# The commands and options of the installed tarvek-cfg, from its --help.
cfg=$top/bin/tarvek-cfg
usage=$("$cfg" --help | sed -n -e 's/^usage: *tarvek-cfg //p' -e 's/^ \{6,\}tarvek-cfg //p')
commands=$(awk '$1 !~ /^-/ {print $1}' <<<"$usage")
options=$(grep -o -- '-\{1,2\}[a-z][a-z-]*' <<<"$usage" | sort -u)
[ -n "$commands" ] || fail "no commands in tarvek-cfg --help"
for command in $commands; do
  zcat "$top/share/man/man1/tarvek-cfg.1.gz" | grep -Eq "^\.SS \"?$command( |\"|$)" ||
    fail "tarvek-cfg(1) has no section for the command $command"
done
for option in $options; do
  grep -q -- "$option" "$scratch/tarvek-cfg.txt" || fail "tarvek-cfg(1) does not name the option $option"
done
pass "tarvek-cfg(1) checked for the commands $(echo $commands) and the options $(echo $options)"

# --- Bash completion -------------------------------------------------------------
# Prints what bash offers for the command line $1 (the cursor at its end),
# one word a line, with the installed programs first on the PATH.
completions() {
  (cd "$scratch/files" && PATH="$top/bin:$PATH" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tarvek_cfg tarvek-cfg "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$top/share/bash-completion/completions/tarvek-cfg" "$1")
}
mkdir -p "$scratch/files"
touch "$scratch/files/handling.cfg" "$scratch/files/other.cfg"
# line | what bash must offer (sorted, space-separated)
cases=(
  "tarvek-cfg |$(sort <<<"$commands" | tr '\n' ' ')"
  "tarvek-cfg --v|--version "
  "tarvek-cfg diff --|--help --json --patch "
  "tarvek-cfg apply a.patch handling.cfg --|--force --help "
  "tarvek-cfg merge a b c -o out --prefer |ours theirs "
  "tarvek-cfg check ha|handling.cfg "
  "tarvek-cfg merge a b c -o |handling.cfg other.cfg "
  "tarvek-cfg diff --patch a b -o |handling.cfg other.cfg "
)
for case in "${cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  got=$(completions "$line" | tr '\n' ' ')
  [ "$got" = "$want" ] && pass "completion of '$line': $want" || fail "completion of '$line': '$got', want '$want'"
done

# --- The installed programs -----------------------------------------------------
got=$("$cfg" --version 2>&1) && [ "$got" = "tarvek-cfg $version" ] &&
  pass "the installed tarvek-cfg --version prints 'tarvek-cfg $version'" ||
  fail "the installed tarvek-cfg --version printed '$got'"

game=$scratch/game
cp -r examples/demo-game "$game"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config
remember_folder "$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek" "$game/"

code=0
out=$(env -u DISPLAY "$top/bin/tarvek" 2>&1) || code=$?
[ "$code" = 1 ] && grep -q "no X display" <<<"$out" &&
  pass "the installed tarvek without a display says so and exits 1" ||
  fail "tarvek without a display: exit $code, '$out'"


# The pixels of PNG $1 as _NET_WM_ICON holds them: one ARGB number each.
argb_of() {
  convert "$1" -depth 8 RGBA:- | od -An -v -tu1 -w4 | awk '{printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3}'
}

"$top/bin/tarvek" &
pid=$!
if win=$(wait_window "$editor_title"); then
  pass "the installed tarvek opens its window on the demo game"
  class=$(xprop -id "$win" WM_CLASS | sed -n 's/.*= "\(.*\)", "\(.*\)"/\2/p')
  startup=$(sed -n 's/^StartupWMClass=//p' "$desktop")
  [ -n "$class" ] && [ "$class" = "$startup" ] &&
    pass "the window's class '$class' is the desktop entry's StartupWMClass" ||
    fail "the window's class is '$class', the desktop entry's StartupWMClass '$startup'"
  # _NET_WM_ICON: width, height, then the pixels, for each icon in turn.
  xprop -id "$win" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr ',' '\n' | tr -d ' ' >"$scratch/icon.values"
  offset=1 sizes=()
  while [ "$offset" -lt "$(wc -l <"$scratch/icon.values")" ]; do
    size=$(sed -n "${offset}p" "$scratch/icon.values")
    sizes+=("$size")
    # One sed, no pipe: a head that stops reading would end its tail by
    # SIGPIPE, which pipefail turns into the stage's failure.
    sed -n "$((offset + 2)),$((offset + 1 + size * size))p" "$scratch/icon.values" >"$scratch/icon-$size.values"
    offset=$((offset + 2 + size * size))
  done
  [ "${sizes[*]}" = "16 32" ] && pass "the window carries icons of 16 and 32 pixels" ||
    fail "the window's icons are of '${sizes[*]}' pixels, want '16 32'"
  for size in "${sizes[@]}"; do
    if [ -f "$root/resources/icons/tarvek-$size.png" ]; then
      argb_of "$root/resources/icons/tarvek-$size.png" | cmp -s - "$scratch/icon-$size.values" &&
        pass "the ${size}-pixel window icon is ours, pixel for pixel" ||
        fail "the ${size}-pixel window icon differs from resources/icons/tarvek-$size.png"
    fi
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
else
  fail "the installed tarvek opened no window '$editor_title'"
fi
pid=

if [ -n "$screenshot" ]; then
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
  "$top/bin/tarvek" &
  pid=$!
  if win=$(wait_window "$editor_title"); then
    sleep 1
    mkdir -p "$(dirname "$screenshot")"
    # The frame's title bar, above the window's client area.
    eval "$(xdotool getwindowgeometry --shell "$win")"
    import -window root -crop "420x50+$((X > 10 ? X - 10 : 0))+$((Y > 40 ? Y - 40 : 0))" +repage \
      "$scratch/titlebar.png" 2>/dev/null || true
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    icons=()
    for size in 16 32 48 64 128 256; do icons+=("$top/share/icons/hicolor/${size}x${size}/apps/$icon.png"); done
    convert "$scratch/titlebar.png" \( "${icons[@]}" -background white +append \) \
      -background white -gravity west -append "$screenshot" &&
      echo "screenshot: $screenshot"
  fi
  kill "$pid" 2>/dev/null || true
  kill "$wm_pid" 2>/dev/null || true
  pid= wm_pid=
fi

# --- The Debian package -----------------------------------------------------------
rm -f "$build"/tarvek_*.deb
if (cd "$build" && env -u DISPLAY cpack -G DEB >"$scratch/cpack.log" 2>&1); then
  deb=$(ls "$build"/tarvek_*.deb 2>/dev/null | head -1)
fi
if [ -n "${deb:-}" ]; then
  pass "cpack -G DEB made $(basename "$deb")"
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
  errors=$(grep -E '^E: ' "$scratch/lintian.log" || true)
  [ -z "$errors" ] && pass "lintian: no error ($(grep -c '^[WIP]: ' "$scratch/lintian.log" || true) warnings and notes)" ||
    fail "lintian errors: $errors"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q "libc6" <<<"$depends" && grep -q "libfltk" <<<"$depends" &&
    pass "the package depends on what dpkg-shlibdeps found: $depends" || fail "the package's Depends: '$depends'"
  # What the package holds against what the install rule installs under /usr.
  DESTDIR="$scratch/usr-dest" cmake --install "$build" --prefix /usr >/dev/null
  sed "s|^$scratch/usr-dest||" "$build/install_manifest.txt" | sort >"$scratch/rule.list"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$scratch/deb.list"
  if cmp -s "$scratch/rule.list" "$scratch/deb.list"; then
    pass "dpkg-deb -c lists the $(wc -l <"$scratch/deb.list") files the install rule installs"
  else
    fail "the package and the install rule differ:"; diff "$scratch/rule.list" "$scratch/deb.list" || true
  fi
else
  fail "cpack -G DEB made no package:"; cat "$scratch/cpack.log"
fi

summary
