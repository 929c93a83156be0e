#!/usr/bin/env bash
# Makes the sounds of a played day in data/sounds: the shift boards, the episode card, the
# hints and the day-end screen. Small mono Ogg Vorbis files synthesised by sox, made the way
# make_sounds.sh makes the others. Run by hand when they change; the build does not need it.
# Needs Debian's sox and libsox-fmt-base (sox's Ogg Vorbis writer).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sounds="$root/data/sounds"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$sounds"

rate=22050
quality=0

# The same bytes on every run.
sox() { command sox -R "$@"; }

# tone OUT SECONDS SYNTH-ARGS... : a mono tone with short fades, no click at either end.
tone() {
  local out="$1" seconds="$2"
  shift 2
  sox -n -r "$rate" -c 1 "$out" synth "$seconds" "$@" \
    fade q 0.003 "$seconds" "$(awk "BEGIN { print $seconds / 3 }")" norm -3
}

# notes OUT SECONDS-EACH NOTE... : plucked notes (semitones from A) one after the other.
notes() {
  local out="$1" each="$2"
  shift 2
  local parts=() i=0
  for n in "$@"; do
    tone "$work/n$i.wav" "$each" pluck "%$n"
    parts+=("$work/n$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" -C "$quality" "$out"
}

ogg() { sox "$1" -C "$quality" "$2"; }

# The restaurant opens: a shop bell and a rising fanfare. It closes: the bell and a falling one.
notes "$sounds/store_opens.ogg" 0.18 3 7 10 15
notes "$sounds/store_closes.ogg" 0.2 15 10 7 3
# The episode card: a slow shimmering swell.
tone "$work/episode.wav" 1.2 sine 440-880 sine 660-1320 tremolo 8 40
ogg "$work/episode.wav" "$sounds/episode_start.ogg"
# A hint pops up with a soft rising blip, and goes with a falling one.
tone "$work/hint_open.wav" 0.15 sine 700-1200
ogg "$work/hint_open.wav" "$sounds/hint_open.ogg"
tone "$work/hint_close.wav" 0.15 sine 1200-700
ogg "$work/hint_close.wav" "$sounds/hint_close.ogg"
# The day's result: a sad falling pair, a happy rising trio, a longer fanfare for a restaurant.
notes "$sounds/level_failed.ogg" 0.3 3 -2 -6
notes "$sounds/level_won.ogg" 0.15 3 7 10 15
notes "$sounds/restaurant_won.ogg" 0.15 3 7 10 15 10 15 19 22
# Coins counted: a second of jingle that loops without a seam (whole tremolo cycles), then a
# bright double clink when the count ends.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/end_level_money_loop.ogg" synth 1 sine 2400 sine 3100 \
  tremolo 12 80 norm -9
notes "$sounds/end_level_money_counted.ogg" 0.1 27 34
# A star reached: a sparkling rise; the expert star one fifth higher.
tone "$work/end_target.wav" 0.5 sine 880-1760 sine 1320-2640
ogg "$work/end_target.wav" "$sounds/end_target.ogg"
tone "$work/end_expert.wav" 0.5 sine 1320-2640 sine 1980-3960
ogg "$work/end_expert.wav" "$sounds/end_expert.ogg"

ls -l "$sounds"
