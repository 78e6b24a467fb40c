#!/bin/sh
# Regenerates resources/{bear,snow,mountain,logo}.bmp, resources/vantrel.ico
# and the review previews, then verifies them; then the desktop icons
# resources/icons/*.png from the new .ico. Needs only python3.
set -e
python3 "$(dirname "$0")/make_art.py" "$@"
exec python3 "$(dirname "$0")/icon_png.py" "$@"
