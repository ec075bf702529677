#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked gnome-keyring Secret Service, in a
# throw-away home folder, so vault tests never touch the writer's own keyring.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/.local/share"
exec dbus-run-session -- bash -c '
  printf "kovani-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' bash "$@" 2> >(grep -v "Failed to set fd limit" >&2)
