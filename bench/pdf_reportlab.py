"""The peer of the PDF benchmark: ReportLab drawing text lines into a PDF, one line per row.

    /usr/bin/python3 pdf_reportlab.py ROWS.txt OUT.pdf LINES_PER_PAGE [dejavu|helvetica]

ROWS.txt holds one row's text per line (UTF-8). Letter pages, half-inch margins, DejaVu Sans
embedded as a subset like the toolkit's PDF (or the built-in Helvetica, which embeds nothing).
"""
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

rows_path, out_path, per_page = sys.argv[1], sys.argv[2], int(sys.argv[3])
face = sys.argv[4] if len(sys.argv) > 4 else "dejavu"
if face == "dejavu":
    pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    font = "DejaVuSans"
else:
    font = "Helvetica"

with open(rows_path, encoding="utf-8") as f:
    rows = f.read().split("\n")
if rows and rows[-1] == "":
    rows.pop()

width, height = letter
margin = 36.0
size = 8.0
leading = (height - 2 * margin) / per_page
c = canvas.Canvas(out_path, pagesize=letter)
c.setFont(font, size)
for i, text in enumerate(rows):
    line = i % per_page
    if line == 0 and i > 0:
        c.showPage()
        c.setFont(font, size)
    c.drawString(margin, height - margin - size - line * leading, text)
c.showPage()
c.save()
