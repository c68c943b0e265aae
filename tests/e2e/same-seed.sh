#!/bin/sh
# One scenario three times: seed 1 twice, then seed 2. Both seed-1 runs must print the same probe
# lines, frame numbers and all, and capture the same frame at every checkpoint; seed 2 must draw
# another frame at the last checkpoint (the deployment's random places).
#   same-seed.sh DRIVER WORK BUNDLE SCENARIO GOLDENS
driver=$1 work=$2 bundle=$3 scenario=$4 goldens=$5
mkdir -p "$work" || exit 1
run() {
  if ! "$driver" --work "$work/$1" --bundle "$bundle" --skip-build --goldens "$goldens" --seed "$2" \
      --scenario "$scenario" > "$work/$1.out"; then
    cat "$work/$1.out"
    echo "same-seed: run $1 (seed $2) failed"
    exit 1
  fi
  grep '^probe: ' "$work/$1/output.txt" > "$work/$1.probe"
  # "<name> <hash>": the frame's path names the run's own folder.
  sed -n 's/^e2e: checkpoint \([^ ]*\) .* hash \([0-9a-f]*\)$/\1 \2/p' "$work/$1.out" > "$work/$1.hash"
}
run a 1
run b 1
run c 2
if [ ! -s "$work/a.hash" ]; then
  echo "same-seed: the scenario has no checkpoint"
  exit 1
fi
if ! diff "$work/a.probe" "$work/b.probe"; then
  echo "same-seed: the probe lines of two runs with seed 1 differ"
  exit 1
fi
if ! diff "$work/a.hash" "$work/b.hash"; then
  echo "same-seed: the checkpoint frames of two runs with seed 1 differ"
  exit 1
fi
if [ "$(tail -n 1 "$work/a.hash")" = "$(tail -n 1 "$work/c.hash")" ]; then
  echo "same-seed: seed 2 drew the same last checkpoint frame as seed 1: $(tail -n 1 "$work/a.hash")"
  exit 1
fi
cat "$work/a.hash"
echo "same-seed: seed 1 twice gave the same probe lines and frames; seed 2 another deployment"
