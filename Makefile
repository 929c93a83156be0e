# The two commands of the README, plus benchmarks. Each does its own set-up.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# CI's play tree keeps line tables only (see OVRA_LINE_TABLES_ONLY); a developer's, full debug
# information.
ifneq ($(CI),)
CMAKE_FLAGS ?= -DOVRA_LINE_TABLES_ONLY=ON
else
CMAKE_FLAGS ?=
endif
# Built with everything else so they keep compiling; the sanitizer run leaves them out.
EXTRA_TARGETS ?= benches

.PHONY: all setup layers configure build build-game test run screens bench bunnymark asan test-sanitize test-tsan fuzz fuzz-sanitize run-fuzzers soak playtest weeks clean

all: build

setup:
	@scripts/setup-deps

# Every #include of the engine and of the game keeps to the layer orders of engine/LAYERS and game/LAYERS.
layers: setup
	@python3 tools/check_layers.py

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --target all $(EXTRA_TARGETS) -j $(JOBS)

# What `make run` runs: the game and its content tools (the art and sounds in data/ are
# committed, so nothing else is made). Tests and benchmarks wait for `make test` and `make bench`.
GAME_TARGETS = cuvola qvpkg qvscramble
build-game: configure
	@cmake --build $(BUILD_DIR) --target $(GAME_TARGETS) -j $(JOBS)

test: layers build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 300 -j $(JOBS)

# Without a sound card (and no sound server) OpenAL Soft's null driver mixes in its place, so
# the game's sound runs as it would with one; ALSOFT_DRIVERS set by the caller wins.
run: build-game
	@if [ -z "$${ALSOFT_DRIVERS:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards \
		&& [ ! -S "$${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then export ALSOFT_DRIVERS=null; fi; \
		$(BUILD_DIR)/cuvola

# Every screen the scripted runs pass through, drawn headless (offscreen GL, read back) into
# $(SCREENS_DIR)/NN-name.png; the layout problems found on the way are printed, not fatal.
SCREENS_DIR ?= $(BUILD_DIR)/screens
screens: configure
	@cmake --build $(BUILD_DIR) --target game_frontend_tests -j $(JOBS)
	@rm -rf $(SCREENS_DIR) && mkdir -p $(SCREENS_DIR)
	@cd $(BUILD_DIR)/tests && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LC_ALL=C \
		OVRA_SCREENS_DIR=$(abspath $(SCREENS_DIR)) ./game_frontend_tests --gtest_filter='ScreenWalkTest.*' \
		--gtest_brief=1
	@echo "$$(ls $(SCREENS_DIR)/*.png | wc -l) pictures in $(SCREENS_DIR)"

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# The sprite benchmark on software GL with THREADS rasteriser threads, pinned to as many cores;
# BUNNYMARK_ARGS go to bench/bunnymark/run (--reference --rounds 3 interleaves the reference
# engine, --cpu splits the CPU time per sprite).
THREADS ?= 2
BUNNYMARK_ARGS ?=
bunnymark: build
	@bench/bunnymark/run $(THREADS) $(BUNNYMARK_ARGS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a tree of their own,
# compiled by clang (in about two thirds of GCC's time there) with libFuzzer's instrumentation,
# so that the fuzz programs come from the same objects (`make fuzz-sanitize`).
# The graphics driver's own leaks are left out (scripts/lsan.supp). GCC 12's sanitizer runtime
# misreads the thread-local blocks of libraries opened while the program runs (the GL driver's,
# libcurl's) and its leak check then crashes at exit; the runtime is told not to follow them, so
# that a tree configured with GCC still runs. The engine's and the tests' own thread-locals are
# in the program's static block, still scanned.
# Debian's clang-14 package installs only the versioned compilers.
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14
FUZZ_FLAGS = -DOVRA_FUZZ=ON -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
SANITIZE_FLAGS = -DOVRA_SANITIZE=ON $(FUZZ_FLAGS)
# Each tree's settings, written once for every target that builds in it.
SANITIZE_TREE = BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS="$(SANITIZE_FLAGS)"
FUZZ_TREE = BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(FUZZ_FLAGS)"
test-sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
		ASAN_OPTIONS=intercept_tls_get_addr=0 \
		$(MAKE) --no-print-directory test $(SANITIZE_TREE) EXTRA_TARGETS=
asan: test-sanitize

# The video's sound ring, which the audio kit's stream thread shares, under ThreadSanitizer: one
# small test program in a tree of its own (build-tsan), run by CTest's label "tsan".
test-tsan: setup
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_TSAN_RING=ON >/dev/null
	@cmake --build build-tsan --target video_ring_tsan_tests -j $(JOBS)
	@cd build-tsan && ctest --output-on-failure -L tsan

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS, JOBS at a time
# (fuzz/run; new finds go to <tree>/findings; add the ones that failed to
# fuzz/corpus/<target>/). The folders are given whole: the game targets run inside the game,
# which works from its data folder. Each target's summary is its final coverage and speed line;
# a failure shows the end of its log. `make fuzz` builds the fuzz programs' own tree,
# build-fuzz, optimised as libFuzzer's are; `make fuzz-sanitize` takes them from the sanitizer
# tree instead (CI's short run), unoptimised but with nothing more to compile.
FUZZ_SECONDS ?= 60
fuzz:
	@$(MAKE) --no-print-directory run-fuzzers $(FUZZ_TREE)
fuzz-sanitize:
	@$(MAKE) --no-print-directory run-fuzzers $(SANITIZE_TREE)
run-fuzzers: configure
	@cmake --build $(BUILD_DIR) --target fuzzers -j $(JOBS)
	@fuzz/run $(BUILD_DIR) $(FUZZ_SECONDS) $(JOBS)

# The monkey plays the bundled game headless for SOAK_MINUTES of game time on a fixed frame
# step and prints its summary; SOAK_SEED (a new one each run unless given) replays a run.
# SOAK_SPEED (1 to 6) makes each frame move game time that many times as far: fewer frames
# for the same minutes. `make test` holds a run of 16 minutes at speed 6 ending three shifts
# (the frames of 2.7 minutes), the sanitizer build's test run 5 minutes at speed 1.
SOAK_MINUTES ?= 30
SOAK_SPEED ?= 1
SOAK_SEED ?= $(shell date +%s)
# Shifts played to their end (by default one for each ten minutes), the frame limits in
# milliseconds (by default the program's) and a data folder in place of the bundled one.
SOAK_SHIFTS_ENDED ?=
SOAK_SLOW_FRAME_MS ?=
SOAK_STALL_FRAME_MS ?=
SOAK_DATA ?=
soak: build
	@python3 game/soak/soak.py --program $(BUILD_DIR)/cuvola_soak --minutes $(SOAK_MINUTES) --speed $(SOAK_SPEED) \
		--seed $(SOAK_SEED) $(if $(SOAK_SHIFTS_ENDED),--shifts-ended $(SOAK_SHIFTS_ENDED)) \
		$(if $(SOAK_SLOW_FRAME_MS),--slow-frame-ms $(SOAK_SLOW_FRAME_MS)) \
		$(if $(SOAK_STALL_FRAME_MS),--stall-frame-ms $(SOAK_STALL_FRAME_MS)) $(if $(SOAK_DATA),--data "$(SOAK_DATA)")

# A skilled player plays the bundled week headless at each difficulty (or PLAYTEST_DIFFICULTY:
# easy, normal, hard, all) and prints a row per day played; the same PLAYTEST_SEED and
# PLAYTEST_SPEED (1 to 4: game time per frame) give the same table. It fails when a day at
# normal is lost.
PLAYTEST_DIFFICULTY ?= all
PLAYTEST_SEED ?= 20261214
PLAYTEST_SPEED ?= 3
playtest: build
	@$(BUILD_DIR)/cuvola_playtest --difficulty $(PLAYTEST_DIFFICULTY) --seed $(PLAYTEST_SEED) \
		--speed $(PLAYTEST_SPEED) 2>$(BUILD_DIR)/playtest.log

# Whole weeks of the playtest at normal on the plain build with glibc's heap checks
# (libc_malloc_debug.so.0 preloaded, MALLOC_CHECK_=3, MALLOC_PERTURB_=165): WEEKS_COUNT weeks
# from seed WEEKS_FIRST_SEED, WEEKS_JOBS side by side. Fails on any week that ends by a signal,
# naming its seed and the line that replays it.
WEEKS_COUNT ?= 6
WEEKS_FIRST_SEED ?= 4001
WEEKS_JOBS ?= 3
WEEKS_SPEED ?= 4
weeks: configure
	@cmake --build $(BUILD_DIR) --target cuvola_playtest -j $(JOBS)
	@python3 game/playtest/weeks.py --program $(BUILD_DIR)/cuvola_playtest --first-seed $(WEEKS_FIRST_SEED) \
		--count $(WEEKS_COUNT) --jobs $(WEEKS_JOBS) --speed $(WEEKS_SPEED)

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
