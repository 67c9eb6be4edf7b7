#!/usr/bin/env bash
# Stamping side by side with exiv2 and exiftool, each in one process for the
# whole batch, on the same fields:
#   - 200 JPEGs of about 100 KB (pictavo-cli with -j 1 and -j 2, exiv2, exiftool),
#   - 4 JPEGs of about 20 MB (pictavo-cli beside a plain copy of the files).
# Every run starts from fresh copies (a stamp that finds nothing to change
# writes nothing), so each timed command restores the files first; the
# restore alone is timed too and taken off the others.
#
# Usage: bench/stamp-side-by-side.sh [BUILD_DIR] [RUNS]
# Needs ImageMagick, exiftool and exiv2. Prints the median wall time of each.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
cli="$PWD/$build/cli/pictavo-cli"
work="${TMPDIR:-/tmp}/pictavo-side-by-side"
rm -rf "$work"
mkdir -p "$work/small-src" "$work/small" "$work/large-src" "$work/large"

# The same fields for every tool: four IPTC text fields, three keywords and
# two EXIF text fields (the EXIF Artist of the files becomes the new author).
city="Paris"; headline="Evening at the lake"; credit="Pictavo bench"; title="Lake at dusk"
copyright="(C) 2026 Pictavo bench"; author="John Roe"
keywords=(lake sunset evening)

make_jpeg() { # WIDTH HEIGHT QUALITY FILE
    convert -size "$1x$2" xc:gray +noise Random -quality "$3" "$4"
    exiftool -q -overwrite_original -Make=Camera -Model=Bench -Artist="Jane Doe" \
        -IPTC:City=Zürich -IPTC:Keywords=old -codedcharacterset=utf8 "$4"
}
make_jpeg 420 315 92 "$work/small-src/photo.jpg"
for i in $(seq -w 1 199); do cp "$work/small-src/photo.jpg" "$work/small-src/photo$i.jpg"; done
make_jpeg 5400 4000 97 "$work/large-src/photo.jpg"
for i in 1 2 3; do cp "$work/large-src/photo.jpg" "$work/large-src/photo$i.jpg"; done
echo "small: $(ls "$work/small-src" | wc -l) files of $(stat -c %s "$work/small-src/photo.jpg") bytes"
echo "large: $(ls "$work/large-src" | wc -l) files of $(stat -c %s "$work/large-src/photo.jpg") bytes"

table="$work/Pictavo.dat"
"$cli" defaults --table "$table" set IPTCCity="$city" IPTCHeadline="$headline" \
    IPTCCredit="$credit" IPTCObjectName="$title" Copyright="$copyright" Author="$author" \
    SDAKeywords="${keywords[0]}" SDAKeywords="${keywords[1]}" SDAKeywords="${keywords[2]}"

exiv2_args=(-M"set Iptc.Application2.City $city" -M"set Iptc.Application2.Headline $headline"
    -M"set Iptc.Application2.Credit $credit" -M"set Iptc.Application2.ObjectName $title"
    -M"set Exif.Image.Copyright $copyright" -M"set Exif.Image.Artist $author"
    -M"del Iptc.Application2.Keywords")
exiftool_args=(-q -overwrite_original -IPTC:City="$city" -IPTC:Headline="$headline"
    -IPTC:Credit="$credit" -IPTC:ObjectName="$title" -EXIF:Copyright="$copyright"
    -EXIF:Artist="$author")
for keyword in "${keywords[@]}"; do
    exiv2_args+=(-M"add Iptc.Application2.Keywords String $keyword")
    exiftool_args+=(-IPTC:Keywords="$keyword")
done

# Median wall seconds of RUNS runs of "restore SET; COMMAND".
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
time_runs() { # SET COMMAND...
    local set="$1"; shift
    for _ in $(seq "$runs"); do
        rm -f "$work/$set"/*; cp "$work/$set-src"/* "$work/$set/"
        sync
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
    done | median
}

report() { printf '%-34s %8.3f s\n' "$1" "$2"; }

mkdir -p "$work/copy"
copy_small=$(time_runs small sh -c "cp $work/small-src/* $work/copy/")
report "small: copy of the files" "$copy_small"
report "small: pictavo-cli stamp -j 1" \
    "$(time_runs small "$cli" stamp --table "$table" -j 1 "$work"/small/*.jpg)"
report "small: pictavo-cli stamp -j 2" \
    "$(time_runs small "$cli" stamp --table "$table" -j 2 "$work"/small/*.jpg)"
report "small: exiv2" "$(time_runs small exiv2 "${exiv2_args[@]}" "$work"/small/*.jpg)"
report "small: exiftool" "$(time_runs small exiftool "${exiftool_args[@]}" "$work"/small/*.jpg)"

report "large: copy of the files" \
    "$(time_runs large sh -c "cp $work/large-src/* $work/copy/")"
report "large: pictavo-cli stamp -j 1" \
    "$(time_runs large "$cli" stamp --table "$table" -j 1 "$work"/large/*.jpg)"
rm -rf "$work"
