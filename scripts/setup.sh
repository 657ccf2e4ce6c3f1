#!/usr/bin/env bash
# Installs the cross toolchain and Wine from Debian packages, then builds the
# dependencies Debian does not package for mingw (wxWidgets base, OpenSSL
# libcrypto, GoogleTest, Google Benchmark) from Debian's source packages into
# a cache outside the clone, one folder per dependency and target (x86:
# i686-w64-mingw32, x64: x86_64-w64-mingw32). Idempotent: a second run only
# checks and returns.
#
#   setup.sh [ARCH:DEPSFILE ...]   e.g. x86:build/deps.cmake x64:build/x64/deps.cmake
#
# builds the dependencies of each ARCH named and writes where they are into
# its DEPSFILE, which that build tree reads. A bare DEPSFILE means x86.
set -euo pipefail

CACHE=${OPAL_DEPS_CACHE:-/var/cache/opal-deps}
JOBS=$(nproc)

log() { printf 'setup: %s\n' "$*"; }

# "1 min 05 s" for the seconds since $1.
elapsed() {
    local t=$((SECONDS - $1))
    if [ "$t" -ge 60 ]; then printf '%d min %02d s' $((t / 60)) $((t % 60)); else printf '%d s' "$t"; fi
}

# step LABEL LOGFILE COMMAND...: runs a long build step with its output in
# LOGFILE and tells, on standard error, that it goes on: a line when it
# starts, one every 30 seconds with the time so far and the log's last line,
# and one when it ends. On failure the log's tail is shown too.
step() {
    local label=$1 logfile=$2 start=$SECONDS ticks=0 pid status=0
    shift 2
    log "$label ..." >&2
    "$@" >"$logfile" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        ticks=$((ticks + 1))
        if [ $((ticks % 30)) -eq 0 ]; then
            log "  $label: $(elapsed "$start") so far; $(tail -n1 "$logfile" 2>/dev/null | cut -c1-100)" >&2
        fi
    done
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        log "$label failed after $(elapsed "$start"); the end of $logfile:" >&2
        tail -n 20 "$logfile" >&2
        return "$status"
    fi
    log "$label done in $(elapsed "$start")" >&2
}

# in_dir DIR COMMAND...: runs COMMAND in DIR (step runs it in a subshell).
in_dir() { cd "$1" && shift && "$@"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
        log "need root to run: $*"; exit 1; fi
}

# ---------------------------------------------------------------- packages
PACKAGES=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
          mingw-w64-i686-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine32:i386 wine64 cmake make dpkg-dev perl xz-utils
          ca-certificates python3 pkg-config doxygen)

missing_packages() {
    local p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

enable_sources() {
    # deb-src lines are needed by apt-get source.
    local f=/etc/apt/sources.list.d/debian.sources
    if [ -f "$f" ] && ! grep -q '^Types:.*deb-src' "$f"; then
        as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
        return 0
    fi
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list \
        && ! grep -q '^deb-src ' /etc/apt/sources.list; then
        as_root sed -i -e 'p' -e 's/^deb /deb-src /;t;d' /etc/apt/sources.list
        return 0
    fi
    return 1
}

install_packages() {
    local need=() updated=0
    dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; updated=1; }
    enable_sources && updated=1
    mapfile -t need < <(missing_packages)
    if [ ${#need[@]} -gt 0 ] || [ "$updated" -eq 1 ] || ! apt-cache showsrc wxwidgets3.2 >/dev/null 2>&1 \
        || [ -z "$(apt-cache showsrc wxwidgets3.2 2>/dev/null)" ]; then
        as_root apt-get update -q
    fi
    if [ ${#need[@]} -gt 0 ]; then
        log "installing ${need[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
    fi
}

# ---------------------------------------------------------------- sources
# Fetches the source package SRC into DIR and prints the unpacked tree. When
# the .dsc cannot be had (the security suite sometimes serves only the orig
# tarball) the orig tarball alone is unpacked.
fetch_source() {
    local src=$1 dir=$2 version tree
    version=$(apt-cache showsrc "$src" | awk '/^Version:/ {print $2}' | sort -V | tail -n1)
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -q --download-only "$src=$version" >/dev/null 2>&1) || true
    local orig
    orig=$(ls "$dir"/"${src}"_*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n1 || true)
    if [ -z "$orig" ]; then
        log "no source for $src $version"; exit 1
    fi
    tree="$dir/tree"
    rm -rf "$tree"; mkdir -p "$tree"
    tar -xf "$orig" -C "$tree" --strip-components=1
    echo "$tree"
}

source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n1
}

key_of() { printf '%s' "$*" | sha1sum | cut -c1-12; }

# locked PREFIX COMMAND...: runs COMMAND (which builds into PREFIX) while
# holding PREFIX's lock, so that two setups started at once (two clones
# sharing the cache) build a folder once; the second finds it done.
locked() {
    local prefix=$1
    shift
    (
        flock 8
        "$@"
    ) 8>"$prefix.lock"
}

# ---------------------------------------------------------------- builds
# The base library without what OPal never uses. The second group matters
# at every load of OPal.dll: the library's assertions bring in the
# application object, which would bring in the configuration classes, the
# standard-paths object (built at static initialisation), translations,
# the command-line parser, timers and the font mapper, whose static
# constructors and exit handlers cost about 0.4 ms per load and unload.
WX_COMMON_OPTS="--disable-gui --disable-shared --enable-unicode --disable-sockets --disable-ipc
 --disable-protocols --disable-url --disable-fs_inet --disable-fs_zip --disable-zipstream --disable-tarstream
 --without-zlib --without-expat --without-regex --without-liblzma --without-libcurl --disable-xlocale
 --disable-webrequest --disable-secretstore --disable-precomp-headers --disable-tests --disable-sys-libs
 --disable-config --disable-stdpaths --disable-intl --disable-cmdline --disable-fontmap --disable-timer
 --disable-snglinst --disable-mimetype --disable-debugreport --disable-fswatcher --disable-filesystem
 --disable-arcstream --disable-dialupman --disable-fsvolume"

# build_wx HOST STEM: the cache folder of wxWidgets base for HOST.
build_wx() {
    local host=$1 stem=$2 version key prefix
    local opts="--host=$host $WX_COMMON_OPTS"
    version=$(source_version wxwidgets3.2)
    key=$(key_of "$version $opts")
    prefix="$CACHE/$stem-$key"
    [ -f "$prefix/.done" ] || locked "$prefix" build_wx_into "$prefix" "$version" "$opts" >&2 || return 1
    echo "$prefix"
}

build_wx_into() {
    local prefix=$1 version=$2 WX_OPTS=$3 work tree
    [ -f "$prefix/.done" ] && return
    log "building wxWidgets base $version for ${WX_OPTS%% *}"
    work=$(mktemp -d "$CACHE/work.XXXXXX")
    tree=$(fetch_source wxwidgets3.2 "$work")
    mkdir -p "$work/build"
    { step "wxWidgets: configure" "$work/configure.log" in_dir "$work/build" "$tree/configure" $WX_OPTS --prefix="$prefix" \
        && step "wxWidgets: compile" "$work/make.log" make -C "$work/build" -j"$JOBS" \
        && step "wxWidgets: install" "$work/install.log" make -C "$work/build" install; } \
        || { log "wxWidgets build failed, logs in $work" >&2; exit 1; }
    touch "$prefix/.done"; rm -rf "$work"
}

SSL_COMMON_OPTS="no-shared no-asm no-tests no-dso no-engine no-async no-sock"

# build_openssl HOST TARGET STEM: the cache folder of libcrypto for HOST,
# OpenSSL's configuration TARGET being mingw (x86) or mingw64 (x64).
build_openssl() {
    local host=$1 target=$2 stem=$3 version key prefix
    local opts="$target $SSL_COMMON_OPTS"
    version=$(source_version openssl)
    key=$(key_of "$version $opts")
    prefix="$CACHE/$stem-$key"
    [ -f "$prefix/.done" ] || locked "$prefix" build_openssl_into "$prefix" "$version" "$opts" "$host" >&2 || return 1
    echo "$prefix"
}

build_openssl_into() {
    local prefix=$1 version=$2 SSL_OPTS=$3 host=$4 work tree
    [ -f "$prefix/.done" ] && return
    log "building OpenSSL libcrypto $version for $host"
    work=$(mktemp -d "$CACHE/work.XXXXXX")
    tree=$(fetch_source openssl "$work")
    { step "OpenSSL: configure" "$work/configure.log" \
            in_dir "$tree" ./Configure $SSL_OPTS --prefix="$prefix" --libdir=lib --cross-compile-prefix="$host-" \
        && step "OpenSSL: compile" "$work/make.log" make -C "$tree" -j"$JOBS" build_libs \
        && step "OpenSSL: install" "$work/install.log" make -C "$tree" install_dev; } \
        || { log "OpenSSL build failed, logs in $work" >&2; exit 1; }
    rm -f "$prefix"/lib/libssl*
    touch "$prefix/.done"; rm -rf "$work"
}

# A CMake project from Debian's sources, built for the target with the
# project's toolchain: LABEL, source package, cache stem, toolchain, then the
# project's own options.
build_cmake_dependency() {
    local label=$1 source=$2 stem=$3 toolchain=$4 version key prefix
    shift 4
    version=$(source_version "$source")
    key=$(key_of "$version $(cat "$toolchain" "$(dirname "$toolchain")/mingw-common.cmake" | sha1sum)")
    prefix="$CACHE/$stem-$key"
    [ -f "$prefix/.done" ] || locked "$prefix" build_cmake_into "$prefix" "$label" "$source" "$version" "$toolchain" "$@" >&2 || return 1
    echo "$prefix"
}

build_cmake_into() {
    local prefix=$1 label=$2 source=$3 version=$4 toolchain=$5 work tree
    shift 5
    [ -f "$prefix/.done" ] && return
    log "building $label $version for $(basename "$toolchain" .cmake)"
    work=$(mktemp -d "$CACHE/work.XXXXXX")
    tree=$(fetch_source "$source" "$work")
    { step "$label: configure" "$work/configure.log" \
            cmake -S "$tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            "$@" -DCMAKE_INSTALL_PREFIX="$prefix" \
        && step "$label: compile" "$work/make.log" cmake --build "$work/build" -j"$JOBS" \
        && step "$label: install" "$work/install.log" cmake --install "$work/build"; } \
        || { log "$label build failed, logs in $work" >&2; exit 1; }
    touch "$prefix/.done"; rm -rf "$work"
}

# build_gtest TOOLCHAIN STEM
build_gtest() {
    build_cmake_dependency GoogleTest googletest "$2" "$1" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

# Google Benchmark, for the bench (make bench).
build_benchmark() {
    build_cmake_dependency "Google Benchmark" benchmark "$2" "$1" \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
        -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_INSTALL_DOCS=OFF
}

# setup_arch ARCH DEPSFILE: builds ARCH's dependencies and writes DEPSFILE.
# The x86 folders keep the names they always had; the x64 ones are marked.
setup_arch() {
    local arch=$1 deps=$2 here host target mark wx ssl gtest bench
    here=$(cd "$(dirname "$0")/.." && pwd)
    case $arch in
        x86) host=i686-w64-mingw32 target=mingw mark="" ;;
        x64) host=x86_64-w64-mingw32 target=mingw64 mark="-x64" ;;
        *) log "unknown target $arch (x86 or x64)"; exit 2 ;;
    esac
    local toolchain="$here/cmake/mingw-${host%%-*}.cmake"
    wx=$(build_wx "$host" "wx$mark")
    ssl=$(build_openssl "$host" "$target" "openssl$mark")
    gtest=$(build_gtest "$toolchain" "gtest$mark")
    bench=$(build_benchmark "$toolchain" "benchmark$mark")
    # The build reads where the dependencies are from this file.
    mkdir -p "$(dirname "$deps")"
    cat >"$deps.new" <<DEPS
set(OPAL_WX_PREFIX "$wx")
set(OPAL_OPENSSL_PREFIX "$ssl")
set(OPAL_GTEST_PREFIX "$gtest")
set(OPAL_BENCHMARK_PREFIX "$bench")
DEPS
    # Rewritten only when it changes, so that a build tree is not
    # configured again for nothing.
    if cmp -s "$deps.new" "$deps"; then rm -f "$deps.new"; else mv "$deps.new" "$deps"; fi
}

main() {
    local here arg
    here=$(cd "$(dirname "$0")/.." && pwd)
    [ $# -gt 0 ] || set -- "x86:$here/build/deps.cmake"
    install_packages
    as_root mkdir -p "$CACHE"
    [ -w "$CACHE" ] || as_root chown "$(id -u):$(id -g)" "$CACHE"
    for arg in "$@"; do
        case $arg in
            *:*) setup_arch "${arg%%:*}" "${arg#*:}" ;;
            *) setup_arch x86 "$arg" ;;
        esac
    done
    log "dependencies ready in $CACHE"
}

main "$@"
