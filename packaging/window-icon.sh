#!/usr/bin/env bash
# Starts the window program given as $1 on the X display of the caller (run it
# under xvfb-run) and waits until one of its windows carries an icon; prints
# the window's class and the icon's sizes, then ends the program. Exit status 1
# when no window with an icon shows within a minute.
set -uo pipefail
"$1" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
while ((SECONDS < 60)); do
    sleep 0.5
    for window in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
        sizes=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
        if [[ -n $sizes ]]; then
            echo "$(xprop -id "$window" WM_CLASS) with $sizes"
            exit 0
        fi
    done
done
echo "window-icon: no window of $1 with an icon" >&2
exit 1
