# The two commands of the README. Both first run the setup script, which
# installs what is missing and returns at once when everything is there.

BUILD ?= build
ASAN_BUILD ?= build-asan
WIN_BUILD ?= build-win64
JOBS ?= $(shell nproc)
DEMO_OUT ?= out/demo
DEMO_SECONDS ?= 11

.PHONY: all setup configure build test demo package windows clean

all: build

setup:
	@./scripts/setup.sh

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON

configure: setup
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds and runs every test twice: a plain build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer, whose demo output must
# equal the plain build's. Between them, the Windows build's tests under
# Wine, whose outputs must equal the plain build's too.
test: build windows
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON \
	  -DVANTREL_REFERENCE_BUILD=$(abspath $(BUILD))
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Builds the player, the authoring tools and the demo disc (no tests,
# benchmarks or fuzzers), runs the disc headless and writes its PNG fields,
# sound, trace and NVRAM folder to $(DEMO_OUT).
# The setup installs only what the demo needs.
demo:
	@./scripts/setup.sh demo
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target demo_build
	./scripts/run-demo.sh $(BUILD) $(DEMO_OUT) $(DEMO_SECONDS)

# Builds the Debian package $(BUILD)/vantrel_VERSION_amd64.deb (README: Install).
package: build
	cd $(BUILD) && cpack -G DEB

# The Windows release, cross-compiled with MinGW-w64:
# $(WIN_BUILD)/vantrel-VERSION-win64.zip (README: Windows). It takes the demo
# disc from the Linux build, whose tools author it. Optimised as the Linux
# build is, without debugging information, which the zip would not carry and
# which makes the static links slow.
windows: build
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVANTREL_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DVANTREL_LINUX_BUILD=$(abspath $(BUILD))
	cmake --build $(WIN_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)
