# Thin front door over CMake: every target installs what is missing first.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-thread
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_HARNESSES := chart_fuzz transfer_fuzz transfer_struct_fuzz batch_fuzz dialog_template_fuzz
WIN_BUILD      ?= build-windows
WIN_TEST_BUILD ?= build-windows-tests
WIN_CMAKE      := $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
                  -DCMAKE_BUILD_TYPE=Release
# The Windows tests run under Wine, in a prefix of the test build's own and a session started
# around ctest (scripts/wine-session).
WIN_TEST_ENV   := WINEPREFIX=$(CURDIR)/$(WIN_TEST_BUILD)/wineprefix WINEDEBUG=-all

# Every date inside the packages is the commit's, as Debian's tools take it from
# SOURCE_DATE_EPOCH, so that two builds of one commit give the same bytes
# (scripts/check-reproducible); a caller's own value stands. Outside a git checkout, the build
# dates them at noon of the release's day (cmake/Version.cmake).
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# `make install` puts the programs under PREFIX, inside DESTDIR when it is set (staging).
PREFIX     ?= /usr/local
DESTDIR    ?=
PKG_BUILD  ?= build-package

.PHONY: all deps build test test-sanitize test-thread demo clean fuzz bench windows test-windows \
        install package package-windows check-reproducible

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DFERROX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The suppressions name system libraries only; a race in our own code always fails the run.
test-thread: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DFERROX_THREAD_SANITIZE=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizer/tsan.supp \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# Each harness for FUZZ_SECONDS; libFuzzer needs clang, which only this target installs.
fuzz:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DFERROX_FUZZ=ON -DFERROX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_HARNESSES)
	fuzz/run-harnesses $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_HARNESSES)

# Builds the two programs alone, not the tests, and runs the link on a copy of the sample.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ferrox ferrox-console
	@scripts/demo $(BUILD)/ferrox-console

# Times the link against copying its input and against a gawk conversion (bench/run).
bench: build
	@scripts/install-deps bench
	@bench/run $(BUILD)

# The programs for Windows, cross-built with mingw-w64: $(WIN_BUILD)/ferrox.exe (the desktop, in
# the system's own windows) and $(WIN_BUILD)/ferrox-console.exe.
windows:
	@scripts/install-deps windows
	cmake -S . -B $(WIN_BUILD) $(WIN_CMAKE) -DFERROX_TESTS=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The test suite built for Windows and run under Wine, in a session with an X display of its own
# (scripts/wine-session), where the desktop program's tests leave their pictures of the screen in
# $(WIN_TEST_BUILD)/screenshots; then the Linux and the Windows program on the same inputs, their
# files compared byte for byte (scripts/differential-windows), which needs the Linux program and
# the input generator of $(BUILD); then a Linux and a Windows run on one folder at once, of which
# the second must be refused (scripts/cross-system-lock, with the fault programs of both builds).
test-windows: $(BUILD)/build.ninja
	@scripts/install-deps windows
	cmake -S . -B $(WIN_TEST_BUILD) $(WIN_CMAKE) -DFERROX_TESTS=ON
	cmake --build $(WIN_TEST_BUILD) -j $(JOBS)
	$(WIN_TEST_ENV) scripts/wine-session $(WIN_TEST_BUILD)/wineprefix \
	  ctest --test-dir $(WIN_TEST_BUILD) --output-on-failure -j $(JOBS) --timeout 300
	cmake --build $(BUILD) -j $(JOBS) --target ferrox-console ferrox_bench_gen ferrox-console-faults
	scripts/wine-session $(WIN_TEST_BUILD)/wineprefix
	$(WIN_TEST_ENV) scripts/differential-windows $(BUILD) $(WIN_TEST_BUILD)/ferrox-console.exe
	$(WIN_TEST_ENV) scripts/cross-system-lock $(BUILD) $(WIN_TEST_BUILD)

# The Windows programs as an installer and a zip (packaging/windows/), beside them:
# $(WIN_BUILD)/ferrox-<version>-setup.exe and ferrox-<version>-windows-x64.zip. The tools come
# first, as the build looks for them when it is configured.
package-windows:
	@scripts/install-deps windows-package
	@$(MAKE) --no-print-directory windows
	cmake --build $(WIN_BUILD) -j $(JOBS) --target ferrox_windows_packages
	@ls -l $(WIN_BUILD)/ferrox-*-setup.exe $(WIN_BUILD)/ferrox-*-windows-x64.zip

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The two Debian packages, from a build of their own: installed under /usr, no tests, with
# Debian's compiler and linker flags (hardened). CPack gives the parts of each package the
# modes that the umask leaves, so it runs under Debian's usual one, whatever the caller's.
package: deps
	@scripts/install-deps package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PKG_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_INSTALL_PREFIX=/usr -DFERROX_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PKG_BUILD) -j $(JOBS)
	cd $(PKG_BUILD) && umask 022 && cpack -G DEB
	@ls $(PKG_BUILD)/*.deb

# Builds the packages of the last commit twice, from clean clones in scratch folders, and
# compares them byte for byte.
check-reproducible:
	@scripts/check-reproducible

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(WIN_TEST_BUILD) $(PKG_BUILD)
