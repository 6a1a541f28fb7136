#!/bin/sh
# The built quillbox-card itself, run as a script runs it. The suites call RunCli in-process;
# this checks what only the executable has: its link, the C++ runtime linked into it among
# others, through a file error that leaves by an exception and must reach exit status 3.
set -eu
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$cli" --version | grep -q '^quillbox-card '
"$cli" new "$dir/a.mcd" >/dev/null
"$cli" convert --to mem "$dir/a.mcd" "$dir/b.mem" >/dev/null
[ "$(wc -c <"$dir/b.mem")" -eq 131136 ]
"$cli" list "$dir/b.mem" >/dev/null

status=0
"$cli" list "$dir/missing.mcd" 2>"$dir/err" || status=$?
[ "$status" -eq 3 ]
grep -q 'missing.mcd' "$dir/err"
