# Quick start: `make run` runs the saver, `make test` runs every test.  Each
# installs the Debian packages it needs first (tools/deps.sh).

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?= /s

.PHONY: all deps configure build run test test-sanitize fuzz bench bench-host clean \
	install install-files uninstall deb deb-test

all: build

deps:
	@tools/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The saver itself (on the display host); `make run ARGS=` opens the setup dialog.
run: build
	$(BUILD)/vantrel $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit and scenario tests again under AddressSanitizer and UBSan.
test-sanitize: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DVT_SANITIZE=ON -DVT_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(JOBS)

# Every fuzzer of tests/fuzz, each for a bounded time (FUZZ_SECONDS), the
# profile fuzzer starting from the inputs of earlier findings in
# tests/fuzz/corpus.
FUZZ_SECONDS ?= 60
FUZZERS := $(basename $(notdir $(wildcard tests/fuzz/*.cpp)))
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DVT_FUZZ=ON -DVT_BENCH=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZERS))
	@for f in $(FUZZERS); do \
		mkdir -p $(BUILD_FUZZ)/corpus-$$f; \
		seeds=; [ $$f = profile ] && seeds=tests/fuzz/corpus; \
		echo "== fuzz_$$f for $(FUZZ_SECONDS) s"; \
		$(BUILD_FUZZ)/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 $(BUILD_FUZZ)/corpus-$$f $$seeds || exit 1; \
	done

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done
	@echo "== bench/gif_bench.sh"; bench/gif_bench.sh $(BUILD)

# `vantrel /s` under Xvfb beside stock XScreenSaver hacks and our floor
# client, in rounds with the order swapped, and the targets as PASS or FAIL
# (see the README).  RUN_SECONDS and PAIRS set the length (60 s, 30 rounds:
# hours); QUICK=1 is 10 s and 2 rounds.  Then the Wayland host on a headless
# sway (bench/wayland_bench.sh: 5 rounds, QUICK=1 one).
bench-host: build
	QUICK=$(QUICK) RUN_SECONDS=$(RUN_SECONDS) PAIRS=$(PAIRS) bench/run_host_bench.sh $(BUILD)
	QUICK=$(QUICK) RUN_SECONDS=$(RUN_SECONDS) bench/wayland_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)

# `make install` builds, then copies the program and its desktop files under
# $(DESTDIR)$(PREFIX) with `cmake --install`, whose rules (CMakeLists.txt)
# are the one list of them.  install-files only copies what $(BUILD) already
# holds (it never builds), so the two steps can also run apart.
PREFIX ?= /usr/local
DESTDIR ?=

install: build
	@$(MAKE) --no-print-directory install-files

install-files:
	@test -x $(BUILD)/vantrel || { echo "$(BUILD)/vantrel is not built (run make build)"; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly the files install put there (the list the configure step
# wrote from the same rules); the directories stay, since others share them.
uninstall:
	@test -f $(BUILD)/install_files.txt || { echo "$(BUILD)/install_files.txt is missing (run make configure)"; exit 1; }
	while read -r f; do rm -f "$(DESTDIR)$(PREFIX)/$$f"; done < $(BUILD)/install_files.txt

# The Debian package, built with dpkg-buildpackage from a copy of the tree
# in $(BUILD)/deb (so nothing lands beside the checkout), then checked with
# lintian: $(BUILD)/deb/vantrel_VERSION_ARCH.deb.
deb: deps
	debian/make-deb.sh $(BUILD)/deb

# The package's own test: builds it, checks its contents, installs it with
# dpkg -i (as root), runs the installed hack under Xvfb and removes it.
deb-test: build
	cd $(BUILD) && VT_DEB_TEST=1 ./test_scenario --gtest_filter='DebianPackage.*'
