#!/usr/bin/env bash
# Online play in lockstep end to end (the host says --no-rollback): two real games, each in an X server of its own, the joiner reaching the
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
. "$here/online_lib.sh"

online_begin online 240 20000 "$@"

start_pair battle 11 --no-rollback
online_reach_menu
grep -qE "input delay [45] frames" "$E2E_WORK/host-battle.log" ||
  e2e_fail "the host did not choose 4 or 5 frames for a round trip of about 60 ms: $(cat "$E2E_WORK/host-battle.log")"

# Strangers: datagrams that are no ENet at all, and a second machine that tries to join the game
# under way. Both are turned away and the session goes on.
for i in $(seq 300); do printf 'Z\006stranger %d' "$i" >"/dev/udp/127.0.0.1/$host_port"; done
DISPLAY=$joiner_display SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$host_port" >"$E2E_WORK/second.log" 2>&1 &
second_pid=$!
E2E_PIDS+=($second_pid)

online_start_battle

# Player 2 fires once from the joiner's machine, with the other key set's key; then player 1 fires
# from the host's until the match is over and the mode menu is back, its cursor still on BATTLE.
on joiner e2e_hold x 0.1
online_play_battle 0

wait "$second_pid"
second_status=$?
[ "$second_status" -eq 1 ] && grep -q "^zepa: no answer from 127.0.0.1" "$E2E_WORK/second.log" ||
  e2e_fail "a second joiner was not turned away (status $second_status): $(cat "$E2E_WORK/second.log")"
e2e_log "the second joiner was turned away"

online_leave_and_compare

# A second session; the joiner is killed and the host is left alone.
host_port=$((base + 2))
relay_port=$((base + 3))
start_pair killed 12 --no-rollback
for who in host joiner; do
  on $who e2e_wait_window 15
  on $who e2e_wait_for "the mode menu on the $who's screen" "$refs/menu.ppm" 15 20 "${menu_still_single[@]}"
done
kill -9 "$JOINER_PID"
on host e2e_expect_exit 1 6000
grep -q "^zepa: the connection to 127.0.0.1:[0-9]* was lost$" "$E2E_WORK/host-killed.log" ||
  e2e_fail "the host did not say the connection was lost: $(cat "$E2E_WORK/host-killed.log")"
e2e_pass
