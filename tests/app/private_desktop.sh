# Sourced by the standalone app's scripts once they run on their virtual
# display: a work folder, a window manager, and a cleanup that stops every
# process the script adds to pids and removes the folder.
work=$(mktemp -d)
home="$work/home"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

openbox > /dev/null 2>&1 &
pids+=($!)
sleep 1
