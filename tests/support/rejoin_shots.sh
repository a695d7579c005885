#!/usr/bin/env bash
# The rejoin screenshots of the README: a host (Ada, standing at the start) and a client (Bo, on
# the driving aid) race in two windows side by side on one Xvfb screen, on the test network;
# Bo's link is cut a second into the race and mended once the host has held him for 9 s. Both screens are taken before the
# cut, while Bo is away (his car held and marked on Ada's screen, "Reconnecting..." on his) and
# after he is back:
#   tests/support/rejoin_shots.sh BUILD_DIR OUT_DIR
# (root; Xvfb, xdotool, nftables, vde-switch, vde-wirefilter; display :89, or $CREST_SHOTS_DISPLAY)
# writes OUT_DIR/rejoin-{host,client}-{before,during,after}.png.
set -u
BUILD=$(realpath "$1")
DEST=$(realpath "$2")
HERE=$(dirname "$(realpath "$0")")
DISPLAY_NUMBER=${CREST_SHOTS_DISPLAY:-89}
OUT=$(mktemp -d)
[[ -n ${CREST_KEEP_SHOTS:-} ]] && echo "rejoin_shots: logs in $OUT"
export OUT BUILD DEST HERE DISPLAY_NUMBER

Xvfb ":$DISPLAY_NUMBER" -screen 0 2560x720x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; [[ -n ${CREST_KEEP_SHOTS:-} ]] || rm -rf "$OUT"' EXIT
sleep 1

unshare -n bash -c '
source "$HERE/netlab.sh"
lab_init || exit 77
lab_device host 1 || exit 77
lab_device bo 2 50 20 3 || exit 77
lab_arp
G="$BUILD/crestrun"
# A game in the device'"'"'s namespace, its window at x = LEFT.
run() { local d=$1 left=$2 log=$3 id st; shift 3; read -r id st <"$LAB/$d.pid"
    ( DISPLAY=":$DISPLAY_NUMBER" SDL_AUDIODRIVER=dummy exec nsenter -t "$id" -n "$G" --prefs "$OUT/$d.json" \
        --discovery-address 127.255.255.255 --ready --net-stats "$@" >"$OUT/$log" 2>&1 ) &
    local game=$!
    lab_note "$LAB/game-$d.pid" $game
    local window
    window=$(DISPLAY=":$DISPLAY_NUMBER" timeout 20 xdotool search --sync --pid "$game" | head -1)
    DISPLAY=":$DISPLAY_NUMBER" xdotool windowmove "$window" "$left" 0; }
# A dump of the screen now; they become PNGs at the end (that takes a while).
shot() { xwd -silent -root -display ":$DISPLAY_NUMBER" -out "$OUT/$1.xwd"; }
waitlog() { local i; for i in $(seq 1200); do grep -q "$2" "$OUT/$1" && return 0; sleep 0.05; done
    echo "rejoin_shots: no \"$2\" in $1" >&2; cat "$OUT/$1" >&2; exit 1; }
run host 0 host.log --host --name Ada --players 2 --race 0 --distance 250 --enemies 2 --exit-after-race
sleep 0.5
run bo 1280 bo.log --join 10.99.0.1 --name Bo --autodrive --exit-after-race
waitlog bo.log "race started at"
sleep 1.2   # Bo a few car lengths ahead of Ada, in her view
shot before
lab_cut bo
waitlog host.log "is reconnecting"
sleep 1
shot during
sleep 8
lab_mend bo
waitlog bo.log "back in the game"
sleep 1.5
shot after
for moment in before during after; do
    python3 "$HERE/xwd2png.py" "$OUT/$moment.xwd" "$DEST/rejoin-host-$moment.png" 0 0 1280 720
    python3 "$HERE/xwd2png.py" "$OUT/$moment.xwd" "$DEST/rejoin-client-$moment.png" 1280 0 1280 720
done
'
