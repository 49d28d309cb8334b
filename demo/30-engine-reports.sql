-- Demo reports that show each layout of the engine at work: a text list, a string list, a
-- picture catalogue, a document with a sub-report per record, and reports that ask for a
-- date, a number and a customer. The product pictures and the catalogue's background are
-- added by 30-engine-pictures.sh (JPEG bytes made at demo set-up).
-- Layout types: 0 Text (own font), 1 String (device font), 2 Image, 3 Report.

-- 1. Customer List: a Text layout in two columns, 30 records a page (two pages).
INSERT INTO reports (created, name) VALUES (now(), 'Customer List');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@r, now(), '8.5', '11', '0.75', '0.75', '0.75', '0.75');
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Heading', 1, 'select ''Customers, page %PAGE%''');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0, 7, 0.5, 1, 0, 0, 0, 'Sans', 18, 90, 92);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Customers', 2, 'select name, '' ('', city, '')'' from customers order by name');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight, valueSeparator, recordSeparator)
  VALUES (@q, now(), 0, 0, 0.75, 7, 8.5, 0, 2, 30, 0, 0.4, 'Serif', 11, 90, 90, '', '\\n');

-- 2. Balances: a String layout (the device's font), 3 records side by side.
INSERT INTO reports (created, name) VALUES (now(), 'Customer Balances');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@r, now(), '11', '8.5', '0.5', '0.5', '0.5', '0.5');
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Balances', 1, 'select name, ''\n'', balance, '' EUR  ('', city, '')\n '' from customers order by balance desc');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, valueSeparator, recordSeparator)
  VALUES (@q, now(), 1, 0, 0, 10, 7.5, 0, 3, 0, 0, 0.3, '', '\\n');

-- 3. Product Catalogue: an Image layout of the products' JPEG pictures over a background,
--    with the names and prices listed beside them.
INSERT INTO reports (created, name) VALUES (now(), 'Product Catalogue');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom, useImage, imageScale)
  VALUES (@r, now(), '8.5', '11', '0.5', '0.5', '0.5', '0.5', 1, 1);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Title', 1, 'select ''Product Catalogue''');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0, 7.5, 0.6, 1, 0, 0, 0, 'Serif', 24, 93, 92);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Pictures', 2, 'select picture from products where picture is not null order by id');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow, RecordsPerPage, DisplayPage)
  VALUES (@q, now(), 2, 0, 0.8, 5, 9.5, 0, 3, 0, 0);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Price list', 3, 'select name, ''\n  '', price, '' EUR'' from products order by id');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 5.2, 0.8, 2.3, 9.5, 1, 0, 0, 0.4, 'Sans', 10, 90, 90);

-- 4. Customer Cards: a Report layout; every customer record fills a card, a sub-report whose
--    parameter takes the record's first column (the name beside it has no parameter: the card
--    reads it by the id, as every value is held to its parameter's type).
INSERT INTO reports (created, name) VALUES (now(), 'Customer Card');
SET @card = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@card, now(), '3.5', '1.6', '0.15', '0.15', '0.15', '0.15');
INSERT INTO reportParameters (created, reportId, name, prompt, paramType, runOrder)
  VALUES (now(), @card, 'customerId', 'Customer number', 2, 1);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @card, 'Name', 1, 'select name from customers where id=%customerId%');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0, 3.2, 0.4, 1, 0, 0, 0, 'Sans', 14, 90, 92);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @card, 'Details', 2, 'select city, ''\nBalance '', balance, '' EUR\n'', (select count(*) from orders where customerId=%customerId%), '' orders'' from customers where id=%customerId%');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0.45, 3.2, 0.85, 1, 0, 0, 0.1, 'Sans', 10, 93, 90);

INSERT INTO reports (created, name) VALUES (now(), 'Customer Cards');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@r, now(), '8.5', '11', '0.5', '0.5', '0.5', '0.5');
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Cards', 1, 'select id, name from customers order by name');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, vSpacing, recordsPerRow, RecordsPerPage, DisplayPage, subReportId)
  VALUES (@q, now(), 3, 0, 0, 7.5, 10, 0, 2, 12, 0, @card);

-- 5. Orders Since: a Date and a Number parameter, asked before the run.
INSERT INTO reports (created, name) VALUES (now(), 'Orders Since');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@r, now(), '8.5', '11', '0.75', '0.75', '0.75', '0.75');
INSERT INTO reportParameters (created, reportId, name, prompt, paramType, runOrder)
  VALUES (now(), @r, 'since', 'Orders placed on or after:', 0, 1),
         (now(), @r, 'minimum', 'Smallest order total (EUR):', 2, 2);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Heading', 1, 'select ''Orders since %since% of at least %minimum% EUR''');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0, 7, 0.5, 1, 0, 0, 0, 'Sans', 16, 90, 92);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Orders', 2, 'select o.ordered, ''   '', c.name, ''   '', o.total, '' EUR'' from orders o join customers c on c.id=o.customerId where o.ordered>=''%since%'' and o.total>=%minimum% order by o.ordered, o.id');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight, valueSeparator, recordSeparator)
  VALUES (@q, now(), 0, 0, 0.7, 7, 8.8, 1, 40, 0, 0.15, 'Monospace', 10, 90, 90, '', '\\n');

-- 6. Customer Orders: a QuickPick parameter answered with the "Customers" quick picks.
INSERT INTO reports (created, name) VALUES (now(), 'Customer Orders');
SET @r = LAST_INSERT_ID();
INSERT INTO reportLayouts (ID, created, width, height, mLeft, mRight, mTop, mBottom)
  VALUES (@r, now(), '8.5', '5.5', '0.5', '0.5', '0.5', '0.5');
INSERT INTO reportParameters (created, reportId, name, prompt, paramType, paramClass, runOrder)
  VALUES (now(), @r, 'customer', 'Whose orders?', 3, 'Customers', 1);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Who', 1, 'select name, '' - '', city from customers where id=%customer%');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, fontName, fontSize, fontStyle, fontWeight)
  VALUES (@q, now(), 0, 0, 0, 7.5, 0.5, 1, 0, 0, 0, 'Sans', 16, 90, 92);
INSERT INTO reportQueries (created, reportId, name, runOrder, query)
  VALUES (now(), @r, 'Orders', 2, 'select o.ordered, ''  '', p.name, ''  '', o.total, '' EUR'' from orders o left join products p on p.id=o.productId where o.customerId=%customer% order by o.ordered');
SET @q = LAST_INSERT_ID();
INSERT INTO reportQueryLayouts (ID, created, type, x, y, width, height, recordsPerRow, RecordsPerPage, DisplayPage, lineSpace, valueSeparator, recordSeparator)
  VALUES (@q, now(), 1, 0, 0.7, 7.5, 3.5, 2, 0, 0, 0.2, '', '\\n');
