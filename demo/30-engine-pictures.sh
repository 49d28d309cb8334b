#!/usr/bin/env bash
# Pictures for the engine's demo reports, made at set-up time with ImageMagick: a JPEG card
# for every product (products.picture) and the background of the "Product Catalogue".
# Run by scripts/demo after the SQL files, with VEXA_DEMO_DATABASE and VEXA_DB_DIR set.
set -euo pipefail
db=${VEXA_DEMO_DATABASE:?}
sock=${VEXA_DB_DIR:?}/mysqld.sock
convert=/usr/bin/convert
sql() { mariadb --no-defaults --socket="$sock" -u"$(id -un)" "$db" "$@"; }
jpeg_hex() { "$convert" "$@" jpg:- | od -An -v -tx1 | tr -d ' \n'; }

colours=(steelblue seagreen darkorange firebrick slateblue goldenrod teal indianred
  cadetblue olivedrab sienna orchid)
n=0
{
  sql -N -e "select id, name from products order by id" | while IFS=$'\t' read -r id name; do
    colour=${colours[$((n % ${#colours[@]}))]}
    n=$((n + 1))
    hex=$(jpeg_hex -size 150x110 "xc:$colour" -fill white -stroke none -gravity center \
      -pointsize 17 -annotate 0 "$name" -bordercolor white -border 5)
    echo "update products set picture=UNHEX('$hex') where id=$id;"
  done
  report=$(sql -N -e "select id from reports where name='Product Catalogue' order by id limit 1")
  if [ -n "$report" ]; then
    hex=$(jpeg_hex -size 816x1056 gradient:'#fdfbf3-#e8eef7')
    echo "insert into reportPictures (ID, created, image) values ($report, now(), UNHEX('$hex'))"
    echo "  on duplicate key update image=values(image), created=now();"
  fi
} | sql
