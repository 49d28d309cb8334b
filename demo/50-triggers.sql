-- Demo triggers and stored reports: press Run on the "Stored Reports" page.
-- Triggers are output routes of a report (style 0 screen, 1 printer, 2 a file here, 3 FTP);
-- stored reports run a trigger by name, once per row of their parameter query.
-- Reports are found by name, so their ids do not matter.

SET @list = (SELECT ID FROM reports WHERE name = 'Customer List' ORDER BY ID LIMIT 1);
SET @card = (SELECT ID FROM reports WHERE name = 'Customer Card' ORDER BY ID LIMIT 1);
SET @orders = (SELECT ID FROM reports WHERE name = 'Orders Since' ORDER BY ID LIMIT 1);

-- The customer list as text in a file of this computer.
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle, textOnly, path)
  VALUES (now(), @list, 'Customer list to a file', 1, 2, 1, '/tmp/vexa-customer-list.txt');

-- The same list to an FTP server on this computer. Start one first, for example
--   mkdir -p /tmp/vexa-ftp && python3 -m pyftpdlib -i 127.0.0.1 -p 2121 -w -d /tmp/vexa-ftp
-- (Debian's python3-pyftpdlib; anonymous login, any password).
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle, textOnly, passive, path, server, username, password)
  VALUES (now(), @list, 'Customer list by FTP', 1, 3, 1, 1, 'customer-list.txt', '127.0.0.1:2121', 'anonymous', 'demo@localhost');

-- One customer's card on the screen; its two parameters come from a stored report's row.
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle)
  VALUES (now(), @card, 'Customer card on screen', 1, 0);

-- Orders since a date, on the screen: run without values, it asks for both parameters.
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle)
  VALUES (now(), @orders, 'Orders on screen', 1, 0);

-- The customer list as a picture of each page beside the text (customer-list.jpg,
-- customer-list-2.jpg).
INSERT INTO reportTriggers (created, reportId, name, runAmount, outputStyle, path)
  VALUES (now(), @list, 'Customer list pictures', 1, 2, '/tmp/vexa-customer-list.jpg');

INSERT INTO storedReports (created, name, `trigger`)
  VALUES (now(), 'Customer list to a file in /tmp', 'Customer list to a file');
INSERT INTO storedReports (created, name, `trigger`)
  VALUES (now(), 'Customer list pictures to /tmp', 'Customer list pictures');
INSERT INTO storedReports (created, name, `trigger`)
  VALUES (now(), 'Customer list to FTP on 127.0.0.1:2121', 'Customer list by FTP');
INSERT INTO storedReports (created, name, `trigger`)
  VALUES (now(), 'Orders since a date (asks)', 'Orders on screen');

-- Three cards in turn, one per row; the run is noted in a table by the statements around it.
INSERT INTO storedReports (created, name, `trigger`, paramQuery, initQuery, cleanQuery)
  VALUES (now(), 'Cards of the top three balances', 'Customer card on screen',
    'select id, name from customers order by balance desc limit 3',
    'create table if not exists demoRunLog (ran datetime, note varchar(80));\ninsert into demoRunLog values (now(), ''cards started'');',
    'insert into demoRunLog values (now(), ''cards done'')');
