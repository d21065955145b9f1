# configure_build ROOT BUILD [CMAKE_ARGS...]: configures the build folder once; later runs
# reuse it and only rebuild what changed.
configure_build() {
    local root=$1 build=$2
    shift 2
    if [[ ! -f "$build/build.ninja" ]]; then
        local launcher=()
        command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
    fi
}

# Paths below the project root count as relative for the compiler cache, so that another
# checkout of the project (CI's fresh clone) finds what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
