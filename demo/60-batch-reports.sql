-- Reports that run well without a window, from cron or a script:
--   vexa-reports --batch --profile "Demo database" --save "Balances, 15 per page" --output balances.pdf
--   vexa-reports --batch --profile "Demo database" --save "Orders of one customer" \
--       --output orders.txt --param customer=8
--   vexa-reports --batch --profile "Demo database" --run-stored "Nightly customer files"

INSERT INTO reports (created, name) VALUES (now(), 'Balances, 15 per page');
SET @balances = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@balances, now(), '8.5', '11', '0.75', '0.75', '0.75', '0.75');
INSERT INTO reportQueries (created, reportId, name, runOrder, query) VALUES
  (now(), @balances, 'Title', 1, 'select ''Balances, 15 per page'', ''  -  page '', ''%PAGE%''');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow,
    RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontWeight, valueSeparator,
    recordSeparator)
  VALUES (@q, now(), 0, 0, 0, 7, 0.5, 0, 1, 0, 0, 0, 'DejaVu Sans', 16, 92, '', '\\n');
-- Fifteen customers a page: three pages.
INSERT INTO reportQueries (created, reportId, name, runOrder, query) VALUES
  (now(), @balances, 'Customers', 2,
   'select name, '' ('', city, '')  '', balance from customers order by id');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow,
    RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, valueSeparator, recordSeparator)
  VALUES (@q, now(), 0, 0, 0.75, 7, 8.5, 0, 1, 15, 0, 0.4, 'DejaVu Sans', 11, '\\t', '\\r\\n');

INSERT INTO reports (created, name) VALUES (now(), 'Orders of one customer');
SET @orders = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@orders, now(), '8.5', '5.5', '0.5', '0.5', '0.5', '0.5');
INSERT INTO reportParameters (created, reportId, name, prompt, paramType, paramClass, runOrder)
  VALUES (now(), @orders, 'customer', 'Which customer?', 3, 'Customers', 1);
INSERT INTO reportQueries (created, reportId, name, runOrder, query) VALUES
  (now(), @orders, 'Customer', 1, 'select name, '', '', city from customers where id=''%customer%''');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow,
    RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontWeight, valueSeparator,
    recordSeparator)
  VALUES (@q, now(), 0, 0, 0, 7.5, 0.4, 0, 1, 0, 0, 0, 'DejaVu Sans', 14, 92, '', '\\n');
INSERT INTO reportQueries (created, reportId, name, runOrder, query) VALUES
  (now(), @orders, 'Orders', 2,
   'select o.ordered, ''  '', p.name, ''  '', o.total from orders o left join products p on p.id=o.productId where o.customerId=''%customer%'' order by o.ordered, o.id');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow,
    RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, valueSeparator, recordSeparator)
  VALUES (@q, now(), 0, 0, 0.5, 7.5, 3.8, 0, 1, 0, 0, 0.3, 'DejaVu Sans', 10, ';', '\\n');

-- The nightly job: the balances as a text file and as a PDF document, both in /tmp.
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle, textOnly, path)
  VALUES (now(), @balances, 'Nightly customer files', 1, 2, 1, '/tmp/vexa-demo-balances.txt'),
         (now(), @balances, 'Nightly customer files', 1, 2, NULL, '/tmp/vexa-demo-balances.pdf');
INSERT INTO storedReports (created, name, `trigger`)
  VALUES (now(), 'Nightly customer files', 'Nightly customer files');
