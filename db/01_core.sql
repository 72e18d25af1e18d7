-- Application core: version, system parameters, change log, contacts and
-- companies with their groups, the shared dictionaries and the rights tables.
--
-- Conventions of every db/ file:
--   * each table's key is id INTEGER PRIMARY KEY AUTOINCREMENT (cm_Version has
--     none, cm_ChangeLogAction has fixed ids);
--   * a plain reference refuses the delete of a row still in use (a refused
--     delete is how the record writer learns a record is in use); rows that
--     belong to another (links, rights, values, lines) go with it (CASCADE);
--   * dates and times are TEXT "YYYY-MM-DD HH:MM:SS" in local time, Booleans
--     INTEGER 0/1, money REAL; TEXT(n) records the length the editors allow;
--   * names, codes and addresses compare and sort with UNOCASE, the Unicode
--     case-insensitive collation every Connection registers.

-- The database's type (1 = this embedded build) and version. One row, written
-- by the installer from the program's version.
CREATE TABLE cm_Version (
  version REAL NOT NULL,
  type INTEGER NOT NULL
);

-- The version of the rows the program itself puts into a database (starter
-- actions and scripts, filter definitions, reports). One row, written by the
-- installer and raised by each step of the data upgrade at login; a database
-- without the table was made before the version was kept.
CREATE TABLE cm_DataVersion (
  DataVersion INTEGER NOT NULL
);

CREATE TABLE cm_SysInfoGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE,
  Description TEXT,
  IsRoot INTEGER,
  Parent_id INTEGER REFERENCES cm_SysInfoGroup(id)
);

-- Codes are matched case-sensitively, so Code keeps the BINARY collation.
CREATE TABLE cm_SysInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Group_id INTEGER REFERENCES cm_SysInfoGroup(id),
  Code TEXT NOT NULL UNIQUE,
  FieldDataType INTEGER,
  StringValue TEXT,
  IntValue INTEGER,
  FloatValue REAL,
  DateValue TEXT,
  Description TEXT
);

CREATE TABLE cm_ChangeLogAction (
  id INTEGER PRIMARY KEY,
  Name TEXT COLLATE UNOCASE,
  Enabled INTEGER
);

CREATE TABLE cm_ChangeLog (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  DateDone TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
  Contact_id INTEGER,
  TableName TEXT(50) COLLATE UNOCASE,
  Action_id INTEGER REFERENCES cm_ChangeLogAction(id),
  Subj_id INTEGER,
  Description TEXT
);

CREATE TABLE cm_Sections (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  TableName TEXT COLLATE UNOCASE UNIQUE,
  ChangeLog INTEGER,
  Name TEXT COLLATE UNOCASE
);

-- Dictionaries -------------------------------------------------------------

CREATE TABLE cm_ContactType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_PhoneType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE
);

CREATE TABLE cm_Department (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(80) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Country (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_City (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Country_id INTEGER NOT NULL REFERENCES cm_Country(id),
  Description TEXT
);

CREATE TABLE cm_Position (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(80) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Region (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Industry (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Source (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_ContactDateType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_CompanyType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_ActivityType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_AssRoleType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Bank (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(80) NOT NULL COLLATE UNOCASE,
  Code TEXT(30) NOT NULL COLLATE UNOCASE,
  Country_id INTEGER REFERENCES cm_Country(id),
  City_id INTEGER REFERENCES cm_City(id),
  PostCode TEXT(50),
  Address TEXT(100) COLLATE UNOCASE
);

-- Companies and contacts ---------------------------------------------------

CREATE TABLE cm_Company (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(80) NOT NULL COLLATE UNOCASE,
  FullName TEXT(200) COLLATE UNOCASE,
  Code TEXT(50) COLLATE UNOCASE,
  Phone1 TEXT(30),
  Phone2 TEXT(30),
  Phone3 TEXT(30),
  PhoneType1_id INTEGER REFERENCES cm_PhoneType(id),
  PhoneType2_id INTEGER REFERENCES cm_PhoneType(id),
  PhoneType3_id INTEGER REFERENCES cm_PhoneType(id),
  Address TEXT(100) COLLATE UNOCASE,
  PostCode TEXT(10),
  EMailAddress TEXT(100) COLLATE UNOCASE,
  WEBAddress TEXT(100) COLLATE UNOCASE,
  AccountNumber TEXT(30),
  City_id INTEGER REFERENCES cm_City(id),
  Country_id INTEGER REFERENCES cm_Country(id),
  Region_id INTEGER REFERENCES cm_Region(id),
  CompanyType_id INTEGER REFERENCES cm_CompanyType(id),
  Bank_id INTEGER REFERENCES cm_Bank(id),
  AccountManager_id INTEGER REFERENCES cm_Contact(id),
  Description TEXT,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

-- Contacts and workers. Passwd holds a salted password hash, never the
-- password itself.
CREATE TABLE cm_Contact (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(152) NOT NULL COLLATE UNOCASE,
  Dear TEXT(250),
  Sex TEXT,
  Code TEXT(50) COLLATE UNOCASE,
  FullPositionName TEXT(50) COLLATE UNOCASE,
  Company_id INTEGER REFERENCES cm_Company(id),
  Department_id INTEGER REFERENCES cm_Department(id),
  Position_id INTEGER REFERENCES cm_Position(id),
  ContactType_id INTEGER REFERENCES cm_ContactType(id),
  AccountManager_id INTEGER REFERENCES cm_Contact(id),
  Country_id INTEGER REFERENCES cm_Country(id),
  Region_id INTEGER REFERENCES cm_Region(id),
  City_id INTEGER REFERENCES cm_City(id),
  PostCode TEXT,
  Address TEXT COLLATE UNOCASE,
  EMailAddress1 TEXT(100) COLLATE UNOCASE,
  EMailAddress2 TEXT(100) COLLATE UNOCASE,
  WEBAddress TEXT COLLATE UNOCASE,
  Phone1 TEXT(30),
  Phone2 TEXT(30),
  Phone3 TEXT(30),
  Phone4 TEXT(30),
  PhoneType1_id INTEGER REFERENCES cm_PhoneType(id),
  PhoneType2_id INTEGER REFERENCES cm_PhoneType(id),
  PhoneType3_id INTEGER REFERENCES cm_PhoneType(id),
  PhoneType4_id INTEGER REFERENCES cm_PhoneType(id),
  isWorker INTEGER DEFAULT 0,
  IsAdmin INTEGER DEFAULT 0,
  Passwd TEXT,
  Description TEXT,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_Group (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  Parent_id INTEGER REFERENCES cm_Group(id),
  IsRoot INTEGER DEFAULT 0,
  IsPrivate INTEGER DEFAULT 1,
  Owner_id INTEGER,
  Filter BLOB,
  IsFiltered INTEGER DEFAULT 0
);

CREATE TABLE cm_ContactInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  UNIQUE (Contact_id, Group_id)
);

CREATE TABLE cm_CompanyGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  Parent_id INTEGER REFERENCES cm_CompanyGroup(id),
  IsRoot INTEGER DEFAULT 0,
  IsPrivate INTEGER DEFAULT 1,
  Owner_id INTEGER,
  Filter BLOB,
  IsFiltered INTEGER DEFAULT 0
);

CREATE TABLE cm_CompanyInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Company_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  CompanyGroup_id INTEGER REFERENCES cm_CompanyGroup(id) ON DELETE CASCADE
);

CREATE TABLE cm_CompanyActivity (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Company_id INTEGER NOT NULL REFERENCES cm_Company(id) ON DELETE CASCADE,
  Industry_id INTEGER NOT NULL REFERENCES cm_Industry(id),
  ActivityType_id INTEGER REFERENCES cm_ActivityType(id),
  Description TEXT
);

CREATE TABLE cm_ContactDate (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Contact_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  ContactDateType_id INTEGER NOT NULL REFERENCES cm_ContactDateType(id),
  ContactDate TEXT NOT NULL,
  Description TEXT
);

-- Access rights ------------------------------------------------------------
-- One row per user (Contact_id) or group (Group_id) and record (Subj_id); the
-- level is max(CanRead) + 2 * max(CanWrite) over the user's and his groups'
-- rows. The rows belong to the record and to the user.

CREATE TABLE cm_admCompanyRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Company(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admContactRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admSaleRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Sale(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admTaskRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Task(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admProductRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Product(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admMarketingEventRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admReportRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Report(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admMessageRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_MailMessage(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admLibraryRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_LibraryItem(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_AdmDocumentRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Document(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

CREATE TABLE cm_admAddInfoTypeRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER
);

-- The rights a user's new records receive: Subj_id is the creating user,
-- DataType the section code, Subj_Type the record type (NULL or 0 = none).
CREATE TABLE cm_admDefaultRight (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Group_id INTEGER REFERENCES cm_Group(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CanRead INTEGER,
  CanWrite INTEGER,
  DataType INTEGER,
  Subj_Type INTEGER
);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_SysInfoGroup_Parent_id ON cm_SysInfoGroup (Parent_id);
CREATE INDEX IX_cm_SysInfo_Group_id ON cm_SysInfo (Group_id);
CREATE INDEX IX_cm_ChangeLog_Action_id ON cm_ChangeLog (Action_id);
CREATE INDEX IX_cm_City_Country_id ON cm_City (Country_id);
CREATE INDEX IX_cm_Bank_City_id ON cm_Bank (City_id);
CREATE INDEX IX_cm_Bank_Country_id ON cm_Bank (Country_id);
CREATE INDEX IX_cm_Company_AccountManager_id ON cm_Company (AccountManager_id);
CREATE INDEX IX_cm_Company_Bank_id ON cm_Company (Bank_id);
CREATE INDEX IX_cm_Company_CompanyType_id ON cm_Company (CompanyType_id);
CREATE INDEX IX_cm_Company_Region_id ON cm_Company (Region_id);
CREATE INDEX IX_cm_Company_Country_id ON cm_Company (Country_id);
CREATE INDEX IX_cm_Company_City_id ON cm_Company (City_id);
CREATE INDEX IX_cm_Company_PhoneType3_id ON cm_Company (PhoneType3_id);
CREATE INDEX IX_cm_Company_PhoneType2_id ON cm_Company (PhoneType2_id);
CREATE INDEX IX_cm_Company_PhoneType1_id ON cm_Company (PhoneType1_id);
CREATE INDEX IX_cm_Contact_PhoneType4_id ON cm_Contact (PhoneType4_id);
CREATE INDEX IX_cm_Contact_PhoneType3_id ON cm_Contact (PhoneType3_id);
CREATE INDEX IX_cm_Contact_PhoneType2_id ON cm_Contact (PhoneType2_id);
CREATE INDEX IX_cm_Contact_PhoneType1_id ON cm_Contact (PhoneType1_id);
CREATE INDEX IX_cm_Contact_City_id ON cm_Contact (City_id);
CREATE INDEX IX_cm_Contact_Region_id ON cm_Contact (Region_id);
CREATE INDEX IX_cm_Contact_Country_id ON cm_Contact (Country_id);
CREATE INDEX IX_cm_Contact_AccountManager_id ON cm_Contact (AccountManager_id);
CREATE INDEX IX_cm_Contact_ContactType_id ON cm_Contact (ContactType_id);
CREATE INDEX IX_cm_Contact_Position_id ON cm_Contact (Position_id);
CREATE INDEX IX_cm_Contact_Department_id ON cm_Contact (Department_id);
CREATE INDEX IX_cm_Contact_Company_id ON cm_Contact (Company_id);
CREATE INDEX IX_cm_Group_Parent_id ON cm_Group (Parent_id);
CREATE INDEX IX_cm_ContactInGroup_Group_id ON cm_ContactInGroup (Group_id);
CREATE INDEX IX_cm_CompanyGroup_Parent_id ON cm_CompanyGroup (Parent_id);
CREATE INDEX IX_cm_CompanyInGroup_CompanyGroup_id ON cm_CompanyInGroup (CompanyGroup_id);
CREATE INDEX IX_cm_CompanyInGroup_Company_id ON cm_CompanyInGroup (Company_id);
CREATE INDEX IX_cm_CompanyActivity_ActivityType_id ON cm_CompanyActivity (ActivityType_id);
CREATE INDEX IX_cm_CompanyActivity_Industry_id ON cm_CompanyActivity (Industry_id);
CREATE INDEX IX_cm_CompanyActivity_Company_id ON cm_CompanyActivity (Company_id);
CREATE INDEX IX_cm_ContactDate_ContactDateType_id ON cm_ContactDate (ContactDateType_id);
CREATE INDEX IX_cm_ContactDate_Contact_id ON cm_ContactDate (Contact_id);
CREATE INDEX IX_cm_admCompanyRight_Contact_id ON cm_admCompanyRight (Contact_id);
CREATE INDEX IX_cm_admCompanyRight_Group_id ON cm_admCompanyRight (Group_id);
CREATE INDEX IX_cm_admCompanyRight_Subj_id ON cm_admCompanyRight (Subj_id);
CREATE INDEX IX_cm_admContactRight_Contact_id ON cm_admContactRight (Contact_id);
CREATE INDEX IX_cm_admContactRight_Group_id ON cm_admContactRight (Group_id);
CREATE INDEX IX_cm_admContactRight_Subj_id ON cm_admContactRight (Subj_id);
CREATE INDEX IX_cm_admSaleRight_Contact_id ON cm_admSaleRight (Contact_id);
CREATE INDEX IX_cm_admSaleRight_Group_id ON cm_admSaleRight (Group_id);
CREATE INDEX IX_cm_admSaleRight_Subj_id ON cm_admSaleRight (Subj_id);
CREATE INDEX IX_cm_admTaskRight_Contact_id ON cm_admTaskRight (Contact_id);
CREATE INDEX IX_cm_admTaskRight_Group_id ON cm_admTaskRight (Group_id);
CREATE INDEX IX_cm_admTaskRight_Subj_id ON cm_admTaskRight (Subj_id);
CREATE INDEX IX_cm_admProductRight_Contact_id ON cm_admProductRight (Contact_id);
CREATE INDEX IX_cm_admProductRight_Group_id ON cm_admProductRight (Group_id);
CREATE INDEX IX_cm_admProductRight_Subj_id ON cm_admProductRight (Subj_id);
CREATE INDEX IX_cm_admMarketingEventRight_Contact_id ON cm_admMarketingEventRight (Contact_id);
CREATE INDEX IX_cm_admMarketingEventRight_Group_id ON cm_admMarketingEventRight (Group_id);
CREATE INDEX IX_cm_admMarketingEventRight_Subj_id ON cm_admMarketingEventRight (Subj_id);
CREATE INDEX IX_cm_admReportRight_Contact_id ON cm_admReportRight (Contact_id);
CREATE INDEX IX_cm_admReportRight_Group_id ON cm_admReportRight (Group_id);
CREATE INDEX IX_cm_admReportRight_Subj_id ON cm_admReportRight (Subj_id);
CREATE INDEX IX_cm_admMessageRight_Contact_id ON cm_admMessageRight (Contact_id);
CREATE INDEX IX_cm_admMessageRight_Group_id ON cm_admMessageRight (Group_id);
CREATE INDEX IX_cm_admMessageRight_Subj_id ON cm_admMessageRight (Subj_id);
CREATE INDEX IX_cm_admLibraryRight_Contact_id ON cm_admLibraryRight (Contact_id);
CREATE INDEX IX_cm_admLibraryRight_Group_id ON cm_admLibraryRight (Group_id);
CREATE INDEX IX_cm_admLibraryRight_Subj_id ON cm_admLibraryRight (Subj_id);
CREATE INDEX IX_cm_AdmDocumentRight_Contact_id ON cm_AdmDocumentRight (Contact_id);
CREATE INDEX IX_cm_AdmDocumentRight_Group_id ON cm_AdmDocumentRight (Group_id);
CREATE INDEX IX_cm_AdmDocumentRight_Subj_id ON cm_AdmDocumentRight (Subj_id);
CREATE INDEX IX_cm_admAddInfoTypeRight_Contact_id ON cm_admAddInfoTypeRight (Contact_id);
CREATE INDEX IX_cm_admAddInfoTypeRight_Group_id ON cm_admAddInfoTypeRight (Group_id);
CREATE INDEX IX_cm_admAddInfoTypeRight_Subj_id ON cm_admAddInfoTypeRight (Subj_id);
CREATE INDEX IX_cm_admDefaultRight_Contact_id ON cm_admDefaultRight (Contact_id);
CREATE INDEX IX_cm_admDefaultRight_Group_id ON cm_admDefaultRight (Group_id);
CREATE INDEX IX_cm_admDefaultRight_Subj_id ON cm_admDefaultRight (Subj_id);
CREATE INDEX IX_cm_ChangeLog_TableName_Subj_id ON cm_ChangeLog (TableName, Subj_id);
