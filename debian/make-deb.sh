#!/usr/bin/env bash
# make-deb.sh OUTDIR: builds the Debian package from a copy of the tree in
# OUTDIR/src (dpkg-buildpackage writes its results beside the tree it builds,
# so they land in OUTDIR and nothing beside the checkout), checks it with
# lintian, and leaves OUTDIR/vantrel_VERSION_ARCH.deb.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: debian/make-deb.sh OUTDIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
for tool in dpkg-buildpackage dh fakeroot; do
    command -v "$tool" >/dev/null || { echo "make-deb.sh: $tool is missing (tools/deps.sh installs it)" >&2; exit 1; }
done
version="$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)"
src="$out/src/vantrel-$version"
rm -rf "$out/src"
mkdir -p "$src"
# The tracked files (with any uncommitted change to them) in a checkout;
# everything but build folders otherwise.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) \
        | tar -xf - -C "$src"
else
    (cd "$top" && tar -cf - --exclude='./build*' --exclude='./.git' .) | tar -xf - -C "$src"
fi
(cd "$src" && dpkg-buildpackage -us -uc -b)
rm -f "$out"/vantrel_*.deb "$out"/vantrel-dbgsym_*.deb
mv "$out"/src/vantrel_"$version"_*.deb "$out"/
mv "$out"/src/vantrel-dbgsym_* "$out"/ 2>/dev/null || true
mv "$out"/src/vantrel_"$version"_*.changes "$out"/src/vantrel_"$version"_*.buildinfo "$out"/ 2>/dev/null || true
deb="$(ls "$out"/vantrel_"$version"_*.deb)"
if command -v lintian >/dev/null; then
    lintian --fail-on error --info "$deb"
else
    echo "make-deb.sh: lintian is not installed; the package is not checked" >&2
fi
rm -rf "$out/src"
echo "$deb"
