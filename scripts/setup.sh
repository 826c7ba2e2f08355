#!/usr/bin/env bash
# Installs what the build and the tests need, once: Debian packages and the
# Spectrum ROM images. A machine that already has everything returns at once.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
rom_dir="$here/build/roms"

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-private-dev libgl-dev
  libsdl2-dev libjpeg-dev libpng-dev libgif-dev zlib1g-dev
  libz80ex-dev
  zmakebas fuse-emulator-utils pasmo z80dasm
  fonts-liberation poppler-utils
  giflib-tools netpbm imagemagick
  xvfb openbox twm icewm fluxbox libx11-dev libxtst-dev libxcb-xkb-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# ROM images and the annotated ROM listing come from the spectrum-roms package
# (Debian's non-free component). When the package is not installed, it is
# downloaded with a private apt configuration and unpacked; the system's apt
# configuration is left as it is.
have_roms() {
  [ -f "$rom_dir/48.rom" ] && [ -f "$rom_dir/plus2-0.rom" ] && [ -f "$rom_dir/plus2-1.rom" ] && [ -f "$rom_dir/zx82.htm" ]
}
if ! have_roms; then
  mkdir -p "$rom_dir"
  src=/usr/share/spectrum-roms
  doc=/usr/share/doc/spectrum-roms
  if [ ! -f "$src/48.rom" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/sources.list.d" "$tmp/lists/partial" "$tmp/archives/partial" "$tmp/root"
    : > "$tmp/sources.list"
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list |
        sed -E 's/[[:space:]]*$/ contrib non-free/' > "$tmp/sources.list" || true
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -E 's/^(Components:.*)$/\1 contrib non-free/' "$f" > "$tmp/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      grep -E '^[[:space:]]*deb[[:space:]]' "$f" |
        sed -E 's/[[:space:]]*$/ contrib non-free/' > "$tmp/sources.list.d/$(basename "$f")" || true
    done
    opts=(-o "Dir::Etc::sourcelist=$tmp/sources.list"
          -o "Dir::Etc::sourceparts=$tmp/sources.list.d"
          -o "Dir::State::Lists=$tmp/lists"
          -o "Dir::Cache::archives=$tmp/archives"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
    echo "setup: fetching spectrum-roms"
    apt-get "${opts[@]}" update -q >/dev/null
    (cd "$tmp" && apt-get "${opts[@]}" download spectrum-roms >/dev/null)
    dpkg-deb -x "$tmp"/spectrum-roms_*.deb "$tmp/root"
    src="$tmp/root/usr/share/spectrum-roms"
    doc="$tmp/root/usr/share/doc/spectrum-roms"
  fi
  cp "$src/48.rom" "$src/plus2-0.rom" "$src/plus2-1.rom" "$rom_dir/"
  zx82=$(ls "$doc"/zx82.htm* 2>/dev/null | head -n 1 || true)
  case "$zx82" in
    *.gz) gzip -dc "$zx82" > "$rom_dir/zx82.htm" ;;
    "") echo "setup: zx82.htm not found in spectrum-roms" >&2; exit 1 ;;
    *) cp "$zx82" "$rom_dir/zx82.htm" ;;
  esac
  echo "setup: ROM images in $rom_dir"
fi
