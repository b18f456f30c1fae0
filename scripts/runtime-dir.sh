# Sourced by the scripts that start the application. A login session
# provides the per-user runtime directory; without one (a container, a plain
# ssh or su shell) Qt warns at each start and falls back to the same folder
# made here, owned by this user and private to it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="/tmp/runtime-$(id -un)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
