#!/usr/bin/env bash
# Installs the Debian package into a scratch root (dpkg -x) and checks it as installed: its
# control fields, its files' owners and modes, that both programs find their libraries and run,
# and then the installed tree with check-installed.sh.
#
#   deb-install.sh PACKAGE.deb
#   deb-install.sh --build BUILD_DIR    packs BUILD_DIR with cpack first, into a scratch folder
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
window=
trap '[ -n "$window" ] && kill "$window" 2>/dev/null; rm -rf "$scratch"' EXIT

if [ "${1:-}" = --build ]; then
    cpack --config "$2/CPackConfig.cmake" -B "$scratch/pack" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
    deb=$(ls "$scratch"/pack/quillbox_*.deb)
else
    deb=$1
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillbox ] || fail "the package is called '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package is for '$(field Architecture)'"
# dpkg-shlibdeps ran: the libraries the programs link are what the package depends on.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends has no $lib: $depends"
done

# The newest changelog entry is this package's, by its maintainer.
root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x $deb"; exit 1; }
changelog=$scratch/changelog
zcat "$root/usr/share/doc/quillbox/changelog.gz" >"$changelog"
if ! parsed=$(dpkg-parsechangelog -l "$changelog" 2>"$scratch/parse.log") || [ -s "$scratch/parse.log" ]; then
    fail "the changelog does not read cleanly: $(cat "$scratch/parse.log")"
fi
for f in Version Maintainer; do
    got=$(sed -n "s/^$f: //p" <<<"$parsed")
    [ "$got" = "$(field "$f")" ] || fail "the changelog's $f is '$got', the package's '$(field "$f")'"
done

# Owned by root, folders 0755, programs 0755, everything else 0644.
while read -r mode owner _ _ _ path; do
    case $mode in
        d*) want=drwxr-xr-x ;;
        *) case $path in ./usr/bin/*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac ;;
    esac
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    [ "$mode" = "$want" ] || fail "$path has mode $mode"
done < <(dpkg-deb --contents "$deb")

bin=$root/usr/bin

# The window opens and stays open until it is closed. It starts now and is looked at once the
# other checks are done, at least two seconds later.
runtime=$scratch/runtime
mkdir -m 0700 "$runtime"
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_RUNTIME_DIR=$runtime \
    QT_QPA_PLATFORM=offscreen "$bin/quillbox" >"$scratch/window.log" 2>&1 &
window=$!
window_started=$(date +%s%N)

for program in quillbox quillbox-card; do
    missing=$(ldd "$bin/$program" 2>&1 | grep 'not found')
    [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done

version=$("$bin/quillbox-card" --version)
[ "$version" = "quillbox-card $(field Version)" ] ||
    fail "quillbox-card --version says '$version'; the package is $(field Version)"

# The installed tool at work: a new card, converted, both listed.
cards=$scratch/cards
mkdir -p "$cards"
"$bin/quillbox-card" new "$cards/new.mcd" >/dev/null || fail "quillbox-card new"
"$bin/quillbox-card" convert "$cards/new.mcd" "$cards/new.gme" >/dev/null || fail "quillbox-card convert"
for card in new.mcd new.gme; do
    if ! out=$("$bin/quillbox-card" list "$cards/$card" 2>&1) || [ -n "$out" ]; then
        fail "quillbox-card list $card: $out"
    fi
done

"$here/check-installed.sh" "$root/usr" || failures=$((failures + 1))

while (($(date +%s%N) - window_started < 2000000000)); do sleep 0.1; done
if kill -0 "$window" 2>/dev/null; then
    kill "$window"
    wait "$window" 2>/dev/null
else
    wait "$window"
    fail "quillbox ended with status $? before it was closed: $(cat "$scratch/window.log")"
fi
window=

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed on $deb"
    exit 1
fi
echo "$(basename "$deb") installs and runs"
