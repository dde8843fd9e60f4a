#!/usr/bin/env bash
# Starts a real single-node Slurm cluster on this machine (munged, slurmctld and slurmd, every
# path in a temporary folder, free ports), runs tools/slurm-simulate.sh as a 4-task array job
# with its dependent merge, and checks that the merged report is byte for byte the report of the
# same simulation run unsharded. The daemons are stopped and the folder removed at the end.
#
#   tests/slurm/array_job_test.sh POPFIELD_BINARY
#
# Needs root (slurmd starts the jobs) and Debian's slurm-wlm and munge; exits 77 (skipped) when
# not root.
set -euo pipefail
popfield="$(realpath "${1:?usage: $0 POPFIELD_BINARY}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: a single-node Slurm runs its daemons as root" >&2
  exit 77
fi
for tool in munged mungekey slurmctld slurmd sbatch scontrol; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: install slurm-wlm and munge (tools/debian-packages.txt)" >&2
    exit 1
  }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/popfield-slurm-XXXXXX")"
pids=()
array="" merge=""
cleanup() {
  local status=$?
  # Jobs still running (a failed check) end before the daemons that would clean up after them.
  if [[ -n $array$merge ]]; then
    scancel $array $merge 2>/dev/null || true
    for _ in $(seq 50); do
      [[ -z $(squeue -h -j "${array:-0},${merge:-0}" 2>/dev/null) ]] && break
      sleep 0.1
    done
  fi
  # Only the daemons this test started, newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if ((status != 0)); then
    for log in "$work"/log/*.log "$work"/sim/logs/*.log; do
      [[ -f $log ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{munge,state,spool,log,run}
# munged wants its socket's folder open to every user and writable by its owner alone.
chmod 0700 "$work"
chmod 0755 "$work/munge"

# munge: a key of its own and its socket in the folder.
mungekey --create --keyfile="$work/munge/munge.key" 2>>"$work/log/munged.log"
munged --foreground --force --key-file="$work/munge/munge.key" \
  --socket="$work/munge/munge.socket" --pid-file="$work/run/munged.pid" \
  --log-file="$work/log/munged.log" --seed-file="$work/munge/munged.seed" \
  2>>"$work/log/munged.log" &
pids+=($!)
for _ in $(seq 100); do [[ -S $work/munge/munge.socket ]] && break; sleep 0.1; done
[[ -S $work/munge/munge.socket ]] || { echo "munged did not start" >&2; exit 1; }

# Two ports nothing listens on (a connection to them is refused), from the range above the
# usual fixed services.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    [[ $port != "${1:-}" ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  done
  echo "$port"
}
ctld_port="$(free_port)"
node_port="$(free_port "$ctld_port")"
host="$(hostname -s)"
cpus="$(nproc)"
# The daemons talk over the loopback address, whatever the host's name resolves to.
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=popfield-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/munge.socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

# In the foreground, so that $! is the daemon itself; they log to their files (slurmd's lines
# about a missing PMIx library are harmless).
slurmctld -D -c -f "$SLURM_CONF" 2>>"$work/log/slurmctld.log" &
pids+=($!)
slurmd -D -f "$SLURM_CONF" 2>>"$work/log/slurmd.log" &
pids+=($!)
for _ in $(seq 300); do
  scontrol show node "$host" 2>/dev/null | grep -q -E "State=IDLE" && break
  sleep 0.1
done
scontrol show node "$host" | grep -q "State=IDLE" || { echo "the node did not come up" >&2; exit 1; }

# The simulation, small enough for the test build: 2 workers per task, so that four tasks side
# by side do not start a worker per CPU each.
simulation=(--stages 0-3 --runs 2 --seed 11 --give-up 60 --jobs 2)
started=$SECONDS
read -r array merge < <("$root/tools/slurm-simulate.sh" --tasks 4 --out "$work/sim" \
  --program "$popfield" -- "${simulation[@]}")
"$popfield" simulate "${simulation[@]}" --out "$work/whole" 2>/dev/null

# Wait for the merge (and so every shard) to end; slurmctld keeps an ended job's record for
# MinJobAge (five minutes), long enough to read its state.
state=""
for _ in $(seq 1200); do
  state="$(scontrol show job "$merge" 2>/dev/null | grep -o -E 'JobState=[A-Z_]+' || true)"
  [[ $state =~ COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY ]] && break
  sleep 0.1
done
echo "array job $array and merge job $merge: $state after $((SECONDS - started)) s" >&2
[[ $state == JobState=COMPLETED ]] || { echo "the merge job did not complete" >&2; exit 1; }
for k in 1 2 3 4; do
  grep -q '"index": '"$k" "$work/sim/shards/$k/summary.json" ||
    { echo "shard $k did not play its own slice" >&2; exit 1; }
done
for file in stages.csv summary.json plays.csv balance.svg; do
  cmp "$work/whole/$file" "$work/sim/report/$file" ||
    { echo "the merged $file differs from the unsharded run's" >&2; exit 1; }
done
# The folder holds this sweep: another one there would resume these shards as its own.
if "$root/tools/slurm-simulate.sh" --tasks 4 --out "$work/sim" --program "$popfield" -- \
  --stages 0-3 --runs 3 --seed 11 2>/dev/null; then
  echo "a second sweep into the same folder was not refused" >&2
  exit 1
fi
echo "the merged report of 4 array tasks is the unsharded report" >&2
