"""The peer of the invoice benchmark: ReportLab drawing the invoice of tests/support/invoice.h
from the same database, each statement sent once (python3-mysqldb), the same geometry.

    /usr/bin/python3 pdf_invoice_reportlab.py PORT DATABASE OUT.pdf LINES_PER_PAGE

The detail lines are the same statement's texts; "Page N of M" is worked out here, where our
report asks the server for it on every page.
"""
import os
import sys
import tempfile

import MySQLdb
from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

port, database, out_path, per_page = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])

fonts = "/usr/share/fonts/truetype/dejavu/"
for name, file in (("Sans-Bold", "DejaVuSans-Bold.ttf"), ("Sans-Oblique", "DejaVuSans-Oblique.ttf"),
                   ("Mono", "DejaVuSansMono.ttf"), ("Mono-Bold", "DejaVuSansMono-Bold.ttf")):
    pdfmetrics.registerFont(TTFont(name, fonts + file))

db = MySQLdb.connect(host="127.0.0.1", port=port, user="vexa", passwd="vexa", db=database,
                     charset="utf8mb4")
cur = db.cursor()
cur.execute("select image from invoice_logo where id = 1")
logo = cur.fetchone()[0]
cur.execute("select concat(company,'\\n',street,'\\n',city,'\\n','Invoice ',number), line_count "
            "from invoice_head")
address, line_count = cur.fetchone()
cur.execute("select '  Line  Item       Description                     Qty        Price'")
heads = cur.fetchone()[0]
cur.execute("select concat(lpad(id, 6, ' '), '  ', sku, '  ', rpad(description, 30, ' '), "
            "lpad(qty, 5, ' '), lpad(format(price, 2), 12, ' '), "
            "ifnull(concat('\\n          ', replace(note, '\\n', '\\n          ')), '')) "
            "from invoice_lines order by id")
records = [r[0] for r in cur.fetchall()]
db.close()

with tempfile.NamedTemporaryFile(suffix=".jpg", delete=False) as f:
    f.write(logo)
    logo_path = f.name

width, height = letter
inch = 72.0
left, top = 0.5 * inch, 0.5 * inch
pages = max(1, -(-len(records) // per_page))


def lines(c, x, y_top, text, font, size):
    """Draws the text's lines from the top of its box down, as our layouts do."""
    leading = size * 1.164
    y = height - y_top - size * 0.928
    for line in text.split("\n"):
        c.setFont(font, size)
        c.drawString(x, y, line)
        y -= leading
    return y


c = canvas.Canvas(out_path, pagesize=letter)
for page in range(pages):
    c.drawImage(logo_path, left, height - top - 0.8 * inch, width=2.5 * inch, height=0.8 * inch)
    lines(c, left + 3.5 * inch, top, address, "Sans-Bold", 9)
    lines(c, left, top + 1.2 * inch, heads, "Mono-Bold", 8)
    y_top = top + 1.45 * inch
    for record in records[page * per_page:(page + 1) * per_page]:
        y = lines(c, left, y_top, record, "Mono", 8)
        y_top = height - y - 8 * 0.928
    lines(c, left, top + 9.8 * inch, "Page %d of %d" % (page + 1, -(-line_count // 50)),
          "Sans-Oblique", 8)
    c.showPage()
c.save()
os.unlink(logo_path)
