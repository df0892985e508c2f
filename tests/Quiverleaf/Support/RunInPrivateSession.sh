#!/bin/sh
# Runs a test command on a private session bus with a runtime folder of its own. The accessibility bus that the
# session starts for the toolkit puts its socket in the runtime folder, else at ~/.cache/at-spi/bus, one path for
# every session: tests running side by side would then take over each other's accessibility bus.
# Usage: RunInPrivateSession.sh COMMAND [ARGUMENTS...]
set -eu
runtime=$(mktemp -d)
# The desktop portal, when the session starts it, mounts its document file system in the runtime folder, and the
# mount can outlast the session by a moment: detach it first, and a folder left behind is no failure of the test.
cleanup() {
    fusermount3 -uz "$runtime/doc" 2>/dev/null || fusermount -uz "$runtime/doc" 2>/dev/null || true
    rm -rf "$runtime" 2>/dev/null || true
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
status=0
dbus-run-session -- "$@" || status=$?
exit $status
