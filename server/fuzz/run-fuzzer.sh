#!/usr/bin/env bash
# Builds the request-body fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for a bounded time from the committed seed corpus. Exits non-zero on any crash.
#   run-fuzzer.sh <build-dir> [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$1/fuzz"
seconds="${2:-20}"
mkdir -p "$out/corpus"
binary="$out/request-body-fuzzer"
sources=("$here/request_body_fuzzer.cpp" "$here/../src/http/json_body.cpp" "$here/../src/text/document_text.cpp"
  "$here/../src/text/utf8.cpp")
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" "$here/../src/http" "$here/../src/text" -newer "$binary" 2>/dev/null | head -1)" ]; then
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$here/../src" "${sources[@]}" -o "$binary"
fi
# New inputs found in this run stay in the build folder; the committed seeds stay as they are.
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 "$out/corpus" 2>&1 | tail -5
