# The resources Explorer shows of a Windows program, read with wrestool
# (icoutils): shared by the Windows stages (scripts/test-windows.sh,
# scripts/test-windows32.sh). Sourced after scripts/e2e-lib.sh (pass, fail);
# sets no shell options of its own.

# The strings of the version resource of $1, one "Name=value" a line.
version_strings() {
  wrestool -x --raw --type=16 "$1" 2>/dev/null | strings -e l -n 1 |
    awk 'prev != "" {print prev "=" $0; prev = ""; next}
         /^(CompanyName|FileDescription|FileVersion|InternalName|OriginalFilename|ProductName|ProductVersion)$/ {prev = $0}'
}

# The file version of the fixed part of $1's version resource (after its
# signature 0xFEEF04BD and structure version), as "1.2.0.0".
fixed_file_version() {
  local words i ms ls
  words=($(wrestool -x --raw --type=16 "$1" 2>/dev/null | od -An -v -tx4 -w4))
  for ((i = 0; i + 3 < ${#words[@]}; i++)); do
    if [ "${words[i]}" = feef04bd ]; then
      ms=${words[i + 2]} ls=${words[i + 3]}
      echo "$((16#${ms:0:4})).$((16#${ms:4:4})).$((16#${ls:0:4})).$((16#${ls:4:4}))"
      return
    fi
  done
}

# check_program_resources EXE VERSION DESCRIPTION-PATTERN SCRATCH-DIR
# The version resource (file and product version VERSION, product Tarvek,
# the exe's own name), our icon in every size of resources/icons/tarvek.ico,
# and the manifest: the Windows versions, no requestedExecutionLevel, and
# for tarvek.exe system DPI awareness and common controls 6.
check_program_resources() {
  local exe=$1 version=$2 description=$3 scratch=$4 name strings manifest
  name=$(basename "$exe")
  if [ ! -f "$exe" ]; then
    fail "$exe was not built"
    return
  fi
  strings=$(version_strings "$exe")
  if grep -qx "FileVersion=$version" <<<"$strings" && grep -qx "ProductVersion=$version" <<<"$strings" &&
    grep -qx "ProductName=Tarvek" <<<"$strings" && grep -qx "OriginalFilename=$name" <<<"$strings" &&
    grep -Eqx "FileDescription=$description" <<<"$strings" &&
    [ "$(fixed_file_version "$exe")" = "$version.0.0" ]; then
    pass "$name: version resource $version ($(grep FileDescription <<<"$strings"))"
  else
    fail "$name: version resource: $(echo $strings) fixed $(fixed_file_version "$exe"), want $version"
  fi

  # wrestool rebuilds the icon file from the group and its images.
  wrestool -x --type=14 "$exe" >"$scratch/$name.ico" 2>/dev/null || true
  if [ -s "$scratch/$name.ico" ] &&
    [ "$(icotool -l "$scratch/$name.ico" | sed 's/--index=[0-9]* //')" = \
      "$(icotool -l "$root/resources/icons/tarvek.ico" | sed 's/--index=[0-9]* //')" ]; then
    pass "$name: carries our icon, $(icotool -l "$scratch/$name.ico" | grep -o -- '--width=[0-9]*' | cut -d= -f2 | tr '\n' ' ')pixels"
  else
    fail "$name: no icon, or not resources/icons/tarvek.ico"
  fi

  manifest=$(wrestool -x --raw --type=24 --name=1 "$exe" 2>/dev/null | tr -d '\r' || true)
  local want=("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" "35138b9a-5d96-4fbd-8e2d-a2440225f93a")
  [ "$name" = tarvek.exe ] && want+=(">true</dpiAware>" 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"')
  local missing=() item
  for item in "${want[@]}"; do
    grep -qF -- "$item" <<<"$manifest" || missing+=("$item")
  done
  if [ -z "$manifest" ]; then
    fail "$name: no manifest"
  elif [ ${#missing[@]} -gt 0 ]; then
    fail "$name: the manifest lacks ${missing[*]}"
  elif grep -Eq '<(trustInfo|requestedExecutionLevel)' <<<"$manifest"; then
    fail "$name: the manifest asks for an execution level"
  else
    pass "$name: manifest with the supported Windows versions$([ "$name" = tarvek.exe ] && echo ", system DPI awareness, common controls 6"), no execution level"
  fi
}
