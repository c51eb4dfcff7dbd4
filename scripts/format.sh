#!/usr/bin/env bash
# Formats the C++ sources with the pinned clang-format; `scripts/format.sh --check` only
# reports what differs from .clang-format and fails if anything does.
source "$(dirname "$0")/env.sh"
if [ "${1:-}" = "--check" ]; then
    mode=(--dry-run --Werror)
else
    mode=(-i)
fi
git ls-files -z -- '*.h' '*.cpp' | xargs -0 clang-format "${mode[@]}"
