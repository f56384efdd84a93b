# shellcheck shell=bash
# The i386 Debian root that holds Debian's 32-bit Wine. Where the machine runs
# 32-bit x86 code itself, its programs run natively (chroot); elsewhere
# qemu-i386 (user-mode emulation) registered with binfmt_misc runs them: in a
# binfmt_misc of the stage's own (a user, mount and pid namespace of its own,
# Linux 6.7 or later) where the kernel gives one, else in the machine's.
# Sourced by scripts/test-windows32.sh, which sets:
#   cache   the folder that keeps qemu and the root between runs
#   root    the project folder (bind-mounted into the i386 root at the same path)
# and calls i386_cleanup from its EXIT trap. Every function that fails prints
# one line saying why and returns 1.

# What the root is made of; a root whose marker says otherwise is made again.
i386_recipe="wine wine32 dash coreutils libc-bin (its C.UTF-8 locale) for i386 unpacked with dpkg-deb, no recommends"
# The binfmt entry is named after the stage; tarvek-i386 is what earlier
# versions of the stage called theirs.
i386_binfmt_name=tarvek-test-windows32
i386_binfmt_old_names=(tarvek-i386)
# The i386 ELF header bytes binfmt_misc matches, and the bits it compares
# (any OS/ABI byte; executables and shared objects).
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_dir=/proc/sys/fs/binfmt_misc

i386_mounts=()          # mount points made by this run, undone in reverse
i386_ns_pid=            # the namespace this run started (in_private_ns)
i386_binfmt_mounted=    # set when this run mounted binfmt_misc
i386_binfmt_registered= # set when this run registered its entry

i386_say() { echo "windows32: $*" >&2; }

# The Debian mirror this machine's own apt uses: the first deb source of its
# release suite in /etc/apt/sources.list and sources.list.d (both formats).
debian_mirror() {
  local codename file uri
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri=$(grep -v '^[[:space:]]*#' "$file" | awk -v suite="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i; key = tolower(line); sub(/:.*/, "", key)
          sub(/^[^:]*:[[:space:]]*/, "", line)
          if (key == "types") types = line
          else if (key == "uris") uris = line
          else if (key == "suites") suites = line
          else if (key == "enabled") enabled = tolower(line)
        }
        if (enabled != "no" && (" " types " ") ~ / deb / && (" " suites " ") ~ (" " suite " ")) {
          split(uris, u, /[[:space:]]+/); print u[1]; exit
        }
      }')
    [ -n "$uri" ] && { echo "${uri%/}"; return 0; }
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri=$(sed -E 's/\[[^]]*\]//' "$file" |
          awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2; exit }')
    [ -n "$uri" ] && { echo "${uri%/}"; return 0; }
  done
  return 1
}

# Runs apt-get with the stage's own configuration: its own sources list,
# package lists and download folder under $cache/apt. The machine's apt
# sources, lists and installed packages are only read, never changed.
private_apt() {
  APT_CONFIG=$cache/apt/apt.conf apt-get -q -o APT::Sandbox::User=root "$@"
}

# Writes $cache/apt and fetches the package lists of the mirror's release
# and backports suites.
private_apt_update() {
  local mirror=$1 keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if [ ! -f "$keyring" ]; then
    i386_say "no Debian archive keyring at $keyring: install debian-archive-keyring"
    return 1
  fi
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/apt/parts"
  printf 'deb [signed-by=%s] %s %s main\n' \
    "$keyring" "$mirror" "$codename" "$keyring" "$mirror" "$codename-backports" \
    >"$cache/apt/sources.list"
  cat >"$cache/apt/apt.conf" <<EOF
Dir::Etc::SourceList "$cache/apt/sources.list";
Dir::Etc::SourceParts "$cache/apt/parts";
Dir::State::Lists "$cache/apt/lists";
Dir::Cache "$cache/apt";
Dir::Cache::Archives "$cache/apt/archives";
Acquire::Languages "none";
APT::Architectures { "$(dpkg --print-architecture)"; };
EOF
  if ! private_apt -o APT::Update::Error-Mode=any update >"$cache/apt/update.log" 2>&1; then
    i386_say "cannot fetch the package lists from $mirror (no network?); see $cache/apt/update.log"
    return 1
  fi
}

# Fetches package $1 (apt-get download, into $cache/apt/archives) and unpacks
# the files $3... of it into $2 with dpkg-deb; the folder is made anew.
fetch_unpack() {
  local package=$1 dest=$2 deb
  shift 2
  rm -rf "$cache/apt/archives/${package%%/*}_"*.deb
  if ! (cd "$cache/apt/archives" && private_apt download "$package") >"$cache/apt/download.log" 2>&1; then
    i386_say "cannot download $package (no network?); see $cache/apt/download.log"
    return 1
  fi
  deb=$(ls "$cache/apt/archives/${package%%/*}_"*.deb | head -1)
  rm -rf "$dest"
  mkdir -p "$dest"
  if ! dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dest" "$@"; then
    i386_say "cannot unpack $deb into $dest (no room on disk?)"
    return 1
  fi
  rm -f "$deb"
}

# Fails unless the file system of $1 has $2 MB free.
need_room() {
  local free
  mkdir -p "$1"
  free=$(df -Pm "$1" | awk 'NR == 2 { print $4 }')
  if [ "${free:-0}" -lt "$2" ]; then
    i386_say "no room on disk: $1 needs about $2 MB free, it has $free MB"
    return 1
  fi
}

# Mounts binfmt_misc when it is not mounted yet; fails when the kernel has none.
binfmt_ready() {
  if [ ! -e "$binfmt_dir/register" ]; then
    if ! grep -qw binfmt_misc /proc/filesystems 2>/dev/null && ! modprobe binfmt_misc 2>/dev/null; then
      i386_say "no binfmt_misc in this kernel: 32-bit programs cannot be run through qemu-i386"
      return 1
    fi
    if ! mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null; then
      i386_say "cannot mount binfmt_misc on $binfmt_dir (not permitted here?)"
      return 1
    fi
    i386_binfmt_mounted=1
  fi
  if [ ! -e "$binfmt_dir/register" ]; then
    i386_say "binfmt_misc on $binfmt_dir has no register file"
    return 1
  fi
}

# The names of the entries in binfmt_misc (when it is mounted).
binfmt_entries() {
  local f
  for f in "$binfmt_dir"/*; do
    [ -f "$f" ] || continue
    case ${f##*/} in register | status) ;; *) echo "${f##*/}" ;; esac
  done
}

# Removes the entries of ours that a run killed before its clean-up left
# behind. Called with the stage's lock held, so no other run owns them.
binfmt_remove_stale() {
  local name
  [ -e "$binfmt_dir/register" ] || return 0
  for name in "$i386_binfmt_name" "${i386_binfmt_old_names[@]}"; do
    if [ -e "$binfmt_dir/$name" ]; then
      i386_say "removing the binfmt entry $name that an interrupted run left behind"
      echo -1 >"$binfmt_dir/$name" || { i386_say "cannot remove the binfmt entry $name"; return 1; }
    fi
  done
}

# Whether this machine runs 32-bit x86 programs itself: a 96-byte static
# i386 program that only exits with code 42, run with no entry of ours
# registered, and no binfmt entry for i386 programs (another emulator) there.
# Returns 2 (and says so) when the probe cannot be written into $cache.
i386_runs_natively() {
  local probe code=0 name
  if ! probe=$(mktemp "$cache/i386-probe.XXXXXX" 2>/dev/null); then
    i386_say "cannot write in the cache folder $cache (no room on disk? read-only?)"
    return 2
  fi
  # ELF header, one loadable segment, and: mov eax, 1; mov ebx, 42; int 0x80.
  if ! printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\140\000\000\000\140\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\273\052\000\000\000\315\200' >"$probe" 2>/dev/null ||
     ! chmod +x "$probe"; then
    rm -f "$probe"
    i386_say "cannot write in the cache folder $cache (no room on disk? read-only?)"
    return 2
  fi
  "$probe" 2>/dev/null || code=$?
  rm -f "$probe"
  [ "$code" -eq 42 ] || return 1
  for name in $(binfmt_entries); do
    if grep -qx enabled "$binfmt_dir/$name" 2>/dev/null &&
       grep -q '^magic 7f454c460101.\{24\}0300' "$binfmt_dir/$name" 2>/dev/null; then
      return 1
    fi
  done
}

# Registers qemu-i386 ($1) for i386 executables. F: the kernel opens the
# interpreter now, so it runs inside the root too, where its path is missing.
binfmt_register() {
  local qemu=$1
  binfmt_remove_stale || return 1
  if ! printf ':%s:M::%s:%s:%s:F' "$i386_binfmt_name" "$i386_magic" "$i386_mask" "$qemu" \
       >"$binfmt_dir/register" 2>/dev/null; then
    i386_say "cannot register qemu-i386 with binfmt_misc"
    return 1
  fi
  i386_binfmt_registered=1
}

# The namespaces of the private path: a user namespace (where this run is
# root, mapped to the user who started it), a mount namespace (every mount
# of the run is seen by nobody else and goes with it) and a pid namespace
# with its own /proc (when its first process ends, the kernel ends every
# process in it). In such a user namespace Linux 6.7 and later mount a new
# binfmt_misc: an entry registered there runs only that namespace's programs.
i386_ns=(unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc)

# Whether this machine gives the stage a binfmt_misc of its own (Linux 6.7 or
# later, user namespaces allowed), and the namespaces' root can read and
# enter the folders $@. It is root only over files of root: another user's
# files it reaches as anyone else does, so a folder on the way closed to
# others (a home folder of mode 750) keeps it out. Prints why not when not.
private_binfmt_works() {
  local why folder
  if ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
    echo "unshare or setpriv (util-linux) is missing"
    return 1
  fi
  if ! why=$("${i386_ns[@]}" true 2>&1); then
    echo "no user namespace here (${why##*: })"
    return 1
  fi
  if ! why=$("${i386_ns[@]}" mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>&1); then
    echo "this kernel ($(uname -r)) gives no binfmt_misc to a user namespace (Linux 6.7 or later does)"
    return 1
  fi
  for folder in "$@"; do
    if ! "${i386_ns[@]}" sh -c '[ -r "$1" ] && [ -x "$1" ]' sh "$folder" 2>/dev/null; then
      echo "its user namespace cannot reach $folder (a folder on the way is closed to other users)"
      return 1
    fi
  done
}

# Runs command $@ in the private path's namespaces and returns its status.
# It ends with this shell, however this shell ends: setpriv gives unshare a
# SIGKILL when this shell dies (SIGKILL included), and unshare's --kill-child
# then kills the namespace's first process, and with it the namespace. An
# interrupted run ends it through i386_cleanup (private_ns_end).
in_private_ns() {
  local code=0
  setpriv --pdeathsig KILL "${i386_ns[@]}" "$@" &
  i386_ns_pid=$!
  wait "$i386_ns_pid" || code=$?
  i386_ns_pid=
  return "$code"
}

# Ends the namespace of in_private_ns when it still runs: SIGTERM to its first
# process (whose own clean-up then runs; unshare itself holds SIGTERM and
# SIGINT back), and SIGKILL to unshare after 30 s.
private_ns_end() {
  local first
  if [ -z "$i386_ns_pid" ] || ! kill -0 "$i386_ns_pid" 2>/dev/null; then
    i386_ns_pid=
    return 0
  fi
  for first in $(ps -o pid= --ppid "$i386_ns_pid" 2>/dev/null); do
    kill -TERM "$first" 2>/dev/null || true
  done
  for _ in $(seq 1 150); do
    kill -0 "$i386_ns_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL "$i386_ns_pid" 2>/dev/null || true
  wait "$i386_ns_pid" 2>/dev/null || true
  i386_ns_pid=
}

# qemu-i386 from the backports suite (the release's own is far too slow for
# Wine), unpacked under $cache/qemu. Prints its path.
qemu_ready() {
  local dir=$cache/qemu qemu=$cache/qemu/usr/bin/qemu-i386
  if [ -f "$dir/.ready" ] && "$qemu" --version >/dev/null 2>&1; then
    echo "$qemu"
    return 0
  fi
  local mirror codename
  need_room "$cache" 200 || return 1
  mirror=$(debian_mirror) || { i386_say "no Debian mirror in /etc/apt/sources.list*"; return 1; }
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  private_apt_update "$mirror" || return 1
  fetch_unpack "qemu-user/$codename-backports" "$dir" ./usr/bin/qemu-i386 || return 1
  if ! "$qemu" --version >/dev/null 2>&1; then
    i386_say "the fetched $qemu does not run"
    return 1
  fi
  touch "$dir/.ready"
  echo "$qemu"
}

# The mount points under folder $1, deepest first.
mounts_under() {
  awk -v dir="$1" '{ p = $5; gsub(/\\040/, " ", p); if (index(p, dir "/") == 1) print p }' \
    /proc/self/mountinfo | sort -r
}

# Ends the processes whose root is the i386 root (ours: a wineserver or a
# program left by this or an interrupted run), by their ids.
end_processes_in_root() {
  local r=$1 link pid pids=()
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$r" ] && pids+=("$pid")
  done
  ((${#pids[@]})) || return 0
  kill "${pids[@]}" 2>/dev/null || true
  sleep 1
  kill -9 "${pids[@]}" 2>/dev/null || true
}

# Unmounts everything under $1 (and ends what still runs there); fails when
# something stays mounted.
unmount_all_under() {
  local r=$1 m
  end_processes_in_root "$r"
  for m in $(mounts_under "$r"); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  if [ -n "$(mounts_under "$r")" ]; then
    i386_say "still mounted under $r: $(mounts_under "$r" | tr '\n' ' ')"
    return 1
  fi
}

# Bind-mounts $1 on $2 inside the root and remembers it for i386_cleanup.
root_bind() {
  mkdir -p "$2"
  # In a user namespace a folder with mounts below it (/dev) binds only
  # together with them (--rbind).
  if ! mount --bind "$1" "$2" 2>/dev/null && ! mount --rbind "$1" "$2"; then
    i386_say "cannot bind-mount $1 on $2"
    return 1
  fi
  i386_mounts+=("$2")
}

# Whether root $1 is complete and runs: its marker (written last) names the
# current recipe, and an i386 shell in it ends with the code it was given.
root_usable() {
  local r=$1 code
  root_complete "$r" || return 1
  code=0
  chroot "$r" /bin/sh -c 'exit 42' 2>/dev/null || code=$?
  [ "$code" -eq 42 ]
}

# Runs apt-get for i386 packages with a configuration of our own under
# $cache/apt-i386: the mirror's release suite, an empty package database (so
# every package Wine needs is fetched) and no recommends.
i386_apt() {
  APT_CONFIG=$cache/apt-i386/apt.conf apt-get -q -o APT::Sandbox::User=root "$@"
}

# Writes $cache/apt-i386 for mirror $1 and fetches its i386 package lists.
i386_apt_update() {
  local mirror=$1 keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local codename a=$cache/apt-i386
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if [ ! -f "$keyring" ]; then
    i386_say "no Debian archive keyring at $keyring: install debian-archive-keyring"
    return 1
  fi
  mkdir -p "$a/lists/partial" "$a/archives/partial" "$a/state" "$a/parts" "$a/preferences.d"
  : >"$a/state/status"
  printf 'deb [signed-by=%s] %s %s main\n' "$keyring" "$mirror" "$codename" >"$a/sources.list"
  cat >"$a/apt.conf" <<EOF2
Dir::Etc::SourceList "$a/sources.list";
Dir::Etc::SourceParts "$a/parts";
Dir::Etc::Preferences "$a/preferences";
Dir::Etc::PreferencesParts "$a/preferences.d";
Dir::State "$a/state";
Dir::State::Lists "$a/lists";
Dir::State::status "$a/state/status";
Dir::Cache "$a";
Dir::Cache::Archives "$a/archives";
Acquire::Languages "none";
APT::Architecture "i386";
APT::Architectures { "i386"; };
APT::Install-Recommends "false";
Debug::NoLocking "true";
EOF2
  if ! i386_apt update >"$a/update.log" 2>&1; then
    i386_say "cannot fetch the i386 package lists from $mirror (no network?); see $a/update.log"
    return 1
  fi
}

# Wine's builtin zlib1.dll, made from the MinGW zlib as Wine's own package
# does when it is configured: the DLL with Wine's builtin mark in its header.
wine_zlib_dlls() {
  local r=$1 mingw wine_arch in out
  for mingw in i686 x86_64; do
    wine_arch=$mingw
    [ "$mingw" = i686 ] && wine_arch=i386
    in=$r/usr/$mingw-w64-mingw32/lib/zlib1.dll
    out=$r/usr/lib/i386-linux-gnu/wine/$wine_arch-windows/zlib1.dll
    if [ ! -f "$in" ] || [ ! -d "${out%/*}" ]; then continue; fi
    { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } >"$out" || return 1
  done
}

# Whether root $1 is complete (its marker, written last, names the current
# recipe), without running anything in it.
root_complete() {
  [ "$(cat "$1/.tarvek-ready" 2>/dev/null)" = "$i386_recipe" ] && [ -x "$1/usr/lib/wine/wine" ]
}

# Makes the i386 root $1 when it is missing or unusable, and checks that it
# runs an i386 program.
root_ready() {
  local r=$1
  root_usable "$r" && return 0
  root_make "$r" || return 1
  if ! root_usable "$r"; then
    i386_say "the new i386 root $r does not run an i386 program"
    return 1
  fi
}

# Makes the i386 root $1 anew: Wine and every package it needs, fetched for
# i386 and unpacked with dpkg-deb. Nothing runs under emulation: what the
# packages' scripts would do that Wine needs (root's user entry, the library
# cache, Wine's zlib1.dll) is done here, natively. Runs nothing in the root.
root_make() {
  local r=$1
  if [ -d "$r" ]; then
    if [ -f "$r/.tarvek-ready" ]; then
      i386_say "the i386 root $r does not run or is of an earlier kind: making it again"
    else
      i386_say "the i386 root $r is half made (an interrupted run?): making it again"
    fi
    unmount_all_under "$r" || { i386_say "cannot remove the half-made root while things are mounted in it"; return 1; }
    rm -rf --one-file-system "$r"
  fi
  local mirror deb a=$cache/apt-i386
  need_room "$cache" 1500 || return 1
  mirror=$(debian_mirror) || { i386_say "no Debian mirror in /etc/apt/sources.list*"; return 1; }
  i386_say "making the i386 root in $r (once; a few minutes)"
  i386_apt_update "$mirror" || return 1
  rm -f "$a/archives/"*.deb
  if ! i386_apt install --download-only -y wine wine32 dash coreutils libc-bin >"$a/download.log" 2>&1; then
    i386_say "cannot download Wine's i386 packages (no network? no room on disk?); see $a/download.log"
    return 1
  fi
  mkdir -p "$r"
  for deb in "$a/archives/"*.deb; do
    if ! dpkg-deb -x "$deb" "$r"; then
      i386_say "cannot unpack $deb into $r (no room on disk?)"
      return 1
    fi
  done
  rm -f "$a/archives/"*.deb
  if ! { printf 'root:x:0:0:root:/root:/bin/sh\n' >"$r/etc/passwd" &&
         printf 'root:x:0:\n' >"$r/etc/group" &&
         mkdir -p "$r/root" "$r/proc" "$r/dev" "$r/tmp" "$r/var/lib/tarvek" &&
         chmod 1777 "$r/tmp" && ldconfig -r "$r" && wine_zlib_dlls "$r"; }; then
    i386_say "cannot finish the i386 root in $r (no room on disk?)"
    return 1
  fi
  if ! echo "$i386_recipe" >"$r/.tarvek-ready"; then
    i386_say "cannot finish the i386 root in $r (no room on disk?)"
    return 1
  fi
}

# Undoes this run's bind mounts, deepest first.
i386_unmount() {
  local i
  for ((i = ${#i386_mounts[@]} - 1; i >= 0; i--)); do
    umount "${i386_mounts[i]}" 2>/dev/null || umount -R "${i386_mounts[i]}" 2>/dev/null ||
      umount -l "${i386_mounts[i]}" 2>/dev/null ||
      i386_say "cannot unmount ${i386_mounts[i]}"
  done
  i386_mounts=()
}

# Everything this run set up, undone: the private path's namespace,
# processes in the root, mounts, the binfmt entry, and binfmt_misc itself when this run mounted it and no other
# program has registered an entry in it meanwhile.
i386_cleanup() {
  private_ns_end
  [ -n "${i386_root:-}" ] && [ ${#i386_mounts[@]} -gt 0 ] && end_processes_in_root "$i386_root"
  i386_unmount
  if [ -n "$i386_binfmt_registered" ] && [ -e "$binfmt_dir/$i386_binfmt_name" ]; then
    echo -1 >"$binfmt_dir/$i386_binfmt_name" || i386_say "cannot remove the binfmt entry $i386_binfmt_name"
  fi
  i386_binfmt_registered=
  if [ -n "$i386_binfmt_mounted" ]; then
    if [ -n "$(binfmt_entries)" ]; then
      i386_say "leaving binfmt_misc mounted on $binfmt_dir: other programs have entries in it"
    else
      umount "$binfmt_dir" 2>/dev/null || i386_say "cannot unmount $binfmt_dir"
    fi
  fi
  i386_binfmt_mounted=
}

# Says what a run left on the machine under root $1: a mount under it, or an
# entry of ours in the machine's binfmt_misc. Returns 1 when it finds any.
i386_left_behind() {
  local r=$1 left=() name
  [ -n "$(mounts_under "$r")" ] && left+=("mounts under $r: $(mounts_under "$r" | tr '\n' ' ')")
  for name in "$i386_binfmt_name" "${i386_binfmt_old_names[@]}"; do
    [ -e "$binfmt_dir/$name" ] && left+=("the binfmt entry $binfmt_dir/$name")
  done
  ((${#left[@]} == 0)) && return 0
  i386_say "left behind: ${left[*]}"
  return 1
}
