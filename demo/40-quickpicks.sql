-- Quick picks of the demo database.
-- "Reports" is the class the program opens reports from; "Customers" is the class that the
-- demo reports' QuickPick parameters ask with. A chooser label is the text of every column
-- after the id, joined without separator.

INSERT INTO quickpicks (created, class, title, query) VALUES
  (now(), 'Reports', 'Reports by Name', 'select id,name from reports order by name'),
  (now(), 'Reports', 'Newest Reports', 'select id,name,'' ('',date(created),'')'' from reports order by created desc, id desc'),
  (now(), 'Customers', 'Customers by Name', 'select id,name,'' - '',city from customers order by name'),
  (now(), 'Customers', 'Customers by City', 'select id,city,'': '',name from customers order by city,name'),
  (now(), 'Customers', 'Customers with a Balance', 'select id,name,'' ('',balance,'')'' from customers where balance<>0 order by balance desc');
