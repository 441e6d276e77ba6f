# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the scripts that start Qt programs (the build's art tools, the game). A root shell from
# su, a container or a fresh machine sets no XDG_RUNTIME_DIR, and Qt then warns on every start
# before it picks a private folder of its own. The same folder, made first, keeps them quiet.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -un)"
  mkdir -p "$XDG_RUNTIME_DIR" 2>/dev/null
  if [ -O "$XDG_RUNTIME_DIR" ] && chmod 700 "$XDG_RUNTIME_DIR"; then
    export XDG_RUNTIME_DIR
  else
    unset XDG_RUNTIME_DIR
  fi
fi
