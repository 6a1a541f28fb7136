#!/usr/bin/env bash
# Checks an installed Quillbox the way a desktop and a shell use it:
#   - the desktop entry and the AppStream metadata validate, each alone and together;
#   - every card file name, in any case, gets its MIME type, and each type offers quillbox.desktop,
#     so that a double click on a card file starts the window;
#   - the manual pages render without a warning, and the tool's page has every command that
#     the tool's usage lists;
#   - the bash completion offers the tool's commands, options and formats;
#   - the program, the metadata and the changelog carry the same version.
#
#   check-installed.sh ROOT      an installed tree: ROOT/bin, ROOT/share (e.g. ROOT = scratch/usr)
#   check-installed.sh --build BUILD_DIR
#                                first installs BUILD_DIR into a scratch prefix
# Tools that are not installed skip their checks and say so.
set -uo pipefail
# With pipefail a pipe into grep -q can fail when grep leaves early; output is captured and
# searched instead.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "${1:-}" = --build ]; then
    root=$scratch/prefix
    cmake --install "$2" --prefix "$root" >/dev/null || { echo "FAIL: cmake --install $2"; exit 1; }
else
    root=$(cd "$1" && pwd)
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skip() { echo "skipped: $*"; }
have() { command -v "$1" >/dev/null; }

share=$root/share
tool=$root/bin/quillbox-card
export LC_ALL=C.UTF-8
# Nothing of the user running the test may answer for the tree under test.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config
export XDG_CONFIG_DIRS=$scratch/none XDG_CACHE_HOME=$scratch/home/cache
mkdir -p "$HOME"

for f in bin/quillbox bin/quillbox-card \
         share/applications/quillbox.desktop \
         share/mime/packages/quillbox.xml \
         share/icons/hicolor/scalable/apps/quillbox.svg \
         share/metainfo/io.github.quillbox.Quillbox.metainfo.xml \
         share/man/man1/quillbox.1.gz share/man/man1/quillbox-card.1.gz \
         share/bash-completion/completions/quillbox-card \
         share/doc/quillbox/copyright share/doc/quillbox/changelog.gz; do
    [ -e "$root/$f" ] || fail "$f is not installed"
done
[ -x "$tool" ] || { echo "FAIL: no $tool to go on with"; exit 1; }

version=$("$tool" --version | sed -n 's/^quillbox-card //p')
[ -n "$version" ] || fail "quillbox-card --version printed no version"
commands=$("$tool" --help | sed -n 's/^  quillbox-card \([a-z][a-z-]*\).*/\1/p')
[ -n "$commands" ] || fail "quillbox-card --help lists no commands"

# The metadata and the entry, alone and as a desktop reads them together.
if have desktop-file-validate; then
    # Not even a hint: each one names something a desktop reads differently than meant.
    if ! out=$(desktop-file-validate "$share/applications/quillbox.desktop" 2>&1) || [ -n "$out" ]; then
        fail "desktop-file-validate: $out"
    fi
else
    skip "desktop-file-validate (desktop-file-utils) is not installed"
fi
if have appstreamcli; then
    out=$(appstreamcli validate --no-net "$share/metainfo/io.github.quillbox.Quillbox.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
    out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $out"
else
    skip "appstreamcli (appstream) is not installed"
fi

# One version everywhere.
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$share/metainfo/io.github.quillbox.Quillbox.metainfo.xml" | head -n 1)
[ "$metainfo_version" = "$version" ] ||
    fail "the newest release in the metadata is '$metainfo_version', the program is '$version'"
changelog_version=$(zcat "$share/doc/quillbox/changelog.gz" | sed -n '1s/^quillbox (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
    fail "the newest changelog entry is '$changelog_version', the program is '$version'"

# File names to types, and types to the window. The system's own types stand beside ours, so a
# glob that some other type also claims shows here.
if have update-mime-database && have update-desktop-database && have gio; then
    xdg=$scratch/xdg
    mkdir -p "$xdg/mime/packages" "$xdg/applications"
    cp /usr/share/mime/packages/*.xml "$xdg/mime/packages/" 2>/dev/null
    cp "$share/mime/packages/quillbox.xml" "$xdg/mime/packages/"
    cp "$share/applications/quillbox.desktop" "$xdg/applications/"
    # A scratch database needs no fsync, which is most of the time it takes otherwise.
    PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$xdg/mime" >/dev/null 2>&1 ||
        fail "update-mime-database"
    update-desktop-database "$xdg/applications" || fail "update-desktop-database"
    export XDG_DATA_DIRS=$xdg
    files=$scratch/files
    mkdir -p "$files"
    "$tool" new --format mcd "$files/card.mcd" >/dev/null || fail "quillbox-card new"
    while read -r name type; do
        cp "$files/card.mcd" "$files/$name" 2>/dev/null
        got=$(PATH=$root/bin:$PATH gio info -a standard::content-type "$files/$name" 2>&1 |
              sed -n 's/^ *standard::content-type: //p')
        [ "$got" = "$type" ] || fail "$name is '$got', not $type"
    done <<'EOF'
a.mcd  application/x-psx-memcard-mcd
A.MCD  application/x-psx-memcard-mcd
b.mem  application/x-psx-memcard-mem
B.MEM  application/x-psx-memcard-mem
c.mlb  application/x-psx-memcard-mlb
C.MLB  application/x-psx-memcard-mlb
d.mc   application/x-psx-memcard-mc
D.MC   application/x-psx-memcard-mc
e.gme  application/x-psx-memcard-gme
E.GmE  application/x-psx-memcard-gme
f.ddf  application/x-psx-memcard-ddf
F.DDF  application/x-psx-memcard-ddf
g.mcr  application/x-psx-memcard-raw
G.MCR  application/x-psx-memcard-raw
h.srm  application/x-psx-memcard-raw
H.SRM  application/x-psx-memcard-raw
EOF
    # Every type the entry names is one the MIME package defines, and the other way round.
    entry_types=$(sed -n 's/^MimeType=//p' "$share/applications/quillbox.desktop" | tr ';' '\n' |
                  sed '/^$/d' | sort)
    package_types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$share/mime/packages/quillbox.xml" |
                    sort)
    [ "$entry_types" = "$package_types" ] ||
        fail "the desktop entry's types differ from the MIME package's: $(diff <(echo "$entry_types") <(echo "$package_types") | tr '\n' ' ')"
    for type in $package_types; do
        offered=$(PATH=$root/bin:$PATH gio mime "$type" 2>/dev/null)
        grep -q 'quillbox\.desktop' <<<"$offered" || fail "$type does not offer quillbox.desktop"
    done
    unset XDG_DATA_DIRS
else
    skip "update-mime-database, update-desktop-database or gio is not installed"
fi

# The manual pages.
if have man; then
    for page in quillbox quillbox-card; do
        if ! warnings=$(MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >"$scratch/$page.txt"); then
            fail "man -l $page.1.gz failed: $warnings"
        fi
        [ -z "$warnings" ] || fail "man -l $page.1.gz warns: $warnings"
        grep -q "^NAME" "$scratch/$page.txt" || fail "$page.1 renders no NAME section"
    done
    for command in $commands; do
        grep -q "^       quillbox-card $command\b" "$scratch/quillbox-card.txt" ||
            fail "quillbox-card.1 has no synopsis line for '$command'"
        grep -Eq "^       $command( |$)" "$scratch/quillbox-card.txt" ||
            fail "quillbox-card.1 does not describe '$command'"
    done
else
    skip "man (man-db) is not installed"
fi

# The completion, against the installed tool.
completion=$(PATH=$root/bin:$PATH bash --norc --noprofile -c '
    cd "$1" || exit 1
    source "$2" || exit 1
    complete_words() {
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
        _quillbox_card
        echo "${COMPREPLY[*]}"
    }
    touch card.mcd other.gme
    complete_words quillbox-card ""
    complete_words quillbox-card c
    complete_words quillbox-card list -
    complete_words quillbox-card convert --to ""
    complete_words quillbox-card list --format = m
    complete_words quillbox-card copy card.mcd ""
    complete_words quillbox-card comment other.gme 0 o
    complete_words quillbox-card copy card.mcd 0 o
' completion "$scratch" "$share/bash-completion/completions/quillbox-card" 2>&1)
expected="$(tr '\n' ' ' <<<"$commands" | sed 's/ $//')
$(grep '^c' <<<"$commands" | tr '\n' ' ' | sed 's/ $//')
--format --help --json
mcd mem mlb mc gme ddf
mcd mem mlb mc


other.gme"
[ "$completion" = "$expected" ] || fail "bash completion offered
$completion
instead of
$expected"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the installed tree at $root passes"
