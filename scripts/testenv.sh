# Sourced by scripts/test and scripts/screens, after they set "top" and built: what a test
# program needs around it.
#   build                the build folder (VEXA_BUILD_DIR, default build/)
#   start_db_server DIR  starts a private MariaDB in DIR on a free port of 127.0.0.1 and
#                        exports where the test programs find it
#   start_more_servers   starts the further servers, one script each in scripts/servers.d
#   on_screen CMD...     runs CMD under Xvfb, on a screen of VEXA_SCREEN (default 1600x1200)
# Every server started is stopped when the calling script exits. The test programs, and
# everything they start, see the fonts the build links for them.
source "$top/scripts/programs.sh"
build=${VEXA_BUILD_DIR:-$top/build}
export FONTCONFIG_FILE=$build/test-fonts/fonts.conf

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Each server's stop command, run in order at the exit.
stops=()
cleanup() { for s in "${stops[@]}"; do eval "$s" || true; done; }
trap cleanup EXIT

start_db_server() {
  export VEXA_DB_DIR=$1
  export VEXA_DB_PORT=$(free_port)
  export VEXA_TEST_DB_PORT=$VEXA_DB_PORT
  export VEXA_TEST_DB_SOCKET=$VEXA_DB_DIR/mysqld.sock
  stops+=("'$top/scripts/dbserver' stop")
  "$top/scripts/dbserver" stop >/dev/null 2>&1 || true
  "$top/scripts/dbserver" start
}

# Each script in servers.d starts one more server, exports what the tests need to find it and
# appends its stop command to the array "stops".
start_more_servers() {
  local s
  for s in "$top"/scripts/servers.d/*.sh; do
    [ -e "$s" ] && source "$s"
  done
}

on_screen() {
  xvfb-run -a -s "-screen 0 ${VEXA_SCREEN:-1600x1200}x24" "$@"
}
