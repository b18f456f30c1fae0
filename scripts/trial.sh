# Shared by the try-* scripts, sourced after test-build.sh: a throwaway home
# with a fresh simulated Mac, and the website double in the trial folder.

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
# is read or changed.
trial_enter_home() {
  unset VANTORO_SIM_STATE VANTORO_MAIN_BUNDLE
  export HOME="$1/home" XDG_DATA_HOME="$1/home/.local/share" XDG_CONFIG_HOME="$1/home/.config" \
    XDG_CACHE_HOME="$1/home/.cache"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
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
