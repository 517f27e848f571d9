#!/usr/bin/env bash
# frames.py, which compares the end-to-end frames with tests/golden, on tiny
# BMPs built by the test: decoding, comparison, diff images, the store's
# updates and checks; and tests/golden itself being in stored form.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/test_frames.py"
