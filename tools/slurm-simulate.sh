#!/usr/bin/env bash
# A balance simulation as a Slurm array job: one shard of the plays per array task, and a merge
# job that starts once every task has ended well (afterok) and writes the report an unsharded run
# would have written.
#
#   tools/slurm-simulate.sh --tasks N --out DIR [--program PATH] [--wait] [SBATCH_OPTION...] \
#       -- SIMULATE_OPTION...
#
# SIMULATE_OPTIONs are those of `popfield simulate` except --shard and --out, which each task gets
# from its array index: --stages, --runs, --seed, --aim-error, --give-up, --jobs (by default the
# CPUs Slurm gives the task). SBATCH_OPTIONs (--partition=..., --time=..., --cpus-per-task=...)
# go to both submissions. DIR must be on a file system every node sees; in it: shards/K (task
# K's report), logs/, report/ and the sweep's options. A task stopped by its time limit keeps
# its finished plays, and its merge does not start; the same command again resumes every shard
# (a finished one has nothing left to play) and merges. DIR holds one sweep: other options are
# refused there. --wait returns when the merge has ended, with its exit status. PATH defaults to
# build/dev/popfield of this checkout.
#SBATCH --job-name=popfield-sim
set -euo pipefail

mode="${1:-}"
if [[ $mode == shard || $mode == merge ]]; then
  # Inside a job: the arguments the submission gave.
  shift
  tasks="$1" out="$2" program="$3"
  shift 3
  if [[ $mode == shard ]]; then
    task="${SLURM_ARRAY_TASK_ID:?a shard runs as an array task}"
    dir="$out/shards/$task"
    if [[ -f $dir/summary.json ]]; then
      # Started before (requeued, or run again after a time limit): play only what is missing.
      exec "$program" simulate --resume "$dir"
    fi
    exec "$program" simulate "$@" --shard "$task/$tasks" --out "$dir"
  fi
  shards=()
  for ((k = 1; k <= tasks; ++k)); do shards+=("$out/shards/$k"); done
  exec "$program" simulate merge "${shards[@]}" --out "$out/report"
fi

usage() {
  echo "usage: $0 --tasks N --out DIR [--program PATH] [--wait] [SBATCH_OPTION...] -- SIMULATE_OPTION..." >&2
  exit 2
}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tasks="" out="" program="$root/build/dev/popfield" wait=() sbatch_options=()
while (($#)); do
  case "$1" in
    --tasks) tasks="${2:-}"; shift 2 || usage ;;
    --out) out="${2:-}"; shift 2 || usage ;;
    --program) program="${2:-}"; shift 2 || usage ;;
    --wait) wait=(--wait); shift ;;
    --) shift; break ;;
    *) sbatch_options+=("$1"); shift ;;
  esac
done
[[ $tasks =~ ^[1-9][0-9]*$ && -n $out ]] || usage
for option in "$@"; do
  case "$option" in
    --shard* | --out*) echo "$0: $option is set for each task; leave it out" >&2; exit 2 ;;
  esac
done
[[ -x $program ]] || { echo "$0: $program is not a built popfield (see --program)" >&2; exit 2; }
# Jobs start in the submission's directory on another node: every path absolute.
mkdir -p "$out/logs" "$out/shards"
out="$(cd "$out" && pwd)"
# A shard resumes what its folder holds, so a folder must not hold another sweep's shards.
options="$(printf '%q ' --tasks "$tasks" "$@")"
if [[ -f $out/options && $(<"$out/options") != "$options" ]]; then
  echo "$0: $out holds the sweep $(<"$out/options"); choose another --out" >&2
  exit 2
fi
printf '%s' "$options" >"$out/options"
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
self="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

array="$(sbatch --parsable --array="1-$tasks" --output="$out/logs/shard-%a.log" \
  "${sbatch_options[@]}" "$self" shard "$tasks" "$out" "$program" "$@")"
array="${array%%;*}"
echo "popfield: array job $array plays $tasks shards into $out/shards" >&2
merge="$(sbatch --parsable --job-name=popfield-merge --dependency="afterok:$array" \
  --kill-on-invalid-dep=yes --output="$out/logs/merge.log" "${wait[@]}" "${sbatch_options[@]}" \
  "$self" merge "$tasks" "$out" "$program")"
echo "popfield: merge job ${merge%%;*} writes $out/report once every shard has ended well" >&2
echo "${array} ${merge%%;*}"
