#!/usr/bin/env bash
# Starts an unlocked gnome-keyring daemon in the current D-Bus session (run
# this under dbus-run-session), then runs the command. The keyring lives in a
# temporary folder, never in the user's own keyrings, and is unlocked with a
# random password that exists only here: gnome-keyring cannot create an
# unlocked login keyring without one, and writes a keyring with an empty
# password as plain text.
# Keychain test suites start a private bus and keyring per test process
# (tests/support/KeyringSession); this one serves everything else run here.
set -euo pipefail
if ! command -v gnome-keyring-daemon >/dev/null; then
  exec "$@"
fi
keyrings=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-keyring-XXXXXX")
trap 'rm -rf "$keyrings"' EXIT
password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
eval "$(printf '%s' "$password" | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --unlock --components=secrets)"
unset password
export GNOME_KEYRING_CONTROL
"$@"
