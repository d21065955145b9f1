# phase NAME COMMAND...: runs one step of a run and says how long it took, so that a slow CI run
# shows where its time went.
phase() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "phase: $name took $((SECONDS - start)) s"
}
