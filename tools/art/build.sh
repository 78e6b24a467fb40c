#!/bin/sh
# Regenerates resources/{bear,snow,mountain,logo}.bmp, resources/vantrel.ico
# and the review previews, then verifies them. Needs only python3.
set -e
exec python3 "$(dirname "$0")/make_art.py" "$@"
