#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of this tree and checks it with lintian:
#   scripts/package.sh        ->  build/package/torvan_1.11-1_amd64.deb and the server's
#                                 torvan-hall_1.11-1_amd64.deb (its tests run during the build)
# Fails when the build or a test fails, or when lintian reports an error or a warning; lintian's
# informational tags are printed and kept in build/package/lintian.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# Before anything runs: a machine set up by play.sh alone has none of the packaging tools.
source "$here/bench/needs.sh"
needs dpkg-parsechangelog dpkg-architecture dpkg-buildpackage dh lintian fakeroot
out="$here/build/package"
version="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)"
source="$out/torvan-${version%-*}"

# dpkg-buildpackage writes its results next to the source folder: a copy keeps them in build/.
rm -rf "$out"
mkdir -p "$source"
tar -C "$here" --exclude=./build --exclude=./.git -cf - . | tar -C "$source" -xf -
(cd "$source" && dpkg-buildpackage -us -uc -b)

debs=()
for name in torvan torvan-hall; do
  debs+=("$out/${name}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb")
  [ -f "${debs[-1]}" ] || { echo "package: ${debs[-1]} was not built" >&2; exit 1; }
done
# Root runs lintian with a warning about it; the findings are the same.
lintian --display-info --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v '^running with root privileges' |
  tee "$out/lintian.txt" || true
if grep -q '^[EW]: ' "$out/lintian.txt"; then
  echo "package: lintian reports errors or warnings" >&2
  exit 1
fi
printf 'package: %s\n' "${debs[@]}"
