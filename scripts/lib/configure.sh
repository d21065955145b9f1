# Configures the build folder once; later runs reuse it and only rebuild what changed.
configure_build() {
    local root=$1 build=$2
    if [[ ! -f "$build/build.ninja" ]]; then
        local launcher=()
        command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
    fi
}
