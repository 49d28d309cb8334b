# Sourced by scripts/test (after ftps.sh, whose tls_certificate and wait_for_port it uses): a
# private SMTP server (Debian's python3-aiosmtpd) on 127.0.0.1 that stores what it receives,
# with a self-signed certificate for 127.0.0.1 and one account, on two free ports: one with
# STARTTLS (required before AUTH and MAIL) and one with TLS from the first byte. A recipient
# whose address starts with "refused" is refused with 550. Exports for the tests:
#   VEXA_SMTP_PORT (STARTTLS), VEXA_SMTPS_PORT (TLS), VEXA_SMTP_USER, VEXA_SMTP_PASSWORD,
#   VEXA_SMTP_CA, VEXA_SMTP_MAIL (the folder of received messages: N.eml as it arrived,
#   N.txt with "from:", "to:", "subject:" and "attachment: name<TAB>type<TAB>file" lines,
#   the attachments decoded into the files named there), VEXA_SMTP_LOG
# and appends its stop to "stops".

smtp_start() {
  local dir=$1 port=$2 tlsport=$3 user=$4 password=$5
  mkdir -p "$dir/mail"
  tls_certificate "$dir"
  /usr/bin/python3 - "$dir" "$port" "$tlsport" "$user" "$password" >"$dir/smtp.log" 2>&1 <<'PY' &
import email, email.policy, os, ssl, sys, time, warnings
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

dir, port, tlsport, user, password = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
mail = dir + "/mail"
count = [0]

def context():
    # A context that serves and that the controller's own start-up probe can also use.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        c = ssl.SSLContext(ssl.PROTOCOL_TLS)
    c.load_cert_chain(dir + "/cert.pem", dir + "/key.pem")
    return c

def write(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.rename(path + ".part", path)

class Store:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        n = "%03d" % count[0]
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        lines = ["from: " + envelope.mail_from]
        lines += ["to: " + r for r in envelope.rcpt_tos]
        lines.append("subject: " + str(message["subject"]))
        for i, part in enumerate(message.iter_attachments()):
            name = "%s-%d.bin" % (n, i)
            write(mail + "/" + name, part.get_payload(decode=True))
            lines.append("attachment: %s\t%s\t%s" % (part.get_filename(), part.get_content_type(), name))
        write(mail + "/" + n + ".eml", raw)
        # Last: a test that sees N.txt sees everything of message N.
        write(mail + "/" + n + ".txt", ("\n".join(lines) + "\n").encode("utf-8"))
        return "250 Message accepted for delivery"

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == user.encode() \
        and auth_data.password == password.encode()
    return AuthResult(success=ok, handled=False)

starttls = Controller(Store(), hostname="127.0.0.1", port=port, tls_context=context(),
                      require_starttls=True, authenticator=authenticator, auth_required=True,
                      auth_require_tls=True)
tls = Controller(Store(), hostname="127.0.0.1", port=tlsport, ssl_context=context(),
                 authenticator=authenticator, auth_required=True, auth_require_tls=False)
starttls.start()
tls.start()
print("SMTP server ready", flush=True)
while True:
    time.sleep(3600)
PY
  echo $! >"$dir/smtp.pid"
  wait_for_port "$port" "SMTP server" "$dir/smtp.log" && wait_for_port "$tlsport" "SMTP server" "$dir/smtp.log"
}

smtp_stop() {
  local dir=$1
  if [ -f "$dir/smtp.pid" ]; then
    kill "$(cat "$dir/smtp.pid")" 2>/dev/null || true
    rm -f "$dir/smtp.pid"
  fi
  rm -rf "$dir/mail"
}

VEXA_SMTP_DIR=${build:-/tmp}/test-smtp
smtp_stop "$VEXA_SMTP_DIR"
mkdir -p "$VEXA_SMTP_DIR"
export VEXA_SMTP_PORT=$(free_port)
export VEXA_SMTPS_PORT=$(free_port)
export VEXA_SMTP_USER=reports
export VEXA_SMTP_PASSWORD=vexa-smtp
export VEXA_SMTP_CA=$VEXA_SMTP_DIR/cert.pem
export VEXA_SMTP_MAIL=$VEXA_SMTP_DIR/mail
export VEXA_SMTP_LOG=$VEXA_SMTP_DIR/smtp.log
smtp_start "$VEXA_SMTP_DIR" "$VEXA_SMTP_PORT" "$VEXA_SMTPS_PORT" "$VEXA_SMTP_USER" "$VEXA_SMTP_PASSWORD"
stops+=("smtp_stop '$VEXA_SMTP_DIR'")
