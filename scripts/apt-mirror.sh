# The Debian mirror that this machine's apt fetches Debian 12 from, read from its configuration only:
# /etc/apt/sources.list and the files of /etc/apt/sources.list.d that apt reads (*.list, one-line entries;
# *.sources, deb822 stanzas). Sourced by scripts/fresh-check.
#   apt_mirrors [APT_DIR]   prints "MIRROR SECURITY-MIRROR", or fails with a message naming what it read.
# The security archive comes from the entry for bookworm-security, else from beside the mirror.
apt_mirrors() {
    local etc=${1:-/etc/apt} files=() file found
    [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
    for file in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
        [ -f "$file" ] && files+=("$file")
    done
    if [ ${#files[@]} -gt 0 ]; then
        # One line per binary entry: URI and suite.
        found=$(awk '
            function entry(uris, suites,   u, s, nu, ns, i, j) {
                nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
                for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) if (u[i] != "" && s[j] != "") print u[i], s[j]
            }
            function flush() {
                if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no") entry(uris, suites)
                types = uris = suites = enabled = ""
            }
            FNR == 1 { flush() }
            /^[ \t]*#/ { next }
            FILENAME ~ /\.sources$/ {
                if ($0 ~ /^[ \t]*$/) { flush(); next }
                line = $0; key = tolower(line); sub(/:.*/, "", key); sub(/^[^:]*:[ \t]*/, "", line)
                if (key == "types") types = line
                else if (key == "uris") uris = line
                else if (key == "suites") suites = line
                else if (key == "enabled") enabled = line
                next
            }
            $1 == "deb" {
                sub(/#.*/, ""); sub(/^[ \t]*deb[ \t]+/, ""); sub(/^\[[^]]*\][ \t]*/, "")
                split($0, f, /[ \t]+/); entry(f[1], f[2])
            }
            END { flush() }' "${files[@]}")
    fi
    local mirror security
    mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$found")
    security=$(awk '$2 == "bookworm-security" { print $1; exit }' <<<"$found")
    if [ -z "$mirror" ]; then
        echo "fresh-check: apt has no Debian 12 (bookworm) source to make the chroots from: add one to" \
            "$etc/sources.list or a file $etc/sources.list.d/*.sources or *.list" >&2
        return 1
    fi
    mirror=${mirror%/}
    security=${security%/}
    echo "$mirror ${security:-${mirror%/debian}/debian-security}"
}
