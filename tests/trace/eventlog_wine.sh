#!/bin/sh
# What Wine shows of the event-log writer: Wine has no event log, and its
# ReportEventW prints each text on the "eventlog" debug channel, errors as
# err, warnings as warn and the other types as trace. The child writes levels
# 1 to 5 under Level 5; level 3 never reaches the event log.
# usage: eventlog_wine.sh RUNNER CHILD
set -u
# Into a file, not a pipe: Wine's own services may keep the stream open.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
WINEDEBUG=-all,err+eventlog,warn+eventlog,trace+eventlog "$1" "$2" eventlog >/dev/null 2>"$log"
out=$(tr -d '\r' <"$log")
status=0
expect() {
    if ! printf '%s\n' "$out" | grep -q "$1"; then
        echo "missing: $1"
        status=1
    fi
}
expect 'err:eventlog:ReportEventW L"event error"'
expect 'warn:eventlog:ReportEventW L"event warning"'
expect 'trace:eventlog:ReportEventW L"event information"'
expect 'trace:eventlog:ReportEventW L"event level five"'
if printf '%s\n' "$out" | grep -q 'event trace'; then
    echo "level 3 reached the event log"
    status=1
fi
[ $status -eq 0 ] || printf '%s\n' "$out"
exit $status
