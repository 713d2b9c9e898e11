#!/usr/bin/env bash
# Draws the program's own pictures into assets/images (run by hand; the results are committed):
#   splash2.jpg        backdrop of the splash window (1126 x 614, twice the window's size)
#   myLogoNew_256.png  the logo of the sidebar
#   talvoro_N.png      the application icon, N = 256, 128, 64, 48, 32, 16
#   make-images.sh            (no arguments)
# Needs ImageMagick 6 (convert).
set -euo pipefail
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
no_arguments "$@"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/assets/images"
mkdir -p "$OUT"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

W=1126
H=614

# Backdrop: deep blue gradient with a faint floor grid.
convert -size ${W}x${H} gradient:'#1e3a8a'-'#0b1224' -rotate 0 "$tmp/base.png"
convert -size ${W}x${H} xc:none -stroke 'rgba(148,163,184,0.10)' -strokewidth 1 \
  $(for x in $(seq 0 44 $W); do printf -- "-draw line_%d,0_%d,%d " "$x" "$x" "$H"; done | sed 's/_/ /g') \
  $(for y in $(seq 0 44 $H); do printf -- "-draw line_0,%d_%d,%d " "$y" "$W" "$y"; done | sed 's/_/ /g') \
  "$tmp/grid.png" 2>/dev/null || convert -size ${W}x${H} xc:none "$tmp/grid.png"

# Production bars rising to the right, like an hourly chart.
bars=""
x=560
i=0
for h in 120 170 150 210 190 260 240 300 280 340 320 380; do
  top=$((H - 70 - h))
  bars+=" -draw \"roundrectangle $x,$top $((x + 30)),$((H - 70)) 6,6\""
  x=$((x + 44))
  i=$((i + 1))
done
eval convert -size ${W}x${H} xc:none -fill "'rgba(59,130,246,0.35)'" $bars "$tmp/bars.png"

# A trend line with points over the bars.
convert -size ${W}x${H} xc:none -stroke 'rgba(125,211,252,0.85)' -strokewidth 4 -fill none \
  -draw "polyline 575,400 619,350 663,372 707,310 751,330 795,262 839,282 883,222 927,240 971,182 1015,200 1059,140" \
  -fill '#7dd3fc' -stroke none \
  -draw "circle 707,310 713,310" -draw "circle 883,222 889,222" -draw "circle 1059,140 1065,140" \
  "$tmp/line.png"

# Gear outlines at the left: a machine in motion.
gear() { # cx cy r teeth colour
  local cx=$1 cy=$2 r=$3 n=$4 col=$5 pts="" k a rr
  for ((k = 0; k < n * 4; k++)); do
    a=$(awk -v k="$k" -v n="$n" 'BEGIN{printf "%.5f", k*3.14159265/(n*2)}')
    if (( (k / 2) % 2 == 0 )); then rr=$r; else rr=$((r * 84 / 100)); fi
    pts+=" $(awk -v cx="$cx" -v cy="$cy" -v r="$rr" -v a="$a" 'BEGIN{printf "%.1f,%.1f", cx+r*cos(a), cy+r*sin(a)}')"
  done
  echo "-stroke '$col' -strokewidth 6 -fill none -draw \"polygon$pts\" -draw \"circle $cx,$cy $((cx + r * 35 / 100)),$cy\""
}
eval convert -size ${W}x${H} xc:none $(gear 210 250 120 12 'rgba(148,163,184,0.22)') \
  $(gear 372 378 74 9 'rgba(99,102,241,0.30)') "$tmp/gears.png"

convert "$tmp/base.png" "$tmp/grid.png" -composite "$tmp/gears.png" -composite "$tmp/bars.png" -composite \
  "$tmp/line.png" -composite -blur 0x0.6 -quality 86 "$OUT/splash2.jpg"

# The logo and the application icon: a rounded square in the default set's blue-to-indigo gradient with a white
# gauge. Each icon size is drawn on its own at four times its size and scaled down, so that small sizes stay sharp;
# the small ones get bolder strokes.
S=256
k() { # a length of the 256-pixel drawing at the size being drawn, optionally made bolder by a percentage
  awk -v v="$1" -v S="$S" -v b="${2:-100}" 'BEGIN{printf "%.1f", v*S/256*b/100}'
}
draw_logo() { # size output
  local n=$1 out=$2 bold=100
  S=$((n * 4))
  (( n <= 32 )) && bold=150
  convert -size ${S}x${S} -define gradient:angle=135 gradient:'#3b82f6'-'#6366f1' "$tmp/grad.png"
  convert -size ${S}x${S} xc:none -fill white \
    -draw "roundrectangle $(k 8),$(k 8) $(k 247),$(k 247) $(k 56),$(k 56)" "$tmp/mask.png"
  convert "$tmp/grad.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "$tmp/tile.png"
  # The dial: an open arc from lower left over the top to lower right, a needle, a hub and a base plate.
  convert -size ${S}x${S} xc:none -fill none -stroke white -strokewidth "$(k 18 $bold)" \
    -draw "stroke-linecap round path 'M $(k 62.2),$(k 174) A $(k 76),$(k 76) 0 1,1 $(k 193.8),$(k 174)'" \
    -strokewidth "$(k 16 $bold)" -draw "stroke-linecap round line $(k 128),$(k 136) $(k 166),$(k 96)" \
    -stroke none -fill white -draw "circle $(k 128),$(k 136) $(k $((128 + 14 * bold / 100))),$(k 136)" \
    -fill 'rgba(255,255,255,0.85)' -draw "roundrectangle $(k 84),$(k 184) $(k 172),$(k 204) $(k 10),$(k 10)" \
    "$tmp/gauge.png"
  convert "$tmp/tile.png" "$tmp/gauge.png" -composite -filter Lanczos -resize ${n}x${n} -strip \
    -depth 8 -define png:color-type=6 "$out"
}
draw_logo 256 "$OUT/myLogoNew_256.png"
for n in 256 128 64 48 32 16; do
  draw_logo "$n" "$OUT/talvoro_$n.png"
done
echo "make-images: wrote $OUT/splash2.jpg, $OUT/myLogoNew_256.png and the icon $OUT/talvoro_{256,128,64,48,32,16}.png"
