#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster: made in a temporary
# folder, owned by the postgres user when run as root, listening on a free
# loopback port, and removed when the command ends (or fails, or is
# interrupted). The command finds it in JYX_TEST_POSTGRES, a connection
# string in keyword form, which the record server's tests and benchmark use.
#
#   scripts/with-postgres.sh ctest --test-dir build -R record
#   JYX_PG_DURABLE=1 scripts/with-postgres.sh build/bin/upload_bench   # flushes like a real server
#
# Without PostgreSQL's programs (Debian package postgresql) the command runs
# without a cluster and the database tests skip, saying so; under CI that is
# an error.
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  if [ -n "${CI:-}" ]; then
    echo "with-postgres: PostgreSQL is not installed (scripts/install-deps.sh --tests installs it)" >&2
    exit 1
  fi
  echo "with-postgres: PostgreSQL is not installed; running without it" >&2
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/jyx-pg.XXXXXX")
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # initdb refuses to run as root.
  chown postgres: "$dir"
  # Its own folder as working folder: the caller's may be closed to postgres.
  as_owner=(runuser -u postgres -- env -C "$dir")
fi

stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C \
  --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }

# Tests want speed; a benchmark compares flushed writes with flushed writes.
if [ -n "${JYX_PG_DURABLE:-}" ]; then
  flush=(-c fsync=on -c synchronous_commit=on)
else
  flush=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
fi

# A free port: one nothing answers on; should another process take it before
# the server binds, the start fails and the next one is tried.
started=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    continue
  fi
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir \
           -c max_connections=300 ${flush[*]}" start >/dev/null; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  echo "with-postgres: the cluster did not start" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
fi

export JYX_TEST_POSTGRES="host=127.0.0.1 port=$port user=postgres dbname=postgres"
echo "with-postgres: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port" >&2
status=0
"$@" || status=$?
exit "$status"
