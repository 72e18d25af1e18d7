-- Reports, scripting and extensions: report templates and their group tree,
-- registered plugins. (Conventions: see 01_core.sql.)

-- Chapter is a section code; Body and FilterSet are in the report engine's
-- own format. RunReport finds a report by Code, which is not unique: a copied
-- or imported report keeps the code it came with until the user changes it.
CREATE TABLE cm_Report (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Code TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  Body BLOB,
  ReportGroup_id INTEGER REFERENCES cm_ReportGroup(id),
  FilterSet BLOB,
  IsInternal INTEGER DEFAULT 0,
  Chapter INTEGER DEFAULT 0,
  NeedFilterForm INTEGER DEFAULT 1
);

CREATE TABLE cm_ReportGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Parent_id INTEGER REFERENCES cm_ReportGroup(id),
  Description TEXT,
  IsRoot INTEGER
);

-- CRC is the unsigned decimal CRC-32 of the library; FileName has no folder.
-- Hash is the SHA-256 (lower-case hex) the loader compares: a CRC-32 is easy
-- to match with a changed file. Older databases get it at start-up.
CREATE TABLE cm_Plugin (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  CRC TEXT NOT NULL,
  FileName TEXT(100) NOT NULL,
  Hash TEXT
);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_Report_ReportGroup_id ON cm_Report (ReportGroup_id);
CREATE INDEX IX_cm_ReportGroup_Parent_id ON cm_ReportGroup (Parent_id);
CREATE INDEX IX_cm_Report_Code ON cm_Report (Code);
