# Entry points for a newcomer: `make test` and `make demo`.
.PHONY: test demo bench format deps lint

test:
	@bash scripts/test.sh

demo:
	@bash scripts/demo.sh $(FILE)

bench:
	@bash scripts/bench.sh

deps:
	@bash scripts/install-deps.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

lint:
	@bash scripts/lint.sh
