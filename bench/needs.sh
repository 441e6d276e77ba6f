# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that need tools beyond a bare machine's (the measuring scripts, the
# package, fuzzing, the screenshot tour, the build). needs TOOL...: stops with a line naming the
# first tool that is not installed and the set-up that installs it, instead of a bare exit 127
# half-way through. needs_setup picks that set-up: --test (the default) or --play.
needs() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null ||
      { echo "$(basename "$0" .sh): needs $tool (scripts/setup-deps.sh ${needs_setup:---test} installs it)" >&2; exit 1; }
  done
}
