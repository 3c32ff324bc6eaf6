# What the online cases share, sourced after lib.sh by each: two X servers, a pair of games
# joined through the seeded UDP relay, lib.sh's calls aimed at one machine, the way to a BATTLE
# and through it, and the ending both cases check.
#
# A case calls online_begin NAME SECONDS BASE_PORT GAME RELAY SIMULATE REFERENCE_FOLDER ARTIFACT_ROOT
# first; the port base keeps cases that run side by side apart.

menu_still_single=(227x327+32+152)
menu_still_battle=(227x38+32+111 227x287+32+192)
whole=(640x480+0+0)

online_begin() {
  game=$4
  relay=$5
  simulate=$6
  refs=$7
  e2e_begin "$1" "$2" "$8"
  e2e_start_x
  host_display=$DISPLAY
  e2e_start_x
  joiner_display=$DISPLAY
  # Ports of this run: the host's, and the relay's that the joiner joins.
  base=$(($3 + ($$ % 20000)))
  host_port=$base
  relay_port=$((base + 1))
}

# Starts a pair, the host with the options after TAG and SEED; sets tag, HOST_PID and JOINER_PID,
# the logs in $E2E_WORK/host-TAG.log and joiner-TAG.log, the replays beside them.
start_pair() {
  tag=$1
  local seed=$2
  shift 2
  "$relay" "$relay_port" "$host_port" 30 15 3 "$seed" 200 2>"$E2E_WORK/relay-$tag.log" &
  E2E_PIDS+=($!)
  DISPLAY=$host_display SDL_AUDIODRIVER=dummy "$game" --host "$host_port" "$@" --record "$E2E_WORK/host-$tag.zrp" \
    >"$E2E_WORK/host-$tag.log" 2>&1 &
  HOST_PID=$!
  E2E_PIDS+=($HOST_PID)
  sleep 0.3
  DISPLAY=$joiner_display SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$relay_port" \
    --record "$E2E_WORK/joiner-$tag.zrp" >"$E2E_WORK/joiner-$tag.log" 2>&1 &
  JOINER_PID=$!
  E2E_PIDS+=($JOINER_PID)
  E2E_KEEP+=("$E2E_WORK/host-$tag.log" "$E2E_WORK/joiner-$tag.log" "$E2E_WORK/relay-$tag.log"
    "$E2E_WORK/host-$tag.zrp" "$E2E_WORK/joiner-$tag.zrp")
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

# Both windows up and on the mode menu, the pointer out of the way.
online_reach_menu() {
  local who
  for who in host joiner; do
    on $who e2e_wait_window 15
    on $who xdotool mousemove 600 20
    on $who e2e_wait_for "the mode menu on the $who's screen" "$refs/menu.ppm" 15 20 "${menu_still_single[@]}"
  done
}

# The host's player moves the cursor and starts the match; the joiner sees it.
online_start_battle() {
  local who
  on host e2e_hold Down 0.05
  for who in host joiner; do
    on $who e2e_wait_for "the cursor on BATTLE on the $who's screen" "$refs/menu-battle.ppm" 8 20 "${menu_still_battle[@]}"
  done
  on host e2e_hold slash 0.15
  for who in host joiner; do
    on $who e2e_wait_for "the match on the $who's screen" "$refs/battle-start.ppm" 10 20 "${whole[@]}"
  done
}

# Player 1 fires from the host's machine, and player 2 from the joiner's every EVERY-th round (0:
# never), until the match is over and the mode menu is back on both screens, its cursor still on
# BATTLE. The fire button also chooses on the menu, and a button still down when the menu returns
# chooses again: a press that spans the match's end starts the next BATTLE. The host's recording
# tells when a match ended; from then on only the host's player fires, so the next match is short.
online_play_battle() {
  local every=$1
  local deadline=$((SECONDS + 150))
  local over=0
  local round=0
  local ended=0
  while [ $SECONDS -lt $deadline ]; do
    # Looked at before each press: a press on the mode menu would start the next match.
    online_host_on_menu && { over=1; break; }
    kill -0 "$HOST_PID" 2>/dev/null || e2e_fail "the host's game ended during the match: $(cat "$E2E_WORK/host-$tag.log")"
    kill -0 "$JOINER_PID" 2>/dev/null || e2e_fail "the joiner's game ended during the match: $(cat "$E2E_WORK/joiner-$tag.log")"
    if [ $ended -eq 0 ] && [ $((round % 4)) -eq 3 ] &&
      "$simulate" --verify "$E2E_WORK/host-$tag.zrp" 2>/dev/null | grep -q "BATTLE won by player"; then
      ended=1
      # Nothing pressed while the menu may still be on its way.
      for _ in $(seq 12); do
        online_host_on_menu && { over=1; break; }
        sleep 0.25
      done
      [ $over -eq 1 ] && break
      e2e_log "a match ended but the menu did not come back: a fire button was down at its end, and the next match is played"
    fi
    on host e2e_hold slash 0.08
    round=$((round + 1))
    [ $ended -eq 0 ] && [ "$every" -gt 0 ] && [ $((round % every)) -eq 0 ] && on joiner e2e_hold x 0.08
    sleep 0.25
  done
  [ $over -eq 1 ] || e2e_fail "no match ended with the menu back within 150 s"
  e2e_log "the match is over on the host's screen"
  on joiner e2e_wait_for "the mode menu after the match on the joiner's screen" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
}

# True when the host's screen shows the mode menu, its cursor on BATTLE.
online_host_on_menu() {
  on host e2e_shot
  [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[0]}")" -le 20 ] &&
    [ "$(e2e_diff "$E2E_SHOT" "$refs/menu-battle.ppm" "${menu_still_battle[1]}")" -le 20 ]
}

# The host's player leaves with a click and the joiner is told and ends too; both replays verify,
# hold a finished BATTLE, and are the same file up to how each session ended: the host's click
# against the joiner's last frames and its close.
online_leave_and_compare() {
  local who
  on host xdotool mousemove 320 240 click 1
  on host e2e_expect_exit 0
  on joiner e2e_expect_exit 0 6000
  grep -q "^zepa: the other player left$" "$E2E_WORK/joiner-$tag.log" ||
    e2e_fail "the joiner did not say that the other player left: $(cat "$E2E_WORK/joiner-$tag.log")"
  for who in host joiner; do
    "$simulate" --verify "$E2E_WORK/$who-$tag.zrp" >"$E2E_WORK/verify-$who.log" 2>&1 ||
      e2e_fail "the $who's replay does not verify: $(cat "$E2E_WORK/verify-$who.log")"
    grep -q "BATTLE won by player" "$E2E_WORK/verify-$who.log" ||
      e2e_fail "the $who's replay holds no finished BATTLE: $(cat "$E2E_WORK/verify-$who.log")"
    e2e_log "the $who's replay: $(tail -n1 "$E2E_WORK/verify-$who.log" | sed 's/^ *//')"
  done
  local host_size joiner_size shorter first_difference
  host_size=$(stat -c %s "$E2E_WORK/host-$tag.zrp")
  joiner_size=$(stat -c %s "$E2E_WORK/joiner-$tag.zrp")
  shorter=$((host_size < joiner_size ? host_size : joiner_size))
  first_difference=$(cmp "$E2E_WORK/host-$tag.zrp" "$E2E_WORK/joiner-$tag.zrp" | awk '{print $5}' | tr -d ,)
  [ -n "$first_difference" ] && [ "$first_difference" -lt $((shorter - 16)) ] &&
    e2e_fail "the replays differ at byte $first_difference of $shorter, before either session ended"
  e2e_log "replays of $host_size and $joiner_size bytes, the same up to byte ${first_difference:-all}"
}
