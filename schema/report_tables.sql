-- The report tables: report definitions, stored reports and quick picks.
-- Every column but ID is nullable, so that a bare "insert into t(ID) values(0)" works in
-- strict mode; ID is auto-numbered and also accepts an explicit value.
-- Statements are separated by ";" at the end of a line.

CREATE TABLE IF NOT EXISTS reports (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  name VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportLayouts (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  width VARCHAR(64) NULL,
  height VARCHAR(64) NULL,
  mLeft VARCHAR(64) NULL,
  mRight VARCHAR(64) NULL,
  mTop VARCHAR(64) NULL,
  mBottom VARCHAR(64) NULL,
  useImage TINYINT NULL,
  imageScale TINYINT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportPictures (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  image LONGBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportQueries (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  reportId INT UNSIGNED NULL,
  name VARCHAR(255) NULL,
  runOrder INT NULL,
  query LONGTEXT NULL,
  KEY reportQueries_report (reportId, runOrder)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportQueryLayouts (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  type INT NULL,
  x DOUBLE NULL,
  y DOUBLE NULL,
  width DOUBLE NULL,
  height DOUBLE NULL,
  hSpacing DOUBLE NULL,
  vSpacing DOUBLE NULL,
  recordsPerRow INT NULL,
  RecordsPerPage INT NULL,
  DisplayPage INT NULL,
  lineSpace DOUBLE NULL,
  fontName VARCHAR(255) NULL,
  fontSize INT NULL,
  fontStyle INT NULL,
  fontWeight INT NULL,
  fontUnderline TINYINT NULL,
  valueSeparator VARCHAR(255) NULL,
  recordSeparator VARCHAR(255) NULL,
  imageWidth VARCHAR(64) NULL,
  imageHeight VARCHAR(64) NULL,
  subReportId INT UNSIGNED NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportParameters (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  reportId INT UNSIGNED NULL,
  name VARCHAR(255) NULL,
  prompt TEXT NULL,
  paramType INT NULL,
  paramClass VARCHAR(255) NULL,
  runOrder INT NULL,
  KEY reportParameters_report (reportId, runOrder)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS reportTriggers (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  reportId INT UNSIGNED NULL,
  name VARCHAR(255) NULL,
  runAmount INT NULL,
  outputStyle INT NULL,
  printer VARCHAR(255) NULL,
  paperSize INT NULL,
  paperOptions INT NULL,
  printColor DOUBLE NULL,
  printCollate DOUBLE NULL,
  printDuplex DOUBLE NULL,
  printQuality DOUBLE NULL,
  textOnly TINYINT NULL,
  passive TINYINT NULL,
  path TEXT NULL,
  server VARCHAR(255) NULL,
  username VARCHAR(255) NULL,
  password VARCHAR(255) NULL,
  device VARCHAR(255) NULL,
  KEY reportTriggers_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS storedReports (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  updated DATETIME NULL,
  name VARCHAR(255) NULL,
  `trigger` VARCHAR(255) NULL,
  paramQuery LONGTEXT NULL,
  initQuery LONGTEXT NULL,
  cleanQuery LONGTEXT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS quickpicks (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  created DATETIME NULL,
  class VARCHAR(255) NULL,
  title VARCHAR(255) NULL,
  query LONGTEXT NULL,
  KEY quickpicks_class (class, title)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
