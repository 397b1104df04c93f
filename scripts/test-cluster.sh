#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for the tests of sponge-farm: munge and Slurm's
# two daemons, with their configuration, state, spool and logs in DIR, all the machine's
# processors as the node's. Needs root (the daemons run as root and munge as its user) and
# no systemd: each daemon is started by hand and stopped by the process id it wrote.
# Usage: scripts/test-cluster.sh start DIR    (installs what is missing; waits for the node)
#        scripts/test-cluster.sh stop DIR
#        scripts/test-cluster.sh env DIR      (prints SLURM_CONF=..., for the clients)
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
conf=$dir/slurm.conf

# Stops the process whose id is in the file, and waits for it to go.
stop_pid() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

case "$action" in
  env)
    echo "SLURM_CONF=$conf"
    ;;
  stop)
    stop_pid "$dir/slurmd.pid"
    stop_pid "$dir/slurmctld.pid"
    stop_pid "$dir/munged.pid"
    echo "test-cluster: stopped the cluster in $dir" >&2
    ;;
  start)
    if [ "$(id -u)" -ne 0 ]; then
      echo "test-cluster: the cluster's daemons need root" >&2
      exit 1
    fi
    scripts/install-deps.sh cluster
    # A cluster still running from before is stopped first: its ports are the new one's.
    "$0" stop "$dir" 2>/dev/null
    mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
    chown munge:munge "$dir/munge"
    chmod 700 "$dir/munge"
    [ -s /etc/munge/munge.key ] || runuser -u munge -- mungekey --create
    mkdir -p /run/munge /var/log/munge /var/lib/munge
    chown munge:munge /run/munge /var/log/munge /var/lib/munge
    runuser -u munge -- /usr/sbin/munged --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
      --seed-file="$dir/munge/munged.seed"
    for _ in $(seq 100); do [ -s "$dir/munge/munged.pid" ] && break; sleep 0.1; done
    cp "$dir/munge/munged.pid" "$dir/munged.pid"
    cat > "$conf" <<EOF
ClusterName=sponge-test
SlurmctldHost=localhost
SlurmUser=root
AuthType=auth/munge
ProctrackType=proctrack/pgid
TaskPlugin=task/none
ReturnToService=2
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
NodeName=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$conf
    /usr/sbin/slurmctld
    /usr/sbin/slurmd -N localhost
    # Up once the node is idle; a minute is far beyond what it takes.
    for _ in $(seq 600); do
      [ "$(sinfo -h -N -o %T 2>/dev/null)" = "idle" ] && break
      sleep 0.1
    done
    if [ "$(sinfo -h -N -o %T 2>/dev/null)" != "idle" ]; then
      echo "test-cluster: the node did not come up; see $dir/slurmctld.log and $dir/slurmd.log" >&2
      "$0" stop "$dir"
      exit 1
    fi
    echo "test-cluster: a one-node cluster of $(nproc) processors runs in $dir (SLURM_CONF=$conf)" >&2
    ;;
  *)
    echo "usage: $0 start|stop|env DIR" >&2
    exit 2
    ;;
esac
