# make demo: install what is missing, build, and run a removal in a lab prefix.
# make demo-pilot: the same machine through a pilot, a removal with a quarantine and a restore.
# make test: install what is missing, build, and run every test.
# make fuzz: install what is missing, fuzz every parser of outside input natively.
BUILD ?= build
JOBS ?= 2

.PHONY: deps build demo demo-pilot test fuzz clean

deps:
	tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j$(JOBS)
	tools/build-summary.sh $(BUILD)

demo: build
	tools/demo.sh $(BUILD)

demo-pilot: build
	tools/demo-pilot.sh $(BUILD)

test: build
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure

fuzz: deps
	tools/fuzz/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
