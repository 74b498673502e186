# make demo: install what is missing, build, and run a removal in a lab prefix.
# make test: install what is missing, build, and run every test.
BUILD ?= build
JOBS ?= 2

.PHONY: deps build demo test clean

deps:
	tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j$(JOBS)

demo: build
	tools/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure

clean:
	rm -rf $(BUILD)
