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

game=$1
relay=$2
simulate=$3
refs=$4
e2e_begin online_rollback 200 "$5"

menu_still_single=(227x327+32+152)
menu_still_battle=(227x38+32+111 227x287+32+192)
whole=(640x480+0+0)

e2e_start_x
host_display=$DISPLAY
e2e_start_x
joiner_display=$DISPLAY

# Apart from the lockstep case's ports, which may run beside it.
base=$((42000 + ($$ % 20000)))
host_port=$base
relay_port=$((base + 1))

"$relay" "$relay_port" "$host_port" 30 15 3 21 200 2>"$E2E_WORK/relay.log" &
E2E_PIDS+=($!)
DISPLAY=$host_display SDL_AUDIODRIVER=dummy "$game" --host "$host_port" --record "$E2E_WORK/host.zrp" \
  >"$E2E_WORK/host.log" 2>&1 &
HOST_PID=$!
E2E_PIDS+=($HOST_PID)
sleep 0.3
DISPLAY=$joiner_display SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$relay_port" --record "$E2E_WORK/joiner.zrp" \
  >"$E2E_WORK/joiner.log" 2>&1 &
JOINER_PID=$!
E2E_PIDS+=($JOINER_PID)
e2e_log "host pid $HOST_PID on $host_display, joiner pid $JOINER_PID on $joiner_display"

on() {
  local who=$1
  shift
  if [ "$who" = host ]; then DISPLAY=$host_display E2E_GAME_PID=$HOST_PID; else DISPLAY=$joiner_display E2E_GAME_PID=$JOINER_PID; fi
  export DISPLAY
  cp "$E2E_WORK/$who.log" "$E2E_WORK/game.log" 2>/dev/null
  "$@"
}

for who in host joiner; do
  on $who e2e_wait_window 15
  on $who xdotool mousemove 600 20
  on $who e2e_wait_for "the mode menu on the $who's screen" "$refs/menu.ppm" 15 20 "${menu_still_single[@]}"
done
for who in host joiner; do
  grep -q "matches with rollback, input delay 2$" "$E2E_WORK/$who.log" ||
    e2e_fail "the $who does not play its matches with rollback: $(cat "$E2E_WORK/$who.log")"
done

on host e2e_hold Down 0.05
for who in host joiner; do
  on $who e2e_wait_for "the cursor on BATTLE on the $who's screen" "$refs/menu-battle.ppm" 8 20 "${menu_still_battle[@]}"
done
on host e2e_hold slash 0.15
for who in host joiner; do
  on $who e2e_wait_for "the match on the $who's screen" "$refs/battle-start.ppm" 10 20 "${whole[@]}"
done

# Both players fire, each from their own machine, until the match is over and the mode menu is
# back on the host's screen.
deadline=$((SECONDS + 120))
over=0
round=0
while [ $SECONDS -lt $deadline ]; do
  on host e2e_shot
  if [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[0]}")" -le 20 ] &&
    [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[1]}")" -le 20 ]; then
    over=1
    break
  fi
  kill -0 "$HOST_PID" 2>/dev/null || e2e_fail "the host's game ended during the match: $(cat "$E2E_WORK/host.log")"
  kill -0 "$JOINER_PID" 2>/dev/null || e2e_fail "the joiner's game ended during the match: $(cat "$E2E_WORK/joiner.log")"
  on host e2e_hold slash 0.08
  round=$((round + 1))
  [ $((round % 3)) -eq 0 ] && on joiner e2e_hold x 0.08
  sleep 0.25
done
[ $over -eq 1 ] || e2e_fail "the match did not end within 120 s"
e2e_log "the match is over on the host's screen"
on joiner e2e_wait_for "the mode menu after the match on the joiner's screen" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"

# A few checkpoints of the menu after the match: every table, compared on both machines.
sleep 3
for who in host joiner; do
  pid=$HOST_PID
  [ $who = joiner ] && pid=$JOINER_PID
  kill -0 "$pid" 2>/dev/null || e2e_fail "the $who's game ended after the match: $(cat "$E2E_WORK/$who.log")"
done

on host xdotool mousemove 320 240 click 1
on host e2e_expect_exit 0
on joiner e2e_expect_exit 0 6000
grep -q "^zepa: the other player left$" "$E2E_WORK/joiner.log" ||
  e2e_fail "the joiner did not say that the other player left: $(cat "$E2E_WORK/joiner.log")"
for who in host joiner; do
  "$simulate" --verify "$E2E_WORK/$who.zrp" >"$E2E_WORK/verify-$who.log" 2>&1 ||
    e2e_fail "the $who's replay does not verify: $(cat "$E2E_WORK/verify-$who.log")"
  grep -q "BATTLE won by player" "$E2E_WORK/verify-$who.log" ||
    e2e_fail "the $who's replay holds no finished BATTLE: $(cat "$E2E_WORK/verify-$who.log")"
done
# The same file up to how each session ended: the host's click against the joiner's close.
host_size=$(stat -c %s "$E2E_WORK/host.zrp")
joiner_size=$(stat -c %s "$E2E_WORK/joiner.zrp")
shorter=$((host_size < joiner_size ? host_size : joiner_size))
first_difference=$(cmp "$E2E_WORK/host.zrp" "$E2E_WORK/joiner.zrp" | awk '{print $5}' | tr -d ,)
[ -n "$first_difference" ] && [ "$first_difference" -lt $((shorter - 16)) ] &&
  e2e_fail "the replays differ at byte $first_difference of $shorter, before either session ended"
e2e_log "replays of $host_size and $joiner_size bytes, the same up to byte ${first_difference:-all}"
e2e_pass
