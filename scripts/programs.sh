# Sourced by the scripts: finds a program wherever Debian installs it. Server programs
# (mariadbd, cupsd, lpadmin, sshd, vsftpd) live in /usr/sbin, which is not on an ordinary
# user's PATH, so the system folders are searched after the caller's PATH.
#   program NAME   prints the program's path, or says "NAME not found" on stderr and fails
program() {
  local name=$1 dir
  if command -v "$name" >/dev/null 2>&1; then
    command -v "$name"
    return 0
  fi
  for dir in /usr/sbin /sbin /usr/local/sbin /usr/bin /bin /usr/local/bin; do
    if [ -x "$dir/$name" ]; then
      echo "$dir/$name"
      return 0
    fi
  done
  echo "$name not found" >&2
  return 1
}
