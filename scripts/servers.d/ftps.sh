# Sourced by scripts/test: a private FTP server with explicit TLS (Debian's python3-pyftpdlib
# with python3-openssl) on 127.0.0.1 with a free port, a self-signed certificate made now for
# 127.0.0.1, a temporary root folder and one account. Exports for the tests:
#   VEXA_FTPS_PORT, VEXA_FTPS_USER, VEXA_FTPS_PASSWORD, VEXA_FTPS_ROOT,
#   VEXA_FTPS_CA (the certificate, as the CA file a client trusts), VEXA_FTPS_LOG
# and appends its stop to "stops".

# Makes DIR/cert.pem and DIR/key.pem: a self-signed certificate for 127.0.0.1.
tls_certificate() {
  local dir=$1
  "$(program openssl)" req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" -keyout "$dir/key.pem" -out "$dir/cert.pem" \
    >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; return 1; }
}

# Waits until something listens on 127.0.0.1:PORT; NAME and LOG say what failed otherwise.
wait_for_port() {
  local port=$1 name=$2 log=$3 i
  for i in $(seq 1 100); do
    if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),1).close()" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "The $name did not start; see $log" >&2
  cat "$log" >&2
  return 1
}

ftps_start() {
  local dir=$1 port=$2 user=$3 password=$4
  mkdir -p "$dir/root"
  tls_certificate "$dir"
  /usr/bin/python3 - "$dir" "$port" "$user" "$password" >"$dir/ftps.log" 2>&1 <<'PY' &
import logging, sys
from pyftpdlib.log import config_logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

dir, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
config_logging(level=logging.DEBUG)
auth = DummyAuthorizer()
auth.add_user(user, password, dir + "/root", perm="elradfmwMT")
# Clients that secure the data connection before they send STOR (libcurl does) would be
# dropped: the data channel closes on any input before a transfer command.
class DataChannel(TLS_DTPHandler):
    def readable(self):
        return self._ssl_accepting or super().readable()

handler = TLS_FTPHandler
handler.dtp_handler = DataChannel
handler.certfile = dir + "/cert.pem"
handler.keyfile = dir + "/key.pem"
# Nothing in the clear: no login and no data before AUTH TLS and PROT P.
handler.tls_control_required = True
handler.tls_data_required = True
handler.authorizer = auth
handler.permit_foreign_addresses = False
handler.auth_failed_timeout = 0.1
FTPServer(("127.0.0.1", port), handler).serve_forever()
PY
  echo $! >"$dir/ftps.pid"
  wait_for_port "$port" "FTPS server" "$dir/ftps.log"
}

ftps_stop() {
  local dir=$1
  if [ -f "$dir/ftps.pid" ]; then
    kill "$(cat "$dir/ftps.pid")" 2>/dev/null || true
    rm -f "$dir/ftps.pid"
  fi
  rm -rf "$dir/root"
}

VEXA_FTPS_DIR=${build:-/tmp}/test-ftps
ftps_stop "$VEXA_FTPS_DIR"
mkdir -p "$VEXA_FTPS_DIR"
export VEXA_FTPS_PORT=$(free_port)
export VEXA_FTPS_USER=vexa
export VEXA_FTPS_PASSWORD=vexa-ftps
export VEXA_FTPS_ROOT=$VEXA_FTPS_DIR/root
export VEXA_FTPS_CA=$VEXA_FTPS_DIR/cert.pem
export VEXA_FTPS_LOG=$VEXA_FTPS_DIR/ftps.log
ftps_start "$VEXA_FTPS_DIR" "$VEXA_FTPS_PORT" "$VEXA_FTPS_USER" "$VEXA_FTPS_PASSWORD"
stops+=("ftps_stop '$VEXA_FTPS_DIR'")
