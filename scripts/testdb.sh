#!/usr/bin/env bash
# A throwaway MariaDB server on loopback with TLS, for tests and the demo.
#
#   testdb.sh start DIR               make certificates, a fresh data folder, start the server, write DIR/env.sh
#   testdb.sh stop DIR                stop the server started from DIR (quiet when none runs)
#   testdb.sh load DIR [extra.sql ...] recreate Talvoro and Talvoro_GUI, load db/schema.sql, db/procedures.sql, extras
#   testdb.sh sql DIR [client args]   mariadb client as admin over the Unix socket (stdin passes through)
#
# Everything lives in DIR; nothing outside it is touched. `start` throws away a previous data folder in DIR.
# Needs mariadb-server, mariadb-client and openssl (scripts/install-deps.sh); the server runs as the calling user.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
START_TIMEOUT=60
STOP_TIMEOUT=30
PORT_ATTEMPTS=5

die() { echo "testdb: $*" >&2; exit 1; }
note() { echo "testdb: $*" >&2; }

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"

find_server() {
  local c
  for c in mariadbd mysqld /usr/sbin/mariadbd /usr/sbin/mysqld; do
    if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return; fi
  done
  die "no mariadbd found (run scripts/install-deps.sh)"
}

# Prints the pid from DIR/mysqld.pid if that process is alive and is a MariaDB server; a reused pid does not count.
running_pid() {
  local pidfile="$1/mysqld.pid" pid
  [ -s "$pidfile" ] || return 1
  pid="$(tr -dc '0-9' <"$pidfile")"
  [ -n "$pid" ] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -Eq '(mariadbd|mysqld)' || return 1
  echo "$pid"
}

# A TCP port nobody listens on right now. Another process may still take it before the server binds;
# start_server then retries with a new one.
free_port() {
  if command -v python3 >/dev/null 2>&1; then
    python3 - <<'EOF' && return
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
EOF
  fi
  local port
  for _ in $(seq 1 50); do
    # Below the kernel's ephemeral range so outgoing connections do not collide with it.
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  die "no free TCP port found"
}

abs_dir() {
  local d="$1"
  [ -n "$d" ] || usage
  case "$d" in
    /*) ;;
    *) d="$PWD/$d" ;;
  esac
  echo "${d%/}"
}

client() {
  local dir="$1"; shift
  [ -f "$dir/client.cnf" ] || die "no $dir/client.cnf: was the server started with 'testdb.sh start $dir'?"
  # --defaults-file (not -extra-) keeps the machine's /etc/mysql settings out of the way.
  mariadb --defaults-file="$dir/client.cnf" --default-character-set=utf8mb4 "$@"
}

make_certs() {
  local dir="$1" days=5
  local tmp="$dir/certs.tmp"
  rm -rf "$tmp"
  mkdir -p "$tmp"

  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" \
    -keyout "$dir/ca-key.pem" -out "$dir/ca.pem" \
    -subj "/O=Talvoro Test/CN=Talvoro Test CA $(date +%s)-$$" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$tmp/openssl.log" \
    || { cat "$tmp/openssl.log" >&2; die "cannot create the test CA"; }

  openssl req -new -newkey rsa:2048 -nodes -sha256 \
    -keyout "$dir/server-key.pem" -out "$tmp/server.csr" \
    -subj "/O=Talvoro Test/CN=localhost" 2>"$tmp/openssl.log" \
    || { cat "$tmp/openssl.log" >&2; die "cannot create the server key"; }

  cat >"$tmp/server.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
  openssl x509 -req -sha256 -days "$days" -in "$tmp/server.csr" \
    -CA "$dir/ca.pem" -CAkey "$dir/ca-key.pem" -CAcreateserial -CAserial "$tmp/ca.srl" \
    -extfile "$tmp/server.ext" -out "$dir/server-cert.pem" 2>"$tmp/openssl.log" \
    || { cat "$tmp/openssl.log" >&2; die "cannot sign the server certificate"; }

  # Never used by the server: a certificate chain from it must be refused.
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" \
    -keyout "$tmp/other-ca-key.pem" -out "$dir/other-ca.pem" \
    -subj "/O=Talvoro Other/CN=Talvoro Unrelated CA $(date +%s)-$$" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>"$tmp/openssl.log" \
    || { cat "$tmp/openssl.log" >&2; die "cannot create the unrelated CA"; }

  openssl verify -CAfile "$dir/ca.pem" "$dir/server-cert.pem" >/dev/null \
    || die "the server certificate does not verify against the test CA"
  chmod 600 "$dir/ca-key.pem" "$dir/server-key.pem"
  rm -rf "$tmp"
}

# Starts mariadbd on a fresh port; retries when the port was taken in the meantime.
start_server() {
  local dir="$1" server="$2" attempt port pid logsize deadline
  local -a user_opt=()
  [ "$(id -u)" -ne 0 ] || user_opt=(--user=root)

  for ((attempt = 1; attempt <= PORT_ATTEMPTS; attempt++)); do
    port="$(free_port)"
    logsize=0
    [ -f "$dir/mysqld.log" ] && logsize="$(stat -c %s "$dir/mysqld.log")"

    # setsid + redirections: the server outlives this shell and holds none of the caller's pipes.
    setsid "$server" --no-defaults \
      "${user_opt[@]}" \
      --datadir="$dir/data" \
      --tmpdir="$dir/tmp" \
      --socket="$dir/mysqld.sock" \
      --pid-file="$dir/mysqld.pid" \
      --port="$port" \
      --bind-address=127.0.0.1 \
      --ssl-ca="$dir/ca.pem" \
      --ssl-cert="$dir/server-cert.pem" \
      --ssl-key="$dir/server-key.pem" \
      --require-secure-transport=ON \
      --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci \
      --max-allowed-packet=64M \
      --innodb-buffer-pool-size=256M \
      --skip-name-resolve \
      --event-scheduler=ON \
      --log-error="$dir/mysqld.log" \
      </dev/null >>"$dir/mysqld.out" 2>&1 &
    pid=$!

    deadline=$((SECONDS + START_TIMEOUT))
    while :; do
      if client "$dir" --connect-timeout=2 -N -e 'SELECT 1' >/dev/null 2>&1; then
        echo "$port"
        return 0
      fi
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
        if tail -c +"$((logsize + 1))" "$dir/mysqld.log" 2>/dev/null | grep -Eq 'Address already in use|errno: 98|error: 98'; then
          note "port $port was taken, trying another"
          continue 2
        fi
        break
      fi
      if [ "$SECONDS" -ge "$deadline" ]; then
        note "server did not answer within ${START_TIMEOUT}s"
        kill -TERM "$pid" 2>/dev/null || true
        sleep 2
        kill -KILL "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.2
    done
    echo "testdb: the server did not start; end of $dir/mysqld.log:" >&2
    tail -n 40 "$dir/mysqld.log" >&2 2>/dev/null || true
    [ -s "$dir/mysqld.out" ] && tail -n 10 "$dir/mysqld.out" >&2
    return 1
  done
  note "gave up after $PORT_ATTEMPTS ports"
  return 1
}

write_client_cnf() {
  local dir="$1" pass="${2:-}"
  (
    umask 077
    {
      echo "[client]"
      echo "user=root"
      [ -z "$pass" ] || echo "password=$pass"
      echo "socket=$dir/mysqld.sock"
      echo "protocol=socket"
    } >"$dir/client.cnf"
  )
  chmod 600 "$dir/client.cnf"
}

cmd_start() {
  local dir; dir="$(abs_dir "${1:-}")"
  local server; server="$(find_server)"
  command -v mariadb-install-db >/dev/null 2>&1 || die "no mariadb-install-db found (run scripts/install-deps.sh)"
  command -v mariadb >/dev/null 2>&1 || die "no mariadb client found (run scripts/install-deps.sh)"
  command -v openssl >/dev/null 2>&1 || die "no openssl found (run scripts/install-deps.sh)"

  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    chmod 700 "$dir"
  fi
  local pid
  if pid="$(running_pid "$dir")"; then
    die "a server from $dir is already running (pid $pid); stop it first with: $0 stop $dir"
  fi
  # sun_path holds 107 bytes plus the terminator.
  if [ "${#dir}" -gt 90 ]; then
    die "folder path too long for a Unix socket (${#dir} characters): $dir"
  fi

  # A fresh server every time: only the files this script owns are removed.
  rm -rf "$dir/data" "$dir/tmp" "$dir/certs.tmp"
  rm -f "$dir"/{mysqld.sock,mysqld.sock.lock,mysqld.pid,mysqld.log,mysqld.out,install.log,env.sh,client.cnf} \
        "$dir"/{ca.pem,ca-key.pem,server-cert.pem,server-key.pem,other-ca.pem}

  local t0=$SECONDS
  make_certs "$dir"

  local -a user_opt=()
  [ "$(id -u)" -ne 0 ] || user_opt=(--user=root)
  # Each server keeps its temporary tables in its own folder: a server starting up removes every leftover one it
  # finds, including those of another server installing beside it.
  mkdir -p "$dir/tmp"
  if ! mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
        --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
        >"$dir/install.log" 2>&1; then
    tail -n 40 "$dir/install.log" >&2
    die "mariadb-install-db failed (log: $dir/install.log)"
  fi

  # root has no password until the server is up; the socket is the only way in.
  write_client_cnf "$dir"
  local port
  port="$(start_server "$dir" "$server")" || die "cannot start the test server"

  local app_pass admin_pass root_pass
  app_pass="$(openssl rand -hex 16)"
  admin_pass="$(openssl rand -hex 16)"
  root_pass="$(openssl rand -hex 16)"

  local h sql=""
  for h in '%' '127.0.0.1' 'localhost'; do
    sql+="CREATE USER 'talvoro_app'@'$h' IDENTIFIED BY '$app_pass' REQUIRE SSL;"
    # The underscore is a wildcard in grants: escape it so only these two databases match.
    sql+="GRANT ALL PRIVILEGES ON \`Talvoro\`.* TO 'talvoro_app'@'$h';"
    sql+="GRANT ALL PRIVILEGES ON \`Talvoro\\_GUI\`.* TO 'talvoro_app'@'$h';"
    sql+="CREATE USER 'talvoro_admin'@'$h' IDENTIFIED BY '$admin_pass' REQUIRE SSL;"
    sql+="GRANT ALL PRIVILEGES ON *.* TO 'talvoro_admin'@'$h' WITH GRANT OPTION;"
  done
  # Only root@localhost stays (socket only under skip-name-resolve), and it gets a password.
  local extra
  extra="$(client "$dir" -N -B -e "SELECT CONCAT(QUOTE(User), '@', QUOTE(Host)) FROM mysql.global_priv
                                   WHERE (User = 'root' AND Host <> 'localhost') OR User = ''")" \
    || die "cannot list the default accounts"
  for h in $extra; do
    sql+="DROP USER $h;"
  done
  sql+="ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_pass';"
  if ! client "$dir" -e "$sql"; then
    cmd_stop "$dir" >/dev/null 2>&1 || true
    die "cannot create the accounts"
  fi
  write_client_cnf "$dir" "$root_pass"

  (
    umask 077
    {
      echo "# Written by scripts/testdb.sh; source it to reach the test server."
      printf 'export TALVORO_TEST_DB_DIR=%q\n' "$dir"
      printf 'export TALVORO_TEST_DB_HOST=%q\n' "127.0.0.1"
      printf 'export TALVORO_TEST_DB_PORT=%q\n' "$port"
      printf 'export TALVORO_TEST_DB_SOCKET=%q\n' "$dir/mysqld.sock"
      printf 'export TALVORO_TEST_DB_USER=%q\n' "talvoro_app"
      printf 'export TALVORO_TEST_DB_PASS=%q\n' "$app_pass"
      printf 'export TALVORO_TEST_DB_ADMIN_USER=%q\n' "talvoro_admin"
      printf 'export TALVORO_TEST_DB_ADMIN_PASS=%q\n' "$admin_pass"
      printf 'export TALVORO_TEST_DB_CA=%q\n' "$dir/ca.pem"
      printf 'export TALVORO_TEST_DB_OTHER_CA=%q\n' "$dir/other-ca.pem"
      printf 'export SSL_CERT_FILE=%q\n' "$dir/ca.pem"
      printf 'export TALVORO_TEST_DB_CLIENT_CNF=%q\n' "$dir/client.cnf"
    } >"$dir/env.sh"
  )
  chmod 600 "$dir/env.sh"

  note "server up on 127.0.0.1:$port (pid $(running_pid "$dir" || echo '?'), $((SECONDS - t0))s); source $dir/env.sh"
}

cmd_stop() {
  local dir; dir="$(abs_dir "${1:-}")"
  local pid
  if ! pid="$(running_pid "$dir")"; then
    rm -f "$dir/mysqld.pid" 2>/dev/null || true
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || true
  local deadline=$((SECONDS + STOP_TIMEOUT))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      note "server (pid $pid) did not stop within ${STOP_TIMEOUT}s; killing it"
      kill -KILL "$pid" 2>/dev/null || true
      # A SIGKILLed process is gone once the kernel reaps it; do not wait forever for that.
      local n=0
      while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 50 ]; do
        sleep 0.1
        n=$((n + 1))
      done
      break
    fi
    sleep 0.1
  done
  rm -f "$dir/mysqld.pid"
}

cmd_load() {
  local dir; dir="$(abs_dir "${1:-}")"
  shift || true
  running_pid "$dir" >/dev/null || die "no server from $dir is running"

  local schema="$ROOT/db/schema.sql" procs="$ROOT/db/procedures.sql" f
  [ -f "$schema" ] || die "missing $schema"
  for f in "$@"; do
    [ -f "$f" ] || die "missing $f"
  done

  client "$dir" -e "
    DROP DATABASE IF EXISTS \`Talvoro\`;
    DROP DATABASE IF EXISTS \`Talvoro_GUI\`;
    CREATE DATABASE \`Talvoro\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
    CREATE DATABASE \`Talvoro_GUI\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" \
    || die "cannot recreate the databases"

  local -a files=("$schema")
  [ ! -f "$procs" ] || files+=("$procs")
  files+=("$@")
  for f in "${files[@]}"; do
    # Talvoro is the default database; files may still USE another one or name it explicitly.
    client "$dir" Talvoro <"$f" || die "loading $f failed"
  done
  note "loaded ${files[*]}"
}

cmd_sql() {
  local dir; dir="$(abs_dir "${1:-}")"
  shift || true
  running_pid "$dir" >/dev/null || die "no server from $dir is running"
  [ -f "$dir/client.cnf" ] || die "no $dir/client.cnf"
  exec mariadb --defaults-file="$dir/client.cnf" --default-character-set=utf8mb4 "$@"
}

[ $# -ge 2 ] || usage
command="$1"; shift
case "$command" in
  start) [ $# -eq 1 ] || usage; cmd_start "$1" ;;
  stop) [ $# -eq 1 ] || usage; cmd_stop "$1" ;;
  load) cmd_load "$@" ;;
  sql) cmd_sql "$@" ;;
  *) usage ;;
esac
