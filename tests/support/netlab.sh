# A small test network, sourced by a bash script that runs inside a fresh network namespace
# (`unshare -n`, the "world"): each device gets a namespace of its own with one link, eth0,
# 10.99.0.N/24, on one bridge. A link can be given a delay with jitter (a vde hub and a
# wirefilter between the device's link and the bridge, which delays both directions), a packet
# loss (nftables in the device's namespace, each direction), and can be cut and mended.
# Every address is inside these namespaces; nothing reaches a real interface.
#
#   lab_init                         the bridge; tears everything down when the script ends
#   lab_device NAME N [MS JITTER LOSS%]   a device at 10.99.0.N
#   lab_in NAME COMMAND...           runs a command in the device's namespace
#   lab_cut NAME / lab_mend NAME     every packet of the device's link dropped / let through
#   lab_arp                          static neighbour entries between every pair of devices
#   lab_rtt NAME ADDRESS             the mean round trip in ms (ten pings under the current load)
#
# Needs root, nftables, vde-switch and vde-wirefilter (tools/packages.txt). $OUT is a folder
# of the caller's; $OUT/lab holds the sockets, logs and the ids of the processes to stop.

LAB_DEVICES=()

# A process's start time: with its id it names the process, so that a stop never hits another
# process that got the id of one that has ended.
lab_started() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }

# Writes down a process (or, as FILE.pgid, a process group) to stop at the end.
lab_note() { echo "$2 $(lab_started "$2")" >"$1"; }

lab_teardown() {
    local f id started
    for f in "$LAB"/*.pgid "$LAB"/*.pid; do
        [[ -f $f ]] || continue
        read -r id started <"$f"
        if [[ -n $id && -n $started && $(lab_started "$id") == "$started" ]]; then
            if [[ $f == *.pgid ]]; then kill -KILL -- "-$id" 2>/dev/null; else kill -KILL "$id" 2>/dev/null; fi
        fi
        rm -f "$f"
    done
}

lab_init() {
    LAB="$OUT/lab"
    mkdir -p "$LAB"
    trap 'lab_teardown' EXIT
    trap 'exit 143' TERM INT
    ip link set lo up || return 77
    ip link add lab0 type bridge || return 77
    ip link set lab0 up
}

lab_in() {
    local name=$1
    shift
    local id started
    read -r id started <"$LAB/$name.pid"
    nsenter -t "$id" -n "$@"
}

lab_device() {
    local name=$1 n=$2 ms=${3:-0} jitter=${4:-0} loss=${5:-0}
    unshare -n sleep infinity </dev/null >/dev/null 2>&1 &
    lab_note "$LAB/$name.pid" $!
    sleep 0.05
    ip link add "v$name" type veth peer name "e$name" || return 77
    local holder started
    read -r holder started <"$LAB/$name.pid"
    ip link set "e$name" netns "$holder"
    lab_in "$name" sh -c "ip link set lo up && ip link set e$name name eth0 && ip addr add 10.99.0.$n/24 dev eth0 && ip link set eth0 up" || return 77
    if [[ $ms != 0 ]]; then
        local dir="$LAB/$name.vde"
        ip link add "b$name" type bridge
        ip tuntap add dev "a$name" mode tap
        ip tuntap add dev "t$name" mode tap
        ip link set "v$name" master "b$name"
        ip link set "a$name" master "b$name"
        ip link set "t$name" master lab0
        for l in "v$name" "b$name" "a$name" "t$name"; do ip link set "$l" up; done
        vde_switch --daemon --hub --tap "a$name" --sock "$dir" --pidfile "$LAB/$name.hub" \
            </dev/null >"$LAB/$name.hub.log" 2>&1 || return 77
        # The daemon writes its id a moment after it has gone to the background.
        local i
        for i in $(seq 250); do [[ -s $LAB/$name.hub ]] && break; sleep 0.02; done
        [[ -s $LAB/$name.hub ]] || return 77
        lab_note "$LAB/$name.hub.pid" "$(cat "$LAB/$name.hub")"
        # The wirefilter's own session, so that its pipeline stops as one.
        setsid -f sh -c "echo \$\$ >'$LAB/$name.wire'; sleep infinity | wirefilter -v '$dir:tap://t$name' -d $ms+$jitter" \
            </dev/null >"$LAB/$name.wire.log" 2>&1
        for i in $(seq 250); do [[ -s $LAB/$name.wire ]] && break; sleep 0.02; done
        lab_note "$LAB/$name.wire.pgid" "$(cat "$LAB/$name.wire")"
    else
        ip link set "v$name" master lab0
        ip link set "v$name" up
    fi
    lab_in "$name" nft -f - <<NFT || return 77
table inet lab {
    chain cut { }
    chain in { type filter hook input priority 0; iifname "eth0" jump cut; iifname "eth0" numgen random mod 1000 < $((loss * 10)) drop; }
    chain out { type filter hook output priority 0; oifname "eth0" jump cut; oifname "eth0" numgen random mod 1000 < $((loss * 10)) drop; }
}
NFT
    LAB_DEVICES+=("$name:$n")
}

lab_cut() { lab_in "$1" nft add rule inet lab cut drop; }
lab_mend() { lab_in "$1" nft flush chain inet lab cut; }

lab_arp() {
    local a b
    for a in "${LAB_DEVICES[@]}"; do
        for b in "${LAB_DEVICES[@]}"; do
            [[ $a == "$b" ]] && continue
            local mac
            mac=$(lab_in "${b%%:*}" ip -o link show eth0 | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')
            lab_in "${a%%:*}" ip neigh replace "10.99.0.${b##*:}" lladdr "$mac" dev eth0 nud permanent
        done
    done
}

lab_rtt() {
    lab_in "$1" ping -q -c 10 -i 0.2 "$2" 2>/dev/null | sed -n 's|.*= [0-9.]*/\([0-9.]*\)/.*|\1|p'
}
