#!/usr/bin/env bash
# Draws the dialog banner: 460x109, 24-bit BMP. Usage: make-banner.sh OUT.bmp
set -euo pipefail
convert -size 460x109 gradient:'#0b2a5b'-'#1f6fb2' \
  -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 30 -annotate +24+52 'Morvanta Remedex' \
  -fill '#cfe3ff' -font DejaVu-Sans -pointsize 16 -annotate +26+80 'Trojan.Drevok removal tool' \
  -fill '#ffb000' -draw 'rectangle 0,103 460,109' \
  -type TrueColor -depth 8 "BMP3:$1"
