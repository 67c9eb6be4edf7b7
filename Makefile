BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run gui screenshot package clean format

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# make run: shows the main job on copies of the bundled samples (the samples
# themselves stay untouched): the bundled field table's checked defaults are
# stamped into a JPEG, a TIFF and a Photoshop file, and the stamped values are
# read back. It builds only pictavo-cli, in its own folder, without the tests,
# benchmarks and fuzz replays, without optimisation and with precompiled
# standard headers, so that a fresh clone shows it within a minute on two
# cores; the build's output is kept in $(RUN_BUILD)/build.log and shown only
# when the build fails.
RUN_BUILD ?= build-run
CLI = $(RUN_BUILD)/cli/pictavo-cli
RUN_DIR = $(RUN_BUILD)/run
SAMPLES = $(RUN_DIR)/sample.jpg $(RUN_DIR)/sample.tif $(RUN_DIR)/sample.psd
TABLE = $(RUN_DIR)/Pictavo.dat

define show_cli
	@printf '\n$$ pictavo-cli %s\n' "$(1)"
	@$(CLI) $(1)
endef

run: deps
	@echo "Building pictavo-cli in $(RUN_BUILD)/ ..."
	@mkdir -p $(RUN_BUILD)
	@cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DPICTAVO_PCH=ON -DPICTAVO_TESTS=OFF \
		-DPICTAVO_BENCH=OFF $(CMAKE_FLAGS) >$(RUN_BUILD)/configure.log 2>&1 \
		|| { cat $(RUN_BUILD)/configure.log; exit 1; }
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target pictavo-cli >$(RUN_BUILD)/build.log 2>&1 \
		|| { cat $(RUN_BUILD)/build.log; exit 1; }
	@rm -rf $(RUN_DIR) && mkdir -p $(RUN_DIR)
	@cp samples/sample.jpg samples/sample.tif samples/sample.psd samples/Pictavo.dat $(RUN_DIR)/
	$(call show_cli,defaults --table $(TABLE) show | grep '^x')
	$(call show_cli,get $(RUN_DIR)/sample.jpg IPTCCity IPTCHeadline SDAKeywords)
	$(call show_cli,stamp --table $(TABLE) --dry-run $(RUN_DIR)/sample.jpg)
	$(call show_cli,stamp --table $(TABLE) $(SAMPLES))
	$(call show_cli,get $(SAMPLES) IPTCCity IPTCHeadline IPTCCredit SDAKeywords)
	$(call show_cli,stamp --table $(TABLE) $(SAMPLES))

# make gui: builds and starts the desktop program; ARGS are the files it
# stamps before its window shows (make gui ARGS="photo.jpg").
gui: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pictavo
	@$(BUILD)/app/gui/pictavo $(ARGS)

# make screenshot: the README's picture of the window, drawn by the real X11
# platform on a virtual screen (Xvfb).
screenshot: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pictavo_gui_tests
	@mkdir -p $(BUILD)/tests/tmp
	@TMPDIR=$(CURDIR)/$(BUILD)/tests/tmp PICTAVO_SCREENSHOT=$(CURDIR)/docs/pictavo-window.png \
		QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
		$(BUILD)/tests/pictavo_gui_tests readmeScreenshot

# make package: the Debian packages in $(PACKAGE_BUILD)/ (pictavo, the
# library and its development files), built for /usr with Debian's hardening
# flags; install with apt-get install ./$(PACKAGE_BUILD)/pictavo_*.deb
PACKAGE_BUILD ?= build-package

package: deps
	@CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_INSTALL_PREFIX=/usr -DPICTAVO_TESTS=OFF -DPICTAVO_BENCH=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(PACKAGE_BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
