# Sourced by scripts/test: a private FTP server (Debian's python3-pyftpdlib) on 127.0.0.1 with
# a free port, a temporary root folder and one account. Exports for the tests:
#   VEXA_FTP_HOST, VEXA_FTP_PORT, VEXA_FTP_USER, VEXA_FTP_PASSWORD, VEXA_FTP_ROOT,
#   VEXA_FTP_LOG (every command the server received)
# and appends its stop to "stops".

ftp_start() {
  local dir=$1 port=$2 user=$3 password=$4
  mkdir -p "$dir/root"
  # The system interpreter: pyftpdlib is a Debian package, other interpreters do not see it.
  /usr/bin/python3 - "$dir/root" "$port" "$user" "$password" >"$dir/ftp.log" 2>&1 <<'PY' &
import logging, sys
from pyftpdlib.log import config_logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
# Every command goes to the log, so tests can see how a client talked to the server.
config_logging(level=logging.DEBUG)
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = auth
FTPHandler.permit_foreign_addresses = False
# Tests try wrong passwords on purpose; the default pause after one is 3 seconds.
FTPHandler.auth_failed_timeout = 0.1
server = FTPServer(("127.0.0.1", port), FTPHandler)
server.serve_forever()
PY
  echo $! >"$dir/ftp.pid"
  local i
  for i in $(seq 1 100); do
    if /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$port),1).close()" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "The FTP server did not start; see $dir/ftp.log" >&2
  cat "$dir/ftp.log" >&2
  return 1
}

ftp_stop() {
  local dir=$1
  if [ -f "$dir/ftp.pid" ]; then
    kill "$(cat "$dir/ftp.pid")" 2>/dev/null || true
    rm -f "$dir/ftp.pid"
  fi
  rm -rf "$dir/root"
}

VEXA_FTP_DIR=${build:-/tmp}/test-ftp
ftp_stop "$VEXA_FTP_DIR"
export VEXA_FTP_HOST=127.0.0.1
export VEXA_FTP_PORT=$(free_port)
export VEXA_FTP_USER=vexa
export VEXA_FTP_PASSWORD=vexa-ftp
export VEXA_FTP_ROOT=$VEXA_FTP_DIR/root
export VEXA_FTP_LOG=$VEXA_FTP_DIR/ftp.log
ftp_start "$VEXA_FTP_DIR" "$VEXA_FTP_PORT" "$VEXA_FTP_USER" "$VEXA_FTP_PASSWORD"
stops+=("ftp_stop '$VEXA_FTP_DIR'")
