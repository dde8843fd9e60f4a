#!/usr/bin/env bash
# The lobby check of the browser build: now one file of the browser suite (tests/web/), which
# serves build/web/dist/, opens it in headless Chromium as a 390 x 844 phone at pixel ratio 3 and
# checks the lobby's picture with check_png.py beside this script.
# Usage: tools/web/lobby/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
exec "$root/tests/web/run.sh" lobby
