#!/usr/bin/env bash
# Runs each libFuzzer target of the fuzz build on its own corpus, in turn,
# with the libFuzzer options given (a number of runs, or a time):
#   fuzz.sh FUZZ_BUILD_DIR [LIBFUZZER_OPTIONS...]
# board-check's corpus is seeded with the DLL images its test makes and the
# board DLLs of any Windows build beside (the maker-style DLLs, the stand-in,
# the recorder). A finding stops the run with libFuzzer's report and leaves
# its input in the build folder: make it a row of tst_boardcheck, or for the
# record reader of tst_standin.
set -euo pipefail

dir=$1
shift
corpus=$dir/corpus
mkdir -p "$corpus/standin" "$corpus/boardcheck" "$corpus/replay"

BOARDCHECK_FUZZ_SEEDS=$corpus/boardcheck "$dir/tests/tst_boardcheck" >/dev/null
builds=$(dirname "$dir")
for dll in "$builds"/windows-*/tests/deploy/maker/*/*.dll "$builds"/windows-*/bin/*Orvane_boardcontrol_api.dll \
    "$builds"/windows-*/bin/board-trace/*.dll; do
    [ -f "$dll" ] || continue
    cp "$dll" "$corpus/boardcheck/$(sha1sum <"$dll" | cut -c 1-40)"
done
echo "board-check's seeds: $(find "$corpus/boardcheck" -type f | wc -l) DLL images"

# The record reader's: records the recorder wrote, of the probe here, and of
# any build's tests beside (Windows ones among them: CRLF line ends), and the
# hand-made records of the tests.
BCTRL_TRACE_FILE=$corpus/replay/probe.tsv LD_PRELOAD=$dir/lib/powermonitor/board-trace/libboardtrace.so \
    "$dir/tests/deploy/board_probe" 3 >/dev/null 2>&1
for record in "$(dirname "$0")"/../tests/records/*.tsv "$builds"/*/tests/deploy/boardtrace/*.tsv; do
    [ -f "$record" ] || continue
    cp "$record" "$corpus/replay/$(sha1sum <"$record" | cut -c 1-40)"
done
echo "the record reader's seeds: $(find "$corpus/replay" -type f | wc -l) records"

cd "$dir"
run() {
    local target=$1 max_len=$2
    shift 2
    echo "=== $target $*"
    "tests/fuzz/$target" -max_len="$max_len" -timeout=10 -print_final_stats=1 "$@" "corpus/${target%_libfuzzer}"
}
run standin_libfuzzer 4096 "$@"
run boardcheck_libfuzzer 131072 "$@"
run replay_libfuzzer 65536 "$@"
