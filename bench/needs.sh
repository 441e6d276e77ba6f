# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the measuring scripts. needs TOOL...: stops with a line naming the first tool that is
# not installed, instead of a bare exit 127 half-way through.
needs() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null ||
      { echo "$(basename "$0" .sh): needs $tool (scripts/setup-deps.sh --test installs it)" >&2; exit 1; }
  done
}
