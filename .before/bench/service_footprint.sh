#!/usr/bin/env bash
# Figures for the idle service: start-up time with many job files, resident memory,
# and processor use over a quiet minute. Loopback only; starts and stops its own service.
#   bench/service_footprint.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
svc="$build/service/VSLProSvc"
[ -x "$svc" ] || { echo "build $svc first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT

make_jobs() { # count folder
    mkdir -p "$2/jobs"
    for ((i = 0; i < $1; i++)); do
        printf '<Job Name="Job %d"><Main><Enabled>true</Enabled><RunTasksInOrder>true</RunTasksInOrder></Main>' "$i"
        printf '<TriggerList><Trigger Type="Countdown"><Enabled>true</Enabled><Hours>5</Hours><UnlimitedUse>true</UnlimitedUse></Trigger>'
        printf '<Trigger Type="ScheduleTime"><Enabled>true</Enabled><Mode>0</Mode><Time>03:00:00</Time><Day1>true</Day1><UnlimitedUse>true</UnlimitedUse></Trigger>'
        printf '<Trigger Type="CpuUsage"><Enabled>true</Enabled><ThresholdMark>99</ThresholdMark><TimeValue>10</TimeValue><TimeUnit>1</TimeUnit><UnlimitedUse>true</UnlimitedUse></Trigger></TriggerList>'
        printf '<TaskList><Task Type="RunProgram"><Enabled>true</Enabled><Path>/bin/true</Path><UnlimitedUse>true</UnlimitedUse></Task>'
        printf '<Task Type="RunProgram"><Enabled>true</Enabled><Path>/bin/true</Path><UnlimitedUse>true</UnlimitedUse></Task>'
        printf '<Task Type="RunProgram"><Enabled>true</Enabled><Path>/bin/true</Path><UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n'
    done | split -l 1 -a 4 -d --additional-suffix=.xml - "$2/jobs/"
}

run_service() { # folder
    local port=$((20000 + RANDOM % 20000))
    printf '<Settings><PortTCP>%d</PortTCP></Settings>\n' "$port" > "$1/settings.xml"
    mkdir -p "$1/run"
    local start=$(date +%s%N)
    VSLPRO_DATA_DIR="$1" VSLPRO_RUNTIME_DIR="$1/run" "$svc" -f > "$1/out.txt" 2>&1 &
    pid=$!
    until grep -q 'Listening on TCP' "$1/out.txt" 2>/dev/null; do
        kill -0 $pid 2>/dev/null || { cat "$1/out.txt"; exit 1; }
        sleep 0.01
    done
    startup_ms=$((($(date +%s%N) - start) / 1000000))
}

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

make_jobs 1000 "$work/big"
run_service "$work/big"
sleep 2
echo "1000 jobs: start-up to listening ${startup_ms} ms (includes 200 ms of probe priming), RSS $(rss_kb $pid) kB"
kill -TERM $pid; wait $pid || true

make_jobs 20 "$work/small"
run_service "$work/small"
sleep 2
t0=$(cpu_ticks $pid)
sleep "$seconds"
t1=$(cpu_ticks $pid)
hz=$(getconf CLK_TCK)
echo "20 jobs idle for ${seconds} s: $(awk -v d=$((t1 - t0)) -v hz=$hz -v s=$seconds 'BEGIN {printf "%.3f", 100 * d / hz / s}') % of one core, RSS $(rss_kb $pid) kB"
kill -TERM $pid; wait $pid || true
