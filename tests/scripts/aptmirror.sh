#!/usr/bin/env bash
# apt_mirrors on made-up apt configurations: which entry gives the mirror, and the refusal without one.
#   aptmirror.sh <scripts/apt-mirror.sh>
set -uo pipefail
source "$1"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect NAME WANT: runs apt_mirrors on $work/NAME and compares what it prints ("FAILS" for a refusal).
expect() {
    local got
    if got=$(apt_mirrors "$work/$1" 2>"$work/$1.err"); then
        :
    else
        grep -q "no Debian 12 (bookworm) source" "$work/$1.err" && got=FAILS || got="failed: $(cat "$work/$1.err")"
    fi
    if [ "$got" != "$2" ]; then
        echo "$1: '$got' instead of '$2'" >&2
        failures=$((failures + 1))
    fi
}
config() { mkdir -p "$work/$1/sources.list.d"; }

config deb822
cat >"$work/deb822/sources.list.d/debian.sources" <<'SOURCES'
# URIs: http://commented.example/debian
Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Enabled: no

Types: deb
URIs: http://main.example/debian/
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
SOURCES
expect deb822 "http://main.example/debian http://security.example/debian-security"

config oneline
cat >"$work/oneline/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb-src http://sources-only.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://line.example/debian bookworm main # the mirror
LIST
echo "deb http://other.example/debian bookworm main" >"$work/oneline/sources.list.d/off.list.disabled"
expect oneline "http://line.example/debian http://line.example/debian-security"

config none
echo "deb http://other.example/ubuntu jammy main" >"$work/none/sources.list.d/other.list"
expect none FAILS
config empty
expect empty FAILS

[ "$failures" -eq 0 ] || exit 1
echo "apt_mirrors: every configuration read as expected"
