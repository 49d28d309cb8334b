# Sourced by scripts/test: a private print server for the printing tests. cupsd runs in the
# foreground with its own configuration in a temporary folder, listening only on a socket in
# that folder and on a free port of 127.0.0.1; one cups-pdf queue, the default, writes every
# job as a PDF into $VEXA_TEST_PDF_DIR. cups-pdf reads its settings only from the system's
# CUPS folder, so cupsd runs in a private mount namespace where our settings file is bound
# over that one; the system's folder itself is never changed.
# Exports: CUPS_SERVER (the socket), VEXA_TEST_PRINTER, VEXA_TEST_PDF_DIR.

# The printing tests cannot print for real here (REASON): a note for an ordinary user, who may
# not run the private print server, and a warning for root, for whom it should run.
cups_unavailable() {
  if [ "$(id -u)" != 0 ]; then
    export VEXA_TEST_PRINT_SKIP="printing for real needs the private print server, which runs only as root"
    echo "NOTE: $VEXA_TEST_PRINT_SKIP; the printing tests are skipped" >&2
  else
    echo "WARNING: $1; the printing tests will fail" >&2
  fi
}

cups_start() {
  local dir port sock pid cupsd lpadmin
  # Not found: the printing tests fail, since scripts/deps installs cups.
  cupsd=$(program cupsd) && lpadmin=$(program lpadmin) || return 0
  # A private cups-pdf queue needs a mount namespace, which only root may make: ask before,
  # so that an ordinary user reads the note and not unshare's own refusal.
  if ! unshare -m --propagation private true 2>/dev/null; then
    cups_unavailable "no mount namespace can be made for the private print server"
    return 0
  fi
  dir=$(mktemp -d /tmp/vexa-cups.XXXXXX)
  chmod 755 "$dir"
  mkdir -p "$dir"/{spool,cache,state,log,pdf}
  chmod 1777 "$dir/spool" "$dir/pdf"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  sock=$dir/cups.sock
  cat >"$dir/cupsd.conf" <<CONF
Listen $sock
Listen 127.0.0.1:$port
ServerName 127.0.0.1
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel warn
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
CONF
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
SystemGroup root
CONF
  cat >"$dir/cups-pdf.conf" <<CONF
Out $dir/pdf
TitlePref 1
Grp root
CONF
  unshare -m --propagation private sh -c \
    "mount --bind '$dir/cups-pdf.conf' /etc/cups/cups-pdf.conf && exec '$cupsd' -f -c '$dir/cupsd.conf' -s '$dir/cups-files.conf'" \
    >"$dir/log/cupsd.out" 2>&1 &
  pid=$!
  local up=false
  for _ in $(seq 1 100); do
    if [ -S "$sock" ] && lpstat -h "$sock" -r 2>/dev/null | grep -q "is running"; then
      up=true
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if $up; then
    "$lpadmin" -h "$sock" -p vexa-pdf -E -v cups-pdf:/ \
      -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o pdftops-renderer-default=pdftops 2>/dev/null \
      && "$lpadmin" -h "$sock" -d vexa-pdf || up=false
  fi
  if ! $up; then
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -20 >&2 || true
    kill "$pid" 2>/dev/null || true
    rm -rf "$dir"
    cups_unavailable "the private print server did not start"
    return 0
  fi
  export CUPS_SERVER=$sock VEXA_TEST_PRINTER=vexa-pdf VEXA_TEST_PDF_DIR=$dir/pdf
  stops+=("kill $pid; sleep 0.2; rm -rf '$dir'")
}
cups_start
