# Shell functions that start the test services and stop them again; sourced by test.sh and
# bench.sh after they made their work folder $work. Each start function sets the environment
# variables the programs read and records what to stop in pids/pgdata.

pids=()
pgdata=""

# Stops what was started and removes $work; the scripts' EXIT trap, so it runs on failure too.
stop_services() {
  set +e
  if [ -n "$pgdata" ] && [ -f "$pgdata/postmaster.pid" ]; then
    echo "== stopping PostgreSQL"
    su postgres -s /bin/sh -c "/usr/lib/postgresql/15/bin/pg_ctl -D '$pgdata' -m immediate stop" >/dev/null 2>&1
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}

free_port() {
  local port=$1
  while (echo >/dev/tcp/127.0.0.1/"$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

# A throwaway cluster owned by the postgres account (initdb refuses root), trust on loopback.
# Exports BREVIX_TEST_ODBC (an ODBC connection string to its admin database), ODBCSYSINI
# (a private driver list naming psqlODBC; the system one turns on per-process trace files) and
# BREVIX_TEST_PGLOG (the server's log, where a test that turns on log_statement for its database
# reads the statements it received).
start_postgres() {
  local work=$1
  local bin=/usr/lib/postgresql/15/bin
  local port
  port=$(free_port 54329)
  pgdata="$work/pg"
  mkdir -p "$pgdata" "$work/pgsock" "$work/odbc"
  chown postgres:postgres "$pgdata" "$work/pgsock"
  echo "== starting PostgreSQL on 127.0.0.1:$port"
  su postgres -s /bin/sh -c "$bin/initdb -D '$pgdata' -U postgres --auth=trust -E UTF8 --locale=C.UTF-8" >"$work/initdb.log" 2>&1 \
    || { cat "$work/initdb.log"; return 1; }
  # No autovacuum: its workers lock a table now and then on their own schedule, and a test that
  # takes a table lock without waiting (as a till does) would then pass or fail by the clock.
  su postgres -s /bin/sh -c "$bin/pg_ctl -D '$pgdata' -l '$work/pgsock/pg.log' -w -o \"-p $port -k '$work/pgsock' -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c max_connections=200 -c autovacuum=off\" start" >/dev/null \
    || { cat "$work/pgsock/pg.log"; return 1; }
  local lib=/usr/lib/x86_64-linux-gnu/odbc
  cat >"$work/odbc/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$lib/psqlodbcw.so
Setup=$lib/libodbcpsqlS.so

[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI)
Driver=$lib/psqlodbca.so

[FreeTDS]
Description=FreeTDS for SQL Server
Driver=$lib/libtdsodbc.so

[MDBTools]
Description=MDB Tools (reads Access files), its Unicode library
Driver=$lib/libmdbodbcW.so
INI
  : >"$work/odbc/odbc.ini"
  export ODBCSYSINI="$work/odbc"
  export ODBCINI="$work/odbc/odbc.ini"
  export BREVIX_TEST_ODBC="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=postgres;Uid=postgres;Pwd=;"
  export BREVIX_TEST_PGPORT=$port
  export BREVIX_TEST_PGLOG="$work/pgsock/pg.log"
}

# A virtual display without a window manager, for the end-to-end tests. Exports BREVIX_TEST_DISPLAY.
start_xvfb() {
  local work=$1
  local n=91
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "== starting Xvfb on :$n"
  # -noreset: by default the server resets when its last client leaves, and a program that
  # connects during the reset (the next end-to-end test's) is refused.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  export BREVIX_TEST_DISPLAY=":$n"
}
