# Sourced by scripts/test (after ftps.sh, whose wait_for_port it uses): OpenSSH's sshd as a
# private SFTP server on 127.0.0.1 with a free port, its own host key and config (no system
# service is touched), run by the user who runs the tests, who is the one account it admits
# (by key; sftp only, starting in a temporary folder). Exports for the tests:
#   VEXA_SSH_PORT, VEXA_SSH_USER, VEXA_SSH_KEY (the account's private key),
#   VEXA_SSH_KNOWN_HOST (the known_hosts line of the server's key),
#   VEXA_SSH_OTHER_KNOWN_HOST (the same server with another key), VEXA_SSH_ROOT, VEXA_SSH_LOG
# and appends its stop to "stops".

sshd_start() {
  local dir=$1 port=$2 user=$3 keygen
  keygen=$(program ssh-keygen)
  mkdir -p "$dir/root"
  rm -f "$dir"/host_key* "$dir"/other_key* "$dir"/client_key*
  "$keygen" -q -t ecdsa -N '' -f "$dir/host_key"
  "$keygen" -q -t ecdsa -N '' -f "$dir/other_key"
  # PEM: the format every libssh2 reads.
  "$keygen" -q -t ecdsa -m PEM -N '' -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
StrictModes no
UsePAM no
PubkeyAuthentication yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
ForceCommand internal-sftp -d $dir/root
Subsystem sftp internal-sftp -d $dir/root
LogLevel VERBOSE
CONF
  # As root, sshd insists on its privilege separation folder (the package makes it only when
  # its service starts); an ordinary user's sshd needs none.
  if [ "$(id -u)" = 0 ] && [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd && chmod 0755 /run/sshd
  fi
  "$(program sshd)" -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
  echo $! >"$dir/sshd.run.pid"
  wait_for_port "$port" "SSH server" "$dir/sshd.log"
}

sshd_stop() {
  local dir=$1
  if [ -f "$dir/sshd.run.pid" ]; then
    kill "$(cat "$dir/sshd.run.pid")" 2>/dev/null || true
    rm -f "$dir/sshd.run.pid"
  fi
  rm -rf "$dir/root"
}

VEXA_SSH_DIR=${build:-/tmp}/test-sshd
sshd_stop "$VEXA_SSH_DIR"
mkdir -p "$VEXA_SSH_DIR"
export VEXA_SSH_PORT=$(free_port)
export VEXA_SSH_USER=$(id -un)
export VEXA_SSH_ROOT=$VEXA_SSH_DIR/root
export VEXA_SSH_LOG=$VEXA_SSH_DIR/sshd.log
sshd_start "$VEXA_SSH_DIR" "$VEXA_SSH_PORT" "$VEXA_SSH_USER"
export VEXA_SSH_KEY=$VEXA_SSH_DIR/client_key
export VEXA_SSH_KNOWN_HOST="[127.0.0.1]:$VEXA_SSH_PORT $(cut -d' ' -f1,2 "$VEXA_SSH_DIR/host_key.pub")"
export VEXA_SSH_OTHER_KNOWN_HOST="[127.0.0.1]:$VEXA_SSH_PORT $(cut -d' ' -f1,2 "$VEXA_SSH_DIR/other_key.pub")"
stops+=("sshd_stop '$VEXA_SSH_DIR'")
