#!/usr/bin/env bash
# Installs the Debian packages the project needs when any is missing: through
# apt-get when run as root, otherwise it prints the exact line and fails.
set -euo pipefail

# Several builds may start at once (parallel make, worktrees): one apt-get at a time.
if [ -z "${VT_DEPS_LOCKED:-}" ] && command -v flock >/dev/null; then
  export VT_DEPS_LOCKED=1
  exec flock /tmp/vantrel-deps.lock "$0" "$@"
fi

packages=(
  g++ cmake ninja-build make pkg-config
  libpixman-1-dev libfreetype-dev libfontconfig-dev libpng-dev libgif-dev libx11-dev
  xvfb x11-utils xdotool openbox xterm
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-render0-dev libxcb-xkb-dev
  libxcb-screensaver0-dev libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev
  libxrandr-dev libxcb-xtest0-dev
  # The Wayland host, and the compositor and tools its tests drive.
  libwayland-dev libwayland-bin wayland-protocols sway grim wtype swayidle foot weston
  # The session lock's test compositor: libwayland-server (above), a keymap.
  xkb-data
  # The text faces, opened by path (bitmap strikes, outlines for other sizes);
  # DejaVu is the other default face the font test makes fontconfig prefer.
  xfonts-75dpi xfonts-100dpi fonts-liberation2 fonts-dejavu-core
  xss-lock xautolock xsecurelock x11-xserver-utils libxss-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  debhelper dpkg-dev fakeroot lintian gifsicle xscreensaver
)
# `tools/deps.sh web`: what the web page needs too (make web, make test): the
# compiler and the browser its tests run in.
if [ "${1:-}" = web ]; then
  packages+=(emscripten chromium)
fi
if [ "${VT_DEPS_EXTRA:-}" != "" ]; then
  read -r -a extra <<< "$VT_DEPS_EXTRA"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Vantrel needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line
