#!/usr/bin/env bash
# check-help.sh hilfe.pdf hilfe.html fenster.txt: the help document has a table of contents
# ("Inhalt", each heading with its page number) and shows every window that fenster.txt names:
# the picture stands in that window's section of the HTML, and the PDF embeds an image of the
# picture's size for each of them.
set -euo pipefail
pdf=${1:?pdf}; html=${2:?html}; list=${3:?window list}
python3 - "$pdf" "$html" "$list" <<'PY'
import html as htmllib, os, re, subprocess, sys
from collections import Counter

pdf, page, listing = sys.argv[1:4]
faults = []
pages = int(re.search(r"^Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout, re.M).group(1))
if pages < 10:
    faults.append(f"only {pages} pages")

text = subprocess.run(["pdftotext", "-layout", "-f", "1", "-l", "4", pdf, "-"], capture_output=True, text=True, check=True).stdout
if not re.search(r"^\s*Inhalt\s*$", text, re.M):
    faults.append('no table of contents ("Inhalt") on the first pages')
toc = {m.group(1).strip(): int(m.group(2)) for m in re.finditer(r"^\s*(\S.*?)\s*\.{3,}\s*(\d+)\s*$", text, re.M)}

source = open(page, encoding="utf-8").read()
# The sections' headings (they carry an id; the title does not), as one line each.
headings = [(m.start(), " ".join(htmllib.unescape(re.sub(r"<[^>]+>", "", m.group(2))).split()))
            for m in re.finditer(r'<h([12]) id="[^"]*"[^>]*>(.*?)</h\1>', source, re.S)]
for _, heading in headings:
    if heading != "Inhalt" and heading not in toc:
        faults.append(f'heading "{heading}" has no page number in the table of contents')
for heading, number in toc.items():
    if not 3 <= number <= pages:
        faults.append(f'"{heading}" names page {number} of {pages}')

def section_of(position):
    before = [h for start, h in headings if start < position]
    return before[-1] if before else None

windows = [line.rstrip("\n").split("\t") for line in open(listing, encoding="utf-8") if line.strip() and not line.startswith("#")]
shots = os.path.join(os.path.dirname(page), "shots")
wanted = Counter()
for heading, picture in windows:
    found = [m.start() for m in re.finditer(r'<img src="shots/' + re.escape(picture) + '"', source)]
    if not found:
        faults.append(f"{picture} ({heading}) is not in the document")
    elif heading not in {section_of(p) for p in found}:
        faults.append(f'{picture} stands outside the section "{heading}"')
    path = os.path.join(shots, picture)
    if not os.path.isfile(path):
        faults.append(f"{picture} was not taken")
        continue
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True).stdout.split()
    wanted[tuple(map(int, size))] += 1

embedded = Counter()
for line in subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, check=True).stdout.splitlines()[2:]:
    cols = line.split()
    if len(cols) > 4 and cols[2] == "image":
        embedded[(int(cols[3]), int(cols[4]))] += 1
for size, count in wanted.items():
    if embedded[size] < count:
        faults.append(f"{count} pictures of {size[0]}x{size[1]} pixels, but {embedded[size]} such images in the PDF")

for fault in faults:
    print("check-help:", fault)
print(f"check-help: {pages} pages, {len(toc)} entries in the table of contents, {sum(wanted.values())} windows pictured")
sys.exit(1 if faults else 0)
PY
