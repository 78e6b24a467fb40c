#!/usr/bin/env bash
# Builds the two C libraries the page needs, pixman and FreeType, with
# emscripten from Debian's own source packages, into DIR/prefix (static
# libraries and headers).  A second run finds them there and does nothing.
#
# The sources come through apt-get with a deb-src list of our own given on
# its command line, and its own lists and cache under DIR, so the machine's
# apt configuration is neither read for sources nor written.  apt checks the
# .dsc files against the archive's signed index; the tarballs are checked
# against the .dsc here (pixman's Debian diff is not served, so apt-get
# source fails on it after fetching the original tarball, which is all we use).
set -euo pipefail

dir=${1:?usage: tools/web/deps.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
stamp=$prefix/.built-pixman-freetype
[ -f "$stamp" ] && exit 0

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
apt=$dir/apt
src=$dir/src
rm -rf "$src" "$prefix"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$src" "$prefix"
cat > "$apt/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
aptopts=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)")

echo "web deps: fetching the source packages of pixman and FreeType"
apt-get "${aptopts[@]}" update >"$dir/apt-update.log" 2>&1 || { cat "$dir/apt-update.log" >&2; exit 1; }
cd "$src"
apt-get "${aptopts[@]}" source --download-only pixman >"$dir/apt-pixman.log" 2>&1 || true
apt-get "${aptopts[@]}" source --download-only freetype >"$dir/apt-freetype.log" 2>&1 ||
  { cat "$dir/apt-freetype.log" >&2; exit 1; }

# The tarball a .dsc names (by its suffix), checked against its SHA-256 there.
checked_tarball() {
  local dsc=$1 suffix=$2 line sum name
  line=$(awk -v s="$suffix" '/^Checksums-Sha256:/{on=1;next} /^[^ ]/{on=0}
    on && length($3) >= length(s) && substr($3, length($3) - length(s) + 1) == s {print; exit}' "$dsc")
  [ -n "$line" ] || { echo "web deps: $dsc names no *$suffix" >&2; return 1; }
  read -r sum _ name <<<"$line"
  [ -f "$name" ] || { echo "web deps: $name was not downloaded" >&2; return 1; }
  echo "$sum  $name" | sha256sum -c --quiet - >&2 || { echo "web deps: $name fails its checksum" >&2; return 1; }
  echo "$name"
}

pixman_dsc=$(ls pixman_*.dsc 2>/dev/null | head -n 1)
[ -n "$pixman_dsc" ] || { cat "$dir/apt-pixman.log" >&2; exit 1; }
pixman_tar=$(checked_tarball "$pixman_dsc" '.orig.tar.gz')
tar xzf "$pixman_tar"
freetype_dsc=$(ls freetype_*.dsc | head -n 1)
for f in $(awk '/^Checksums-Sha256:/{on=1;next} /^[^ ]/{on=0} on {print $3}' "$freetype_dsc"); do
  checked_tarball "$freetype_dsc" "$f" >/dev/null
done
# dpkg-source checks the tarballs against the .dsc again and applies Debian's
# patches (its security fixes among them).
dpkg-source --no-check -x "$freetype_dsc" freetype >"$dir/dpkg-source.log" 2>&1 ||
  { cat "$dir/dpkg-source.log" >&2; exit 1; }

echo "web deps: building pixman with emscripten"
(
  cd pixman-*/
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --enable-static --disable-shared \
    --disable-openmp --disable-loongson-mmi --disable-mmx --disable-sse2 --disable-ssse3 --disable-vmx \
    --disable-arm-simd --disable-arm-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-gtk \
    --disable-libpng --disable-timers CFLAGS=-O2 >"$dir/pixman-configure.log" 2>&1 ||
    { tail -n 30 "$dir/pixman-configure.log" >&2; exit 1; }
  emmake make -C pixman -j "$(nproc)" install >"$dir/pixman-make.log" 2>&1 ||
    { tail -n 30 "$dir/pixman-make.log" >&2; exit 1; }
)

echo "web deps: building FreeType with emscripten"
# No system zlib, bzip2, libpng, HarfBuzz or Brotli: FreeType's own inflate
# reads the gzipped bitmap fonts.
emcmake cmake -S freetype -B freetype-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$dir/freetype-configure.log" 2>&1 ||
  { tail -n 30 "$dir/freetype-configure.log" >&2; exit 1; }
cmake --build freetype-build >"$dir/freetype-make.log" 2>&1 || { tail -n 30 "$dir/freetype-make.log" >&2; exit 1; }
cmake --install freetype-build >"$dir/freetype-install.log" 2>&1 ||
  { tail -n 30 "$dir/freetype-install.log" >&2; exit 1; }

[ -f "$prefix/lib/libpixman-1.a" ] && [ -f "$prefix/lib/libfreetype.a" ] ||
  { echo "web deps: the libraries are missing from $prefix/lib" >&2; exit 1; }
touch "$stamp"
echo "web deps: ready in $prefix"
