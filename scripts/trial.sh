# Shared by the try-* scripts, sourced after test-build.sh: a throwaway home
# with a fresh simulated Mac, the website double in the trial folder, the
# application run so that it has ended, with all it started, before that
# home goes, and the end of the trial on every exit.
source "$root/scripts/session.sh"
application=""
trial_ending=""

# Ctrl+C, a hangup (the terminal closed) or a termination ends the script,
# and so the trial through trial_finish, once: a second signal meanwhile
# (closing a terminal can send two hangups) must not cut that end short.
trial_quit() {
  [ -z "$trial_ending" ] || return 0
  trial_ending=1
  exit "$1"
}
trap 'trial_quit 130' INT
trap 'trial_quit 129' HUP
trap 'trial_quit 143' TERM

# The EXIT trap: ends the application with all it started, then each double
# given by pid after the trial folder $1 (empty ones are skipped), then
# removes the folder. The doubles end at once on SIGTERM; from then on the
# signals are ignored, as a second Ctrl+C would otherwise stop rm part way
# through and leave half the folder.
trial_finish() {
  trial_ending=1
  trial_end_application
  trap '' INT HUP TERM
  trial_stop "${@:2}"
  rm -rf "$1"
}

# Waits up to 20 s for a file the child with pid $2 makes; fails when it ends first.
trial_await() {
  for _ in $(seq 100); do
    [ -e "$1" ] || ! kill -0 "$2" 2>/dev/null && break
    sleep 0.2
  done
  if [ ! -e "$1" ]; then
    echo "$(basename "$0" .sh): $3 did not start" >&2
    exit 1
  fi
}

# Ends each child given by pid (empty ones are skipped) and waits for it.
trial_stop() {
  for child in "$@"; do
    if [ -n "$child" ]; then
      kill -TERM "$child" 2>/dev/null || true
      wait "$child" 2>/dev/null || true
    fi
  done
}

# A home of its own in trial folder $1 (a fresh simulated Mac with both
# permissions on, its own settings), so nothing of this machine's own set-up
# is read or changed, and a temporary folder there too, so that what the
# trial puts in one goes with the trial folder: the keyring's folder among it
# when a second Ctrl+C has killed the wrapper that would remove it.
trial_enter_home() {
  unset VANTORO_SIM_STATE VANTORO_MAIN_BUNDLE
  export HOME="$1/home" XDG_DATA_HOME="$1/home/.local/share" XDG_CONFIG_HOME="$1/home/.config" \
    XDG_CACHE_HOME="$1/home/.cache" TMPDIR="$1/tmp"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
  "$build/bin/vantoro-sim" set-permission screen-recording on
  "$build/bin/vantoro-sim" set-permission accessibility on
}

# Starts the website double in trial folder $1, its phone approving $2
# seconds after the QR code shows; sets `site` to its pid and points the
# application at it.
trial_start_website() {
  "$build/tests/doubles/pairing-website" "$1" "$2" &
  site=$!
  trial_await "$1/website" "$site" "the website double"
  export VANTORO_TEST_WEBSITE VANTORO_TEST_WEBSITE_AUTHORITY="$1/authority.pem"
  VANTORO_TEST_WEBSITE=$(cat "$1/website")
}

# Runs the application, command $@, with a D-Bus session and a keyring that
# live only as long as it does, in a session of its own (scripts/session.sh)
# whose id `application` holds, and returns when it ends. Started in the
# background, the bus, the keyring and their wrappers ignore SIGINT; the
# application takes it as its quit request all the same.
trial_run_application() {
  setsid dbus-run-session -- "$root/scripts/with-keyring.sh" "$@" &
  application=$!
  wait "$application"
}

# Ends the application as Ctrl+C in a terminal ends a program: SIGINT to each
# of its processes. The application and what it started take it as the
# request to end; its bus and keyring ignore it and go once it has gone. What
# is left 10 s later is killed, at once on a second interrupt. Nothing when
# the application has not started.
trial_end_application() {
  [ -z "$application" ] || session_end "$application" INT 10
}
