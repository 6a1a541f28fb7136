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

# Several cards into a folder count themselves on stderr only where a terminal shows it.
mkdir "$dir/out" "$dir/again"
for i in 1 2 3 4 5 6; do cp "$dir/a.mcd" "$dir/card$i.mcd"; done
"$cli" convert --to gme "$dir"/card*.mcd "$dir/out" >"$dir/out.log" 2>"$dir/err"
[ ! -s "$dir/err" ]
[ "$(tail -n 1 "$dir/out.log")" = "converted 6 of 6 cards; 0 refused, 0 failed" ]
if command -v script >/dev/null; then
    script -qec "'$cli' convert --to gme '$dir'/card*.mcd '$dir/again' >'$dir/again.log'" \
        /dev/null >"$dir/tty" </dev/null
    grep -q "^\[1/6\] $dir/card1.mcd" "$dir/tty"
    grep -q "^\[6/6\] $dir/card6.mcd" "$dir/tty"
    [ "$(ls "$dir/again" | wc -l)" -eq 6 ]
fi

# "-": a card through a pipe in and out, byte for byte what a file gets; binary output is not
# sent to a terminal.
"$cli" convert --to gme "$dir/b.mem" "$dir/c.gme" >/dev/null
"$cli" convert --to gme - - <"$dir/b.mem" | cmp -s - "$dir/c.gme"
[ "$("$cli" list - <"$dir/c.gme")" = "$("$cli" list "$dir/c.gme")" ]
if command -v script >/dev/null; then
    status=0
    script -qec "'$cli' convert --to gme '$dir/b.mem' -" /dev/null >"$dir/tty" </dev/null || status=$?
    [ "$status" -eq 2 ]
    grep -q '^standard output is a terminal' "$dir/tty"
fi
