# Sourced by the scripts that start their own jackd.
#
# A jackd that dies without its clean-up (killed by a time-out, say) leaves its
# entry in JACK's shared registry in /dev/shm; after a handful of them no new
# server starts ("Too many servers already active"). While no JACK server runs
# at all, every entry is stale and goes.
clear_stale_jack_registry() {
    if pgrep -x jackd > /dev/null || pgrep -x jackdbus > /dev/null; then
        return 0
    fi
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_*
}
