# Sourced by the other scripts: a project virtual environment with the pinned tools.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
PYTHON="${PYTHON:-python3}"
if [ ! -x .venv/bin/python ]; then
    "$PYTHON" -m venv .venv
fi
# shellcheck disable=SC1091
source .venv/bin/activate
REQ="${TARNWICK_REQUIREMENTS:-requirements/test.txt}"
STAMP=".venv/.installed-$(basename "$REQ")-$(cat requirements/*.txt | sha1sum | cut -c1-12)"
if [ ! -f "$STAMP" ]; then
    python -m pip install --quiet --upgrade pip
    python -m pip install --quiet -r "$REQ"
    touch "$STAMP"
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Builds and installs the package into the venv; extra arguments go to pip.
install_package() {
    python -m pip install --quiet --no-build-isolation --no-deps "$@" .
}
