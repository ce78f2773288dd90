# Sourced by the standalone app's scripts once they run on their virtual
# display: a work folder, a window manager, a cleanup that stops every
# process the script adds to pids and removes the folder, and a wait for the
# app to quit.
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

# Waits up to 10 s for the app ($app_pid) to quit and fails unless it quit
# cleanly; $1 names the step, whose log is $work/app-$1.log.
wait_for_exit() {
    for _ in $(seq 1 100); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2> /dev/null && fail "the app did not quit within 10 s ($1)"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" = 0 ] || fail "the app quit with status $status ($1); log: $(tail -n 5 "$work/app-$1.log")"
}

# Writes app settings ($1) that choose JACK's "system" ports for audio output.
choose_jack_in_settings() {
    mkdir -p "$(dirname "$1")"
    cat > "$1" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
XML
}
