#!/usr/bin/env bash
# make-help.sh SOURCE_DIR SHOTS_DIR WORK_DIR OUT.pdf: the help document hilfe.pdf from
# SOURCE_DIR/hilfe.md and hilfe.css: pandoc writes HTML with its table of contents into WORK_DIR
# (the pictures are taken from SHOTS_DIR as shots/*.png), WeasyPrint prints it with page numbers
# in the table of contents.
set -euo pipefail
src=$(realpath "${1:?source dir}")
shots=$(realpath "${2:?shots dir}")
work=$(realpath -m "${3:?work dir}")
pdf=$(realpath -m "${4:?output pdf}")
mkdir -p "$work" "$(dirname "$pdf")"
cp "$src/hilfe.css" "$work/hilfe.css"
[ "$shots" = "$work/shots" ] || ln -sfn "$shots" "$work/shots"
pandoc --standalone --toc --toc-depth=2 --css hilfe.css -f markdown -t html5 -o "$work/hilfe.html" "$src/hilfe.md"
# Written beside the target and moved into place whole, so that a failed run leaves no half file.
weasyprint "$work/hilfe.html" "$pdf.tmp" 2> >(grep -v 'WARNING: Ignored' >&2 || true)
mv -f "$pdf.tmp" "$pdf"
