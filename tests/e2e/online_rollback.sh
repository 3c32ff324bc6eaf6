#!/usr/bin/env bash
# Online play with rollback end to end, as the game plays by default: two real games, each in an X
# server of its own, the joiner reaching the host through the seeded UDP relay on the loopback
# (delay, jitter, loss). Both play a BATTLE to its end, driven by xdotool on each machine's own
# keyboard, predicting each other inside the match. Both machines compare their checksums every 60
# frames (inside the match on confirmed frames, on the menu after it), so a match that ended
# otherwise on one of them stops both with status 3; both screens come back to the same menu,
# leaving ends both, and both replays hold the same frames and verify.
#   online_rollback.sh GAME RELAY SIMULATE REFERENCE_FOLDER ARTIFACT_ROOT
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
. "$here/online_lib.sh"

# Apart from the lockstep case's ports, which may run beside it.
online_begin online_rollback 230 42000 "$@"

start_pair match 21
online_reach_menu
for who in host joiner; do
  grep -q "matches with rollback, input delay 2$" "$E2E_WORK/$who-$tag.log" ||
    e2e_fail "the $who does not play its matches with rollback: $(cat "$E2E_WORK/$who-$tag.log")"
done

online_start_battle

# Both players fire, each from their own machine, the joiner every third round.
online_play_battle 3

# A few checkpoints of the menu after the match: every table, compared on both machines.
sleep 3
for who in host joiner; do
  pid=$HOST_PID
  [ $who = joiner ] && pid=$JOINER_PID
  kill -0 "$pid" 2>/dev/null || e2e_fail "the $who's game ended after the match: $(cat "$E2E_WORK/$who-$tag.log")"
done

online_leave_and_compare
e2e_pass
