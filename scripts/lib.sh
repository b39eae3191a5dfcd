# Shared by the scripts: the Debian packages the project needs, and how the builds are made.
# Each set installs on a fresh Debian 12 (minbase) with --no-install-recommends and nothing else.

# Building and running the program (scripts/run). The Qt SQL drivers, the platform plugins, Qt's
# own translations and the fonts are loaded at run time; xvfb-run gives a display when there is none.
# zlib: libxlsxwriter's pkg-config file links it (and the tests read workbooks back with it). help2man makes the
# manual pages from the programs' --help. libsodium and libmicrohttpd (with GnuTLS): the web view's password hashes
# and its HTTP server, GnuTLS also the certificate's end date it warns of; cpp-httplib: the HTTP client of the web view's tests and benchmark.
ZKS_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev
    qt6-qpa-plugins qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
    libsqlite3-dev libpq-dev unixodbc-dev libxlsxwriter-dev zlib1g-dev
    libsodium-dev libmicrohttpd-dev libgnutls28-dev libcpp-httplib-dev
    fonts-arphic-uming fonts-wqy-microhei fonts-dejavu-core
    xvfb xauth help2man
)

# What the tests need on top (scripts/test): a PostgreSQL server, its ODBC driver and a connection pooler, poppler for
# the PDF checks, python3 for the CSV check, appstream and desktop-file-utils for the desktop
# metadata, chromium to open the web view's pages, openssl for its test certificate, and clang with
# libFuzzer for the fuzz targets.
ZKS_TEST_PACKAGES=(
    postgresql odbc-postgresql pgbouncer
    poppler-utils python3 appstream desktop-file-utils chromium openssl
    clang-14 libclang-rt-14-dev
)

# What the benchmark needs on top of the build (scripts/bench): SQLite's own shell, whose `sqlite3 -csv`
# is the floor a sample list written to CSV is measured against, and the PostgreSQL server and the pooler
# whose primary, standby and pools the standby part starts of its own.
ZKS_BENCH_PACKAGES=(sqlite3 postgresql pgbouncer)

# What making and checking the Debian package needs on top of the build (scripts/package):
# dpkg-shlibdeps works out the dependencies, lintian checks the result, appstreamcli the software centres'
# description and desktop-file-validate the menu entry.
ZKS_DEB_PACKAGES=(dpkg-dev lintian appstream desktop-file-utils)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PACKAGE...: installs those of the packages that are missing.
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# The build folder of a configure preset.
preset_dir() {
    case "$1" in
        dev) echo build ;;
        release) echo build-release ;;
        *) echo "build-$1" ;;
    esac
}

build_preset() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
}

# build_quietly PRESET TARGET...: builds the targets, showing one progress line; the compiler's
# output goes to a log that is named when the build fails.
build_quietly() {
    local preset=$1
    shift
    local dir log
    dir=$(preset_dir "$preset")
    mkdir -p "$dir"
    log="$PWD/$dir/build.log"
    echo "Building ${*} ($preset) ..."
    if ! cmake --preset "$preset" >"$log" 2>&1; then
        echo "Configuring failed; the full log is in $log" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    local status_file="$PWD/$dir/build.status" tty=""
    [ -t 1 ] && tty=1
    {
        local rc=0
        cmake --build --preset "$preset" --target "$@" 2>&1 || rc=$?
        echo "$rc" >"$status_file"
    } | tee -a "$log" | awk -v tty="$tty" '
        # Ninja starts each step with [done/total]: one line redrawn on a terminal, quarters otherwise.
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            split(substr($0, 2, RLENGTH - 2), n, "/")
            if (tty) { printf "\r  %d/%d", n[1], n[2]; fflush() }
            else if (int(4 * n[1] / n[2]) > shown) { shown = int(4 * n[1] / n[2]); printf "  %d/%d\n", n[1], n[2]; fflush() }
        }
        END { if (tty) printf "\n" }'
    local status
    status=$(cat "$status_file")
    rm -f "$status_file"
    if [ "$status" -ne 0 ]; then
        echo "Building failed; the full log is in $log" >&2
        grep -m 20 -E 'error|FAILED' "$log" >&2 || true
        return 1
    fi
    echo "  done."
}

# The bin folder of the newest installed PostgreSQL server.
pg_bindir() {
    local initdb
    initdb=$(ls -d /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1)
    [ -n "$initdb" ] || return 1
    dirname "$initdb"
}
