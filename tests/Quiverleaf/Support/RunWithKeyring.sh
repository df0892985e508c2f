#!/bin/sh
# Runs a test command on a private session bus with a keyring daemon of its own, unlocked, in a throwaway home,
# so keyring tests never meet the developer's own keyring.
# Usage: RunInPrivateSession.sh RunWithKeyring.sh COMMAND [ARGUMENTS...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A new login keyring, unlocked with a throwaway password read from standard input.
eval "$(printf 'quiverleaf-tests' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
export QUIVERLEAF_TEST_KEYRING=1
status=0
"$@" || status=$?
# The daemon leaves with the private bus when dbus-run-session ends.
exit $status
