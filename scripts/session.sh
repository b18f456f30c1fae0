# Sourced by the scripts that run what they start in a session of its own
# (setsid), led by a child of theirs whose pid is the session's id: the
# terminal's interrupt and hangup do not reach it, so the script ends it whole
# and knows when all of it has ended, whatever its processes ignore and
# whichever of them outlive their parents.

# True once no process of session $1 runs, false if one still does $2 s on. A
# process that has ended but is not yet reaped (Z) does not count.
session_ended_within() {
  local deadline=$((SECONDS + $2))
  while ps -o stat= -s "$1" | grep -v '^Z' >/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Kills every process of session $1 and waits, up to 5 s, until they have ended.
session_kill() {
  pkill -KILL -s "$1" || true
  session_ended_within "$1" 5 || true
}

# Asks every process of session $1 to end with signal $2, waits up to $3 s
# for them and kills what is left then. Meanwhile an interrupt (a second
# Ctrl-C, when the first asked for this end) kills them at once, and a hangup
# or termination changes nothing, as the wait is bounded already; the caller
# ends, or sets its traps again, after. The terminal's interrupt also ends
# this wait's own ps or sleep, which is harmless: the trap, which runs before
# the wait goes on, has killed the session and waited for it.
session_end() {
  trap "trap '' INT; session_kill $1" INT
  trap '' HUP TERM
  pkill "-$2" -s "$1" || true
  session_ended_within "$1" "$3" || session_kill "$1"
}
