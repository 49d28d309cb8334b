# Sourced by scripts/test: the private three-node Galera cluster of scripts/cluster, in the
# build folder, on twelve free ports of 127.0.0.1. Exports for the cluster tests:
#   VEXA_CLUSTER_DIR, VEXA_CLUSTER_PORT (what scripts/cluster reads, so a test can stop and
#   start a node), VEXA_CLUSTER_PORTS (the three SQL ports)
# or, when the cluster cannot start here, VEXA_CLUSTER_SKIP with the reason.

cluster_ports() {
  # A first port whose node ports (first + 0..3, 10..13, 20..23) are all free.
  python3 - <<'PY'
import socket
for _ in range(200):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); base = s.getsockname()[1]; s.close()
    if base > 65000:
        continue
    try:
        held = []
        for n in range(3):
            for k in range(4):
                t = socket.socket(); t.bind(("127.0.0.1", base + 10 * n + k)); held.append(t)
        for t in held: t.close()
        print(base); break
    except OSError:
        for t in held: t.close()
PY
}

export VEXA_CLUSTER_DIR=$build/test-cluster
VEXA_CLUSTER_PORT=$(cluster_ports)
export VEXA_CLUSTER_PORT
"$top/scripts/cluster" stop >/dev/null 2>&1 || true
if "$top/scripts/cluster" start >"$build/cluster-start.log" 2>&1; then
  export VEXA_CLUSTER_PORTS="$VEXA_CLUSTER_PORT $((VEXA_CLUSTER_PORT + 10)) $((VEXA_CLUSTER_PORT + 20))"
  stops+=("'$top/scripts/cluster' stop")
else
  export VEXA_CLUSTER_SKIP="the Galera cluster did not start (see $build/cluster-start.log)"
  echo "NOTE: $VEXA_CLUSTER_SKIP; the cluster tests are skipped" >&2
  tail -5 "$build/cluster-start.log" >&2 || true
fi
