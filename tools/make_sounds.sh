#!/usr/bin/env bash
# Makes the game's sounds and music in data/sounds and data/music: small mono Ogg Vorbis files
# synthesised by sox. Run by hand when they change; the build does not need it.
# Needs Debian's sox and libsox-fmt-base (sox's Ogg Vorbis writer).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sounds="$root/data/sounds"
music="$root/data/music"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$sounds" "$music"

rate=22050
# Vorbis quality: low, for files of a few kilobytes.
quality=0

# The same random numbers (the plucks' noise, the streams' serial numbers) on every run, so
# an unchanged sound makes an unchanged file.
sox() { command sox -R "$@"; }

# tone OUT SECONDS SYNTH-ARGS... : a mono tone with short fades, so it starts and ends
# without a click.
tone() {
  local out="$1" seconds="$2"
  shift 2
  sox -n -r "$rate" -c 1 -C "$quality" "$out" synth "$seconds" "$@" \
    fade q 0.003 "$seconds" "$(awk "BEGIN { print $seconds / 3 }")" norm -3
}

# notes OUT SECONDS-EACH NOTE... : plucked notes (semitones from A) one after the other.
notes() {
  local out="$1" each="$2"
  shift 2
  local parts=() i=0
  for n in "$@"; do
    tone "$work/note$i.wav" "$each" pluck "%$n"
    parts+=("$work/note$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" -C "$quality" "$out"
}

# Buttons: a short bright tick on click, a soft blip on hover.
tone "$sounds/button_click.ogg" 0.06 sine 1800 sine 2700
tone "$sounds/button_over.ogg" 0.05 sine 900
# Something went wrong: a low falling buzz.
tone "$sounds/event_bad.ogg" 0.35 square 220-140
# A story scene begins: a soft low swell rising.
tone "$sounds/start_story.ogg" 0.6 sine 220-330 sine 330-495
# A dialog opens: a soft rising blip; it closes: the same falling.
tone "$sounds/dialog_show.ogg" 0.12 sine 600-900
tone "$sounds/dialog_hide.ogg" 0.12 sine 900-600
# A shop item is ticked off as bought: a short bright double tick.
tone "$sounds/shop_checkmark.ogg" 0.18 pluck %19 sine 2400
# A customer orders: two rising chimes.
tone "$work/chime1.wav" 0.15 pluck %7
tone "$work/chime2.wav" 0.25 pluck %12
sox "$work/chime1.wav" "$work/chime2.wav" -C "$quality" "$sounds/customer_orders.ogg"
# Stock refills: nine plucks rising a whole tone each, the ninth sounding a full stock.
for n in 1 2 3 4 5 6 7 8 9; do
  tone "$sounds/stock_$n.ogg" 0.18 pluck "%$(((n - 1) * 2))"
done
# The options dialog's test sounds, one for each step of the effects volume: a fifth apart, so
# the five read as a rising scale.
for k in 1 2 3 4 5; do
  tone "$sounds/slider_$k.ogg" 0.15 pluck "%$(((k - 1) * 7 - 5))"
done
# The coffee machine: a bubbling hum that loops while it brews, a bright double ding when
# the coffee is ready, and a sour low buzz when it burns.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/coffee_brewing.ogg" synth 1 brownnoise synth 1 sine amod 7 \
  lowpass 900 norm -9
tone "$work/ready1.wav" 0.1 sine 1320
tone "$work/ready2.wav" 0.2 sine 1760
sox "$work/ready1.wav" "$work/ready2.wav" -C "$quality" "$sounds/coffee_ready.ogg"
tone "$sounds/coffee_burnt.ogg" 0.4 sawtooth 180-150
# Food thrown to the tray: a short rising whoosh, then a soft clack as it lands.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/food_to_tray.ogg" synth 0.2 pinknoise \
  bandpass 1500 800h fade q 0.02 0.2 0.1 norm -6
tone "$sounds/food_on_tray.ogg" 0.08 pluck %-5
# A product thrown off the tray: a short falling puff. The start popup: a soft rising pop.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/remove_from_tray.ogg" synth 0.25 pinknoise \
  synth 0.25 sine amod 600-150 fade q 0.005 0.25 0.15 norm -6
tone "$sounds/prepare_popup.ogg" 0.12 sine 500-900
# Guests at a table: a soft clinking that loops while they eat, a contented two-note sigh when
# they finish, and a bright bell call when they want to pay.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/customer_eating_loop.ogg" synth 1 pluck %24 synth 1 sine amod 4 \
  fade q 0.01 1 0.01 norm -14
tone "$work/finish1.wav" 0.15 sine 660
tone "$work/finish2.wav" 0.3 sine 440
sox "$work/finish1.wav" "$work/finish2.wav" -C "$quality" "$sounds/customer_finish_eating.ogg"
tone "$sounds/customer_wants_to_pay.ogg" 0.3 pluck %19 pluck %24

# A table being wiped: a second of soft brushed noise that loops without a seam.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/cleaning_loop.ogg" synth 1 pinknoise \
  bandpass 2500 1.5q tremolo 3 60 norm -12

# The guests' mood: a sour falling pair when they grow annoyed, a low growl at their angriest,
# a warm rising pair when an entertainment cheers them. Serving: a bright clink at the counter,
# a soft plate set down at a table. Coins flying to the score bar: a short high jingle.
tone "$sounds/customer_annoyed.ogg" 0.3 sine 520-440 sine 780-660
tone "$sounds/customer_angry.ogg" 0.45 sawtooth 160-110 sine 240-165
tone "$work/happy1.wav" 0.12 sine 660
tone "$work/happy2.wav" 0.25 sine 990
sox "$work/happy1.wav" "$work/happy2.wav" -C "$quality" "$sounds/customer_happy.ogg"
tone "$sounds/serve_counter.ogg" 0.2 pluck %28 pluck %31
tone "$sounds/serve_table.ogg" 0.25 pluck %5 pluck %12
tone "$work/coin1.wav" 0.06 sine 2200
tone "$work/coin2.wav" 0.12 sine 2900
sox "$work/coin1.wav" "$work/coin2.wav" -C "$quality" "$sounds/coins_to_bar.ogg"

# The music: four seconds that loop, a plucked tune over a soft bass, ending where it began.
melody=(3 7 10 7 12 10 7 5 3 5 7 10 8 7 5 3)
parts=()
for i in "${!melody[@]}"; do
  sox -n -r "$rate" -c 1 "$work/melody$i.wav" synth 0.25 pluck "%${melody[$i]}" fade q 0.003 0.25 0.05 vol 0.5
  parts+=("$work/melody$i.wav")
done
sox "${parts[@]}" "$work/melody.wav"
bass=()
for i in 0 1 2 3; do
  note=(-21 -16 -14 -21)
  sox -n -r "$rate" -c 1 "$work/bass$i.wav" synth 1 sine "%${note[$i]}" fade q 0.02 1 0.3 vol 0.35
  bass+=("$work/bass$i.wav")
done
sox "${bass[@]}" "$work/bass.wav"
sox -m "$work/melody.wav" "$work/bass.wav" -C "$quality" "$music/cuvola.ogg" norm -3

# The first room's further sounds. A guest sitting down: a soft low knock. A guest leaving
# angry: a grumble falling under a door's thud. Money floating up: a bright blip, or a dull
# falling one when it is taken away. The score crossing the target or the expert: a rising
# chord of three or four notes; falling back under them: two notes sinking.
tone "$sounds/customer_sits.ogg" 0.15 pluck %-17
tone "$work/grumble.wav" 0.35 sawtooth 200-120
tone "$work/thud.wav" 0.12 sine 90-50
sox "$work/grumble.wav" "$work/thud.wav" -C "$quality" "$sounds/customer_leaves_angry.ogg"
tone "$sounds/floater_positive.ogg" 0.12 sine 1500-2100
tone "$sounds/floater_negative.ogg" 0.2 sine 500-300
notes "$sounds/target_reached.ogg" 0.12 0 4 7
notes "$sounds/expert_reached.ogg" 0.12 7 12 16 19
notes "$sounds/target_lost.ogg" 0.12 4 -1
# The oven: a low warm rumble that loops while it bakes, a bell when the bake is done and a
# sour buzz when it burns. The loop is cut from the middle of a longer noise, once its filter has
# settled, and wobbles a whole number of times a second, so it repeats without a seam.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/oven_baking.ogg" synth 2 pinknoise synth 2 sine amod 3 \
  lowpass 400 trim 0.5 1 norm -10
tone "$sounds/oven_ready.ogg" 0.35 pluck %16 sine 1400
tone "$sounds/oven_burnt.ogg" 0.4 square 150-120
# Juice poured: a short burble rising as the glass fills. A topping spooned on: a soft plop. A
# cake taken from the case: the glass door's click.
sox -n -r "$rate" -c 1 -C "$quality" "$sounds/juice_pour.ogg" synth 0.4 pinknoise synth 0.4 sine amod 12 \
  bandpass 1000 2q fade q 0.02 0.4 0.1 norm -6
tone "$sounds/topping.ogg" 0.12 sine 400-180
tone "$sounds/cake_taken.ogg" 0.05 pluck %30
# The entertainer at work: a whistled tune of eight notes, each fading to silence before the
# next, so the two seconds loop without a seam.
tune=(12 16 19 16 24 19 16 12)
parts=()
for i in "${!tune[@]}"; do
  sox -n -r "$rate" -c 1 "$work/tune$i.wav" synth 0.25 sine "%${tune[$i]}" fade q 0.02 0.25 0.08 vol 0.5
  parts+=("$work/tune$i.wav")
done
sox "${parts[@]}" -C "$quality" "$sounds/entertain_loop.ogg" norm -6
# The event: a call of two quick rising horn notes, and a happy jingle when its order is done.
notes "$sounds/event_shout.ogg" 0.12 7 12
notes "$sounds/event_good.ogg" 0.12 12 16 19
# The counter's bell.
tone "$sounds/bell.ogg" 0.5 sine 1760 sine 2640

# A played day. The restaurant opens: a rising fanfare; it closes: a falling one.
notes "$sounds/store_opens.ogg" 0.18 3 7 10 15
notes "$sounds/store_closes.ogg" 0.2 15 10 7 3
# The episode card: a slow shimmering swell.
tone "$sounds/episode_start.ogg" 1.2 sine 440-880 sine 660-1320 tremolo 8 40
# A hint pops up with a soft rising blip, and goes with a falling one.
tone "$sounds/hint_open.ogg" 0.15 sine 700-1200
tone "$sounds/hint_close.ogg" 0.15 sine 1200-700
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
tone "$sounds/end_target.ogg" 0.5 sine 880-1760 sine 1320-2640
tone "$sounds/end_expert.ogg" 0.5 sine 1320-2640 sine 1980-3960

ls -l "$sounds" "$music"
