#!/bin/sh
# Runs a test command on a private session bus with a runtime folder of its own. The accessibility bus that the
# session starts for the toolkit puts its socket in the runtime folder, else at ~/.cache/at-spi/bus, one path for
# every session: tests running side by side would then take over each other's accessibility bus.
# Usage: RunInPrivateSession.sh COMMAND [ARGUMENTS...]
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
status=0
dbus-run-session -- "$@" || status=$?
exit $status
