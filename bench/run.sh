#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks (not part of the test command: slow and noisy).
# About thirteen minutes: the real-time ones wait for the emulated line as a
# user waits for the display. Each notes the machine's load first, because
# another job on the same cores shows up in every real-time figure. Two runs
# have a build of the whole project beside them on purpose, on every core.
# Runs them all, then repeats the CPU of a 1 MiB copy per transport from
# each real-time run, and exits 1 when any figure missed its target.
#
#   bash bench/run.sh            # build dir: build/bench
#   DOTLINK_BENCH_BUILD=build/x bash bench/run.sh
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 2
build="${DOTLINK_BENCH_BUILD:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOTLINK_BUILD_TESTS=OFF >/dev/null ||
  exit 2
cmake --build "$build" -j "$(nproc)" --target all benchmarks || exit 2
bin="$build/bench"
failed=()

run() {
  local name="$1"
  shift
  echo
  echo "== $name    [$(date -u '+%Y-%m-%d %H:%M') UTC, load:$(uptime | sed 's/.*load average://')]"
  "$@" || failed+=("$name")
}

# Load beside a run: a Release build of the whole project in a tree of its
# own, without ccache, on every core, made again from clean until stopped.
# Linux shares the cores out by session first (autogroups): a build started
# in another terminal has a session of its own, one started in the same
# shell shares the benchmark's. `start_load own` and `start_load shared`.
load_tree="$build/load-build"
load_pid=""
start_load() {
  rm -rf "$load_tree"
  cmake -S . -B "$load_tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOTLINK_CCACHE=OFF \
    >/dev/null || return 1
  local loop="while :; do cmake --build '$load_tree' -j $(nproc) >/dev/null 2>&1;
    cmake --build '$load_tree' --target clean >/dev/null 2>&1; done"
  # A process group of its own either way, so that stopping it stops its
  # compilers too (ninja passes the signal on to them).
  if [ "$1" = own ]; then
    setsid bash -c "$loop" &
    load_pid=$!
  else
    set -m
    bash -c "$loop" &
    load_pid=$!
    set +m
  fi
  sleep 1
  if [ "$(ps -o pgid= -p "$load_pid" | tr -d ' ')" != "$load_pid" ]; then
    stop_load
    return 1
  fi
  sleep 14 # until the compilers run
}
stop_load() {
  [ -n "$load_pid" ] || return 0
  kill -- "-$load_pid" 2>/dev/null
  for _ in $(seq 50); do # until every process of the group has gone
    kill -0 -- "-$load_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL -- "-$load_pid" 2>/dev/null
  wait "$load_pid" 2>/dev/null
  load_pid=""
  rm -rf "$load_tree"
}
trap stop_load EXIT

# The real-time benchmark, its closing lines on the 1 MiB copy kept (one per
# transport) for the summary at the end.
copy_lines=()
run_realtime() {
  local name="$1" label load
  load="$(cut -d' ' -f1 /proc/loadavg)"
  label="$2, load $load at its start"
  shift 2
  local out="$build/realtime.out"
  : >"$out"
  # shellcheck disable=SC2016 # expanded by the inner shell
  run "$name" bash -o pipefail -c '"$@" | tee "$0"' "$out" "$bin/dotlink-bench-realtime" "$@"
  local line
  while IFS= read -r line; do
    copy_lines+=("$line ($label)")
  done < <(grep '^1 MiB copy over ' "$out")
}

# The share of every core that was busy between two readings of /proc/stat.
cpu_ticks() { awk '/^cpu /{print $2+$3+$4+$7+$8, $2+$3+$4+$5+$6+$7+$8}' /proc/stat; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
run "protocol floor, virtual time" "$bin/dotlink-bench-floor"
run_realtime "real time over the emulated bridge" "quiet machine"
run "hold-ups: what a transfer survives, what a retry costs (virtual time)" \
  "$bin/dotlink-bench-hold-up"
for session in own shared; do
  if start_load "$session"; then
    read -r busy0 all0 < <(cpu_ticks)
    run_realtime "real time over the emulated bridge, beside a build on every core ($session session)" \
      "beside a build, $session session" --under-load
    read -r busy1 all1 < <(cpu_ticks)
    echo "the cores were busy $(((busy1 - busy0) * 100 / (all1 - all0))) % of that run"
    stop_load
  else
    failed+=("the build beside the run ($session session) did not start")
  fi
done
export QT_QPA_PLATFORM=offscreen
run "the window (offscreen)" sh -c "'$bin/dotlink-bench-window' 2>/dev/null"
run "the window's paste of five files (offscreen, real time)" \
  sh -c "'$bin/dotlink-bench-window-batch' 2>/dev/null"
run "the window during a 1 MiB copy (offscreen, real time)" \
  sh -c "'$bin/dotlink-bench-window-stall' 2>/dev/null"
run "a user browsing 20 directories, listing ahead on and off (offscreen, virtual time)" \
  sh -c "'$bin/dotlink-bench-browse' 2>/dev/null"
run "start of dotlink --simulate (offscreen)" "$bin/dotlink-bench-start"
if command -v xvfb-run >/dev/null && command -v dbus-run-session >/dev/null; then
  # A real X server and a session bus, as on a desktop.
  run "start of dotlink --simulate (Xvfb, xcb, session bus)" \
    xvfb-run -a dbus-run-session -- env QT_QPA_PLATFORM=xcb "$bin/dotlink-bench-start"
fi

echo
echo "CPU of a 1 MiB copy, per transport:"
if [ ${#copy_lines[@]} -ne 0 ]; then
  printf '  %s\n' "${copy_lines[@]}"
else
  echo "  (no real-time run finished)"
fi
echo
if [ ${#failed[@]} -ne 0 ]; then
  printf 'missed a target: %s\n' "${failed[@]}"
  exit 1
fi
echo "every figure met its target"
