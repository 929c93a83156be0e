#!/usr/bin/env bash
# Makes the options dialog's test sounds in data/sounds: SOUND_SLIDER_1 to 5, one short tone
# each, a little higher and brighter for a louder effects volume. Small mono Ogg Vorbis files
# synthesised by sox; run by hand when they change, the build does not need it.
# Needs Debian's sox and libsox-fmt-base (sox's Ogg Vorbis writer).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sounds="$root/data/sounds"
mkdir -p "$sounds"

# The same bytes on every run (the streams' serial numbers come from sox's random numbers).
sox() { command sox -R "$@"; }

# A fifth apart from the one below, so the five read as a rising scale.
for k in 1 2 3 4 5; do
  sox -n -r 22050 -c 1 -C 0 "$sounds/slider_$k.ogg" synth 0.15 pluck "%$(((k - 1) * 7 - 5))" \
    fade q 0.003 0.15 0.05 norm -3
done
