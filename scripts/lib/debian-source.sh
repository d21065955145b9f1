# Downloads Debian 13 source packages through a private apt configuration kept
# under the project's dependency folder. The archive address is taken from this
# machine's own Debian source list; the machine's apt configuration is never touched.

# The first Debian archive URI of the machine's sources (not the security archive).
debian_archive_uri() {
    local f uri=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        uri=$(awk '
            /^[[:space:]]*$/ { if (u != "" && s ~ /(^| )[a-z]+( |$)/ && u !~ /security/) { print u; exit } u = ""; s = "" }
            /^URIs:/   { u = $2 }
            /^Suites:/ { s = substr($0, 8) }
            END        { if (u != "" && s ~ /(^| )[a-z]+( |$)/ && u !~ /security/) print u }' "$f" | head -n 1)
        [[ -n $uri ]] && break
    done
    if [[ -z $uri ]]; then
        uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
              | awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }')
    fi
    [[ -n $uri ]] || { echo "no Debian archive found in this machine's apt sources" >&2; return 1; }
    printf '%s\n' "$uri"
}

# debian_source_download DEPS_DIR PACKAGE VERSION DEST: the package's source files into DEST.
debian_source_download() {
    local deps=$1 pkg=$2 version=$3 dest=$4
    local apt="$deps/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dest"
    local uri; uri=$(debian_archive_uri)
    printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uri" > "$apt/trixie.sources"
    local opts=(-o "Dir::Etc::SourceList=$apt/trixie.sources" -o "Dir::Etc::SourceParts=$apt/none"
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                -o "APT::Sandbox::User=root" -qq)
    # One index download per fetch; apt skips files that are unchanged.
    apt-get "${opts[@]}" update
    (cd "$dest" && apt-get "${opts[@]}" source --download-only "$pkg=$version")
}
