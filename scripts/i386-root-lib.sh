# The i386 Debian root that runs 32-bit Wine on an x86-64 machine that cannot
# execute 32-bit code itself: qemu-i386 (user-mode emulation) registered with
# binfmt_misc runs every i386 program, and the root holds Debian's 32-bit Wine.
# Sourced by scripts/test-windows32.sh, which sets:
#   cache   the folder that keeps qemu and the root between runs
#   root    the project folder (bind-mounted into the i386 root at the same path)
# and calls i386_cleanup from its EXIT trap. Every function that fails prints
# one line saying why and returns 1.

# What the root is made of; a root whose marker says otherwise is made again.
i386_recipe="debootstrap i386 minbase bookworm + wine wine32, no recommends"
i386_binfmt_name=tarvek-i386
# The i386 ELF header bytes binfmt_misc matches, and the bits it compares
# (any OS/ABI byte; executables and shared objects).
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_dir=/proc/sys/fs/binfmt_misc

i386_mounts=()          # mount points made by this run, undone in reverse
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

# Registers qemu-i386 ($1) for i386 executables. F: the kernel opens the
# interpreter now, so it runs inside the root too, where its path is missing.
binfmt_register() {
  local qemu=$1
  # An entry of an interrupted run still points at our qemu: replace it.
  [ -e "$binfmt_dir/$i386_binfmt_name" ] && echo -1 >"$binfmt_dir/$i386_binfmt_name"
  if ! printf ':%s:M::%s:%s:%s:F' "$i386_binfmt_name" "$i386_magic" "$i386_mask" "$qemu" \
       >"$binfmt_dir/register" 2>/dev/null; then
    i386_say "cannot register qemu-i386 with binfmt_misc"
    return 1
  fi
  i386_binfmt_registered=1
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
  mirror=$(debian_mirror) || { i386_say "no Debian mirror in /etc/apt/sources.list*"; return 1; }
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  need_room "$cache" 200 || return 1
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
  if ! mount --bind "$1" "$2"; then
    i386_say "cannot bind-mount $1 on $2"
    return 1
  fi
  i386_mounts+=("$2")
}

# Whether root $1 is complete and runs: its marker (written last) names the
# current recipe, and an i386 shell in it ends with the code it was given.
root_usable() {
  local r=$1 code
  [ "$(cat "$r/.tarvek-ready" 2>/dev/null)" = "$i386_recipe" ] || return 1
  [ -x "$r/usr/bin/wine" ] || return 1
  code=0
  chroot "$r" /bin/sh -c 'exit 42' 2>/dev/null || code=$?
  [ "$code" -eq 42 ]
}

# Makes the i386 root $1 when it is missing or unusable: debootstrap (fetched
# like qemu, never installed on the machine) and then Wine inside it.
root_ready() {
  local r=$1
  root_usable "$r" && return 0
  if [ -d "$r" ]; then
    if [ -f "$r/.tarvek-ready" ]; then
      i386_say "the i386 root $r does not run: making it again"
    else
      i386_say "the i386 root $r is half made (an interrupted run?): making it again"
    fi
    unmount_all_under "$r" || { i386_say "cannot remove the half-made root while things are mounted in it"; return 1; }
    rm -rf --one-file-system "$r"
  fi
  local mirror codename
  mirror=$(debian_mirror) || { i386_say "no Debian mirror in /etc/apt/sources.list*"; return 1; }
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  need_room "$cache" 2500 || return 1
  if [ ! -x "$cache/debootstrap/usr/sbin/debootstrap" ]; then
    private_apt_update "$mirror" && fetch_unpack debootstrap "$cache/debootstrap" || return 1
  fi
  i386_say "making the i386 root in $r (once; several minutes)"
  mkdir -p "$r"
  if ! DEBOOTSTRAP_DIR=$cache/debootstrap/usr/share/debootstrap \
       "$cache/debootstrap/usr/sbin/debootstrap" --arch=i386 --variant=minbase \
       --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
       "$codename" "$r" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    unmount_all_under "$r" || true
    need_room "$cache" 100 >/dev/null 2>&1 || { i386_say "no room on disk for the i386 root in $r"; return 1; }
    i386_say "debootstrap of the i386 root failed (no network?); see $cache/debootstrap.log"
    return 1
  fi
  root_bind /proc "$r/proc" && root_bind /dev "$r/dev" || return 1
  if ! chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
       sh -c 'apt-get -q -o Acquire::Languages=none update && apt-get -q install -y --no-install-recommends wine wine32 && apt-get clean' \
       >"$cache/wine-install.log" 2>&1; then
    need_room "$cache" 100 >/dev/null 2>&1 || { i386_say "no room on disk for Wine in $r"; return 1; }
    i386_say "installing Wine in the i386 root failed (no network?); see $cache/wine-install.log"
    return 1
  fi
  i386_unmount
  echo "$i386_recipe" >"$r/.tarvek-ready"
  if ! root_usable "$r"; then
    i386_say "the new i386 root $r does not run an i386 program"
    return 1
  fi
}

# Undoes this run's bind mounts, deepest first.
i386_unmount() {
  local i
  for ((i = ${#i386_mounts[@]} - 1; i >= 0; i--)); do
    umount "${i386_mounts[i]}" 2>/dev/null || umount -l "${i386_mounts[i]}" 2>/dev/null ||
      i386_say "cannot unmount ${i386_mounts[i]}"
  done
  i386_mounts=()
}

# Everything this run set up, undone: processes in the root, mounts, the
# binfmt entry, and binfmt_misc itself when this run mounted it.
i386_cleanup() {
  [ -n "${i386_root:-}" ] && [ ${#i386_mounts[@]} -gt 0 ] && end_processes_in_root "$i386_root"
  i386_unmount
  if [ -n "$i386_binfmt_registered" ] && [ -e "$binfmt_dir/$i386_binfmt_name" ]; then
    echo -1 >"$binfmt_dir/$i386_binfmt_name" || i386_say "cannot remove the binfmt entry $i386_binfmt_name"
  fi
  i386_binfmt_registered=
  if [ -n "$i386_binfmt_mounted" ]; then
    umount "$binfmt_dir" 2>/dev/null || i386_say "cannot unmount $binfmt_dir"
  fi
  i386_binfmt_mounted=
}
