#!/usr/bin/env bash
# Online play end to end: two real games, each in an X server of its own, the joiner reaching the
# host through a seeded UDP relay on the loopback that delays, jitters (and so reorders) and loses
# datagrams. They play a BATTLE to its end, driven by xdotool on each machine's own keyboard; both
# screens show it, both replays hold the same frames and verify, and leaving ends the other game.
# Strangers' datagrams and a second joiner meanwhile are turned away.
# Then a second pair, and the joiner killed: the host ends within 6 s saying the connection was
# lost.
#   online.sh GAME RELAY SIMULATE REFERENCE_FOLDER ARTIFACT_ROOT
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

game=$1
relay=$2
simulate=$3
refs=$4
e2e_begin online 220 "$5"

menu_still_single=(227x327+32+152)
menu_still_battle=(227x38+32+111 227x287+32+192)
whole=(640x480+0+0)

e2e_start_x
host_display=$DISPLAY
e2e_start_x
joiner_display=$DISPLAY

# Ports of this run: the host's, and the relay's that the joiner joins.
base=$((20000 + ($$ % 20000)))
host_port=$base
relay_port=$((base + 1))

# Starts a pair; sets HOST_PID and JOINER_PID, their logs in $E2E_WORK/NAME.log.
start_pair() {
  local tag=$1
  "$relay" "$relay_port" "$host_port" 30 15 3 "$2" 200 2>"$E2E_WORK/relay-$tag.log" &
  E2E_PIDS+=($!)
  DISPLAY=$host_display SDL_AUDIODRIVER=dummy "$game" --host "$host_port" --record "$E2E_WORK/host-$tag.zrp" \
    >"$E2E_WORK/host-$tag.log" 2>&1 &
  HOST_PID=$!
  E2E_PIDS+=($HOST_PID)
  sleep 0.3
  DISPLAY=$joiner_display SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$relay_port" \
    --record "$E2E_WORK/joiner-$tag.zrp" >"$E2E_WORK/joiner-$tag.log" 2>&1 &
  JOINER_PID=$!
  E2E_PIDS+=($JOINER_PID)
  e2e_log "host pid $HOST_PID on $host_display, joiner pid $JOINER_PID on $joiner_display"
}

# Runs a lib.sh call against one machine: its X server and its game.
on() {
  local who=$1
  shift
  if [ "$who" = host ]; then DISPLAY=$host_display E2E_GAME_PID=$HOST_PID; else DISPLAY=$joiner_display E2E_GAME_PID=$JOINER_PID; fi
  export DISPLAY
  cp "$E2E_WORK/$who-$tag.log" "$E2E_WORK/game.log" 2>/dev/null
  "$@"
}

tag=battle
start_pair battle 11
for who in host joiner; do
  on $who e2e_wait_window 15
  on $who xdotool mousemove 600 20
  on $who e2e_wait_for "the mode menu on the $who's screen" "$refs/menu.ppm" 15 20 "${menu_still_single[@]}"
done
grep -qE "input delay [45] frames" "$E2E_WORK/host-battle.log" ||
  e2e_fail "the host did not choose 4 or 5 frames for a round trip of about 60 ms: $(cat "$E2E_WORK/host-battle.log")"

# Strangers: datagrams that are no ENet at all, and a second machine that tries to join the game
# under way. Both are turned away and the session goes on.
for i in $(seq 300); do printf 'Z\006stranger %d' "$i" >"/dev/udp/127.0.0.1/$host_port"; done
DISPLAY=$joiner_display SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$host_port" >"$E2E_WORK/second.log" 2>&1 &
second_pid=$!
E2E_PIDS+=($second_pid)

# The host's player moves the cursor and starts the match; the joiner sees it.
on host e2e_hold Down 0.05
for who in host joiner; do
  on $who e2e_wait_for "the cursor on BATTLE on the $who's screen" "$refs/menu-battle.ppm" 8 20 "${menu_still_battle[@]}"
done
on host e2e_hold slash 0.15
for who in host joiner; do
  on $who e2e_wait_for "the match on the $who's screen" "$refs/battle-start.ppm" 10 20 "${whole[@]}"
done

# Player 2 fires once from the joiner's machine, with the other key set's key; then player 1 fires
# from the host's until the match is over and the mode menu is back, its cursor still on BATTLE.
on joiner e2e_hold x 0.1
deadline=$((SECONDS + 120))
over=0
while [ $SECONDS -lt $deadline ]; do
  # Looked at before each press: a press on the mode menu would start the next match.
  on host e2e_shot
  if [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[0]}")" -le 20 ] &&
    [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[1]}")" -le 20 ]; then
    over=1
    break
  fi
  kill -0 "$HOST_PID" 2>/dev/null || e2e_fail "the host's game ended during the match: $(cat "$E2E_WORK/host-battle.log")"
  kill -0 "$JOINER_PID" 2>/dev/null || e2e_fail "the joiner's game ended during the match: $(cat "$E2E_WORK/joiner-battle.log")"
  on host e2e_hold slash 0.08
  sleep 0.25
done
[ $over -eq 1 ] || e2e_fail "the match did not end within 120 s"
e2e_log "the match is over on the host's screen"
on joiner e2e_wait_for "the mode menu after the match on the joiner's screen" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"

wait "$second_pid"
second_status=$?
[ "$second_status" -eq 1 ] && grep -q "^zepa: no answer from 127.0.0.1" "$E2E_WORK/second.log" ||
  e2e_fail "a second joiner was not turned away (status $second_status): $(cat "$E2E_WORK/second.log")"
e2e_log "the second joiner was turned away"

# The host's player leaves with a click; the joiner is told and ends too.
on host xdotool mousemove 320 240 click 1
on host e2e_expect_exit 0
on joiner e2e_expect_exit 0 6000
grep -q "^zepa: the other player left$" "$E2E_WORK/joiner-battle.log" ||
  e2e_fail "the joiner did not say that the other player left: $(cat "$E2E_WORK/joiner-battle.log")"
for who in host joiner; do
  "$simulate" --verify "$E2E_WORK/$who-battle.zrp" >"$E2E_WORK/verify-$who.log" 2>&1 ||
    e2e_fail "the $who's replay does not verify: $(cat "$E2E_WORK/verify-$who.log")"
  grep -q "BATTLE won by player" "$E2E_WORK/verify-$who.log" ||
    e2e_fail "the $who's replay holds no finished BATTLE: $(cat "$E2E_WORK/verify-$who.log")"
done
# The two replays are the same file up to how each session ended: the host's click against the
# joiner's last frames and its close.
host_size=$(stat -c %s "$E2E_WORK/host-battle.zrp")
joiner_size=$(stat -c %s "$E2E_WORK/joiner-battle.zrp")
shorter=$((host_size < joiner_size ? host_size : joiner_size))
first_difference=$(cmp "$E2E_WORK/host-battle.zrp" "$E2E_WORK/joiner-battle.zrp" | awk '{print $5}' | tr -d ,)
[ -n "$first_difference" ] && [ "$first_difference" -lt $((shorter - 16)) ] &&
  e2e_fail "the replays differ at byte $first_difference of $shorter, before either session ended"
e2e_log "replays of $host_size and $joiner_size bytes, the same up to byte ${first_difference:-all}"

# A second session; the joiner is killed and the host is left alone.
host_port=$((base + 2))
relay_port=$((base + 3))
tag=killed
start_pair killed 12
for who in host joiner; do
  on $who e2e_wait_window 15
  on $who e2e_wait_for "the mode menu on the $who's screen" "$refs/menu.ppm" 15 20 "${menu_still_single[@]}"
done
kill -9 "$JOINER_PID"
on host e2e_expect_exit 1 6000
grep -q "^zepa: the connection to 127.0.0.1:[0-9]* was lost$" "$E2E_WORK/host-killed.log" ||
  e2e_fail "the host did not say the connection was lost: $(cat "$E2E_WORK/host-killed.log")"
e2e_pass
