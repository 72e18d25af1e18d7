-- Section framework: additional fields and their values, custom dictionaries,
-- form scripts, section filters and actions, attached files.
-- (Conventions: see 01_core.sql.)

-- User-defined additional fields. FieldDataType picks the value column:
-- 1 StringValue, 2 IntValue, 3 FloatValue, 4 DateValue, 5 DictValue_id
-- (CustomDictionary_id), 6 IntValue (SystemDictionary). DataType is the
-- section code.
CREATE TABLE cm_AddInfoType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) COLLATE UNOCASE,
  Code TEXT(50) COLLATE UNOCASE,
  DataType INTEGER,
  FieldDataType INTEGER,
  CustomDictionary_id INTEGER REFERENCES cm_CustomDictionary(id),
  SystemDictionary INTEGER,
  XPos INTEGER,
  YPos INTEGER,
  IsDefault INTEGER
);

CREATE TABLE cm_CustomDictionary (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_CustomDictionaryValue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  CustomDictionary_id INTEGER REFERENCES cm_CustomDictionary(id) ON DELETE CASCADE,
  DictionaryValue TEXT(200) COLLATE UNOCASE
);

CREATE TABLE cm_Interest (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE
);

CREATE TABLE cm_InterestType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE
);

CREATE TABLE cm_LoyaltyType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

-- Scripts of forms and frames, found by component name without regard to case.
CREATE TABLE cm_EditFormScript (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Code TEXT(100) NOT NULL COLLATE UNOCASE UNIQUE,
  ScriptBody TEXT
);

-- Section_id is a section code, not a row. Standard filters have negative ids
-- and are never stored.
CREATE TABLE cm_SectionFilter (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Section_id INTEGER NOT NULL,
  Code TEXT(50) NOT NULL COLLATE UNOCASE,
  DisplayName TEXT(255) COLLATE UNOCASE,
  SystemType INTEGER,
  Dictionary_id INTEGER,
  CustomLookupSQL TEXT,
  KeyFieldName TEXT(30),
  DisplayFieldName TEXT(30),
  FilterString TEXT,
  UNIQUE (Section_id, Code)
);

CREATE TABLE cm_SectionAction (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Section_id INTEGER NOT NULL,
  Code TEXT NOT NULL COLLATE UNOCASE,
  Name TEXT COLLATE UNOCASE,
  Description TEXT,
  PositionIndex INTEGER,
  BeginGroup INTEGER,
  UNIQUE (Section_id, Code)
);

-- Stored files and links (IsLink: Name holds the full path). IsArchive marks
-- an older version kept by the file history.
CREATE TABLE cm_File (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(250) COLLATE UNOCASE,
  DateCreate TEXT,
  DateModify TEXT,
  IsLink INTEGER,
  IsArchive INTEGER,
  Description TEXT,
  Creator_id INTEGER,
  Modifier_id INTEGER,
  FileImage BLOB
);

-- Files attached to records.
CREATE TABLE cm_FileInCompany (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInContact (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInSale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Sale(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInTask (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Task(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInMarketingEvent (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInProduct (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Product(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInDocument (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

CREATE TABLE cm_FileInLibrary (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_LibraryItem(id) ON DELETE CASCADE,
  File_id INTEGER REFERENCES cm_File(id) ON DELETE CASCADE
);

-- Values of additional fields, one row per record and field. ShowInEdit:
-- 1 or NULL = shown in the edit form, 0 = list only.
CREATE TABLE cm_CompanyInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Company(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_ContactInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_SaleInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Sale(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_TaskInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Task(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_ProductInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Product(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_MarketingEventInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_LibraryInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_LibraryItem(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_ProductIntegrationInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_ProductIntegration(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_DocumentInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Document(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_ProductInDocumentInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_ProductInDocument(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

CREATE TABLE cm_ProductInSaleInfo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_ProductInSale(id) ON DELETE CASCADE,
  InfoType_id INTEGER NOT NULL REFERENCES cm_AddInfoType(id),
  StringValue TEXT(250),
  FloatValue REAL,
  IntValue INTEGER,
  DateValue TEXT,
  DictValue_id INTEGER REFERENCES cm_CustomDictionaryValue(id),
  ShowInEdit INTEGER,
  UNIQUE (Subj_id, InfoType_id)
);

-- Which additional fields apply to which record type.
CREATE TABLE cm_AddInfoCompanyType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_CompanyType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoContactType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_ContactType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoSaleType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_SaleType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoTaskType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_TaskType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoProductType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_ProductType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoEventType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_EventType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoLibraryType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_LibraryType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoProductIntegrationType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_ProductType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoDocumentType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_DocumentType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoProductInDocumentType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_DocumentType(id) ON DELETE CASCADE
);

CREATE TABLE cm_AddInfoProductInSaleType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AddInfoType_id INTEGER REFERENCES cm_AddInfoType(id) ON DELETE CASCADE,
  SubjType_id INTEGER REFERENCES cm_SaleType(id) ON DELETE CASCADE
);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_AddInfoType_CustomDictionary_id ON cm_AddInfoType (CustomDictionary_id);
CREATE INDEX IX_cm_CustomDictionaryValue_CustomDictionary_id ON cm_CustomDictionaryValue (CustomDictionary_id);
CREATE INDEX IX_cm_FileInCompany_File_id ON cm_FileInCompany (File_id);
CREATE INDEX IX_cm_FileInCompany_Subj_id ON cm_FileInCompany (Subj_id);
CREATE INDEX IX_cm_FileInContact_File_id ON cm_FileInContact (File_id);
CREATE INDEX IX_cm_FileInContact_Subj_id ON cm_FileInContact (Subj_id);
CREATE INDEX IX_cm_FileInSale_File_id ON cm_FileInSale (File_id);
CREATE INDEX IX_cm_FileInSale_Subj_id ON cm_FileInSale (Subj_id);
CREATE INDEX IX_cm_FileInTask_File_id ON cm_FileInTask (File_id);
CREATE INDEX IX_cm_FileInTask_Subj_id ON cm_FileInTask (Subj_id);
CREATE INDEX IX_cm_FileInMarketingEvent_File_id ON cm_FileInMarketingEvent (File_id);
CREATE INDEX IX_cm_FileInMarketingEvent_Subj_id ON cm_FileInMarketingEvent (Subj_id);
CREATE INDEX IX_cm_FileInProduct_File_id ON cm_FileInProduct (File_id);
CREATE INDEX IX_cm_FileInProduct_Subj_id ON cm_FileInProduct (Subj_id);
CREATE INDEX IX_cm_FileInDocument_File_id ON cm_FileInDocument (File_id);
CREATE INDEX IX_cm_FileInDocument_Subj_id ON cm_FileInDocument (Subj_id);
CREATE INDEX IX_cm_FileInLibrary_File_id ON cm_FileInLibrary (File_id);
CREATE INDEX IX_cm_FileInLibrary_Subj_id ON cm_FileInLibrary (Subj_id);
CREATE INDEX IX_cm_CompanyInfo_DictValue_id ON cm_CompanyInfo (DictValue_id);
CREATE INDEX IX_cm_CompanyInfo_InfoType_id ON cm_CompanyInfo (InfoType_id);
CREATE INDEX IX_cm_ContactInfo_DictValue_id ON cm_ContactInfo (DictValue_id);
CREATE INDEX IX_cm_ContactInfo_InfoType_id ON cm_ContactInfo (InfoType_id);
CREATE INDEX IX_cm_SaleInfo_DictValue_id ON cm_SaleInfo (DictValue_id);
CREATE INDEX IX_cm_SaleInfo_InfoType_id ON cm_SaleInfo (InfoType_id);
CREATE INDEX IX_cm_TaskInfo_DictValue_id ON cm_TaskInfo (DictValue_id);
CREATE INDEX IX_cm_TaskInfo_InfoType_id ON cm_TaskInfo (InfoType_id);
CREATE INDEX IX_cm_ProductInfo_DictValue_id ON cm_ProductInfo (DictValue_id);
CREATE INDEX IX_cm_ProductInfo_InfoType_id ON cm_ProductInfo (InfoType_id);
CREATE INDEX IX_cm_MarketingEventInfo_DictValue_id ON cm_MarketingEventInfo (DictValue_id);
CREATE INDEX IX_cm_MarketingEventInfo_InfoType_id ON cm_MarketingEventInfo (InfoType_id);
CREATE INDEX IX_cm_LibraryInfo_DictValue_id ON cm_LibraryInfo (DictValue_id);
CREATE INDEX IX_cm_LibraryInfo_InfoType_id ON cm_LibraryInfo (InfoType_id);
CREATE INDEX IX_cm_ProductIntegrationInfo_DictValue_id ON cm_ProductIntegrationInfo (DictValue_id);
CREATE INDEX IX_cm_ProductIntegrationInfo_InfoType_id ON cm_ProductIntegrationInfo (InfoType_id);
CREATE INDEX IX_cm_DocumentInfo_DictValue_id ON cm_DocumentInfo (DictValue_id);
CREATE INDEX IX_cm_DocumentInfo_InfoType_id ON cm_DocumentInfo (InfoType_id);
CREATE INDEX IX_cm_ProductInDocumentInfo_DictValue_id ON cm_ProductInDocumentInfo (DictValue_id);
CREATE INDEX IX_cm_ProductInDocumentInfo_InfoType_id ON cm_ProductInDocumentInfo (InfoType_id);
CREATE INDEX IX_cm_ProductInSaleInfo_DictValue_id ON cm_ProductInSaleInfo (DictValue_id);
CREATE INDEX IX_cm_ProductInSaleInfo_InfoType_id ON cm_ProductInSaleInfo (InfoType_id);
CREATE INDEX IX_cm_AddInfoCompanyType_SubjType_id ON cm_AddInfoCompanyType (SubjType_id);
CREATE INDEX IX_cm_AddInfoCompanyType_AddInfoType_id ON cm_AddInfoCompanyType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoContactType_SubjType_id ON cm_AddInfoContactType (SubjType_id);
CREATE INDEX IX_cm_AddInfoContactType_AddInfoType_id ON cm_AddInfoContactType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoSaleType_SubjType_id ON cm_AddInfoSaleType (SubjType_id);
CREATE INDEX IX_cm_AddInfoSaleType_AddInfoType_id ON cm_AddInfoSaleType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoTaskType_SubjType_id ON cm_AddInfoTaskType (SubjType_id);
CREATE INDEX IX_cm_AddInfoTaskType_AddInfoType_id ON cm_AddInfoTaskType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoProductType_SubjType_id ON cm_AddInfoProductType (SubjType_id);
CREATE INDEX IX_cm_AddInfoProductType_AddInfoType_id ON cm_AddInfoProductType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoEventType_SubjType_id ON cm_AddInfoEventType (SubjType_id);
CREATE INDEX IX_cm_AddInfoEventType_AddInfoType_id ON cm_AddInfoEventType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoLibraryType_SubjType_id ON cm_AddInfoLibraryType (SubjType_id);
CREATE INDEX IX_cm_AddInfoLibraryType_AddInfoType_id ON cm_AddInfoLibraryType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoProductIntegrationType_SubjType_id ON cm_AddInfoProductIntegrationType (SubjType_id);
CREATE INDEX IX_cm_AddInfoProductIntegrationType_AddInfoType_id ON cm_AddInfoProductIntegrationType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoDocumentType_SubjType_id ON cm_AddInfoDocumentType (SubjType_id);
CREATE INDEX IX_cm_AddInfoDocumentType_AddInfoType_id ON cm_AddInfoDocumentType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoProductInDocumentType_SubjType_id ON cm_AddInfoProductInDocumentType (SubjType_id);
CREATE INDEX IX_cm_AddInfoProductInDocumentType_AddInfoType_id ON cm_AddInfoProductInDocumentType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoProductInSaleType_SubjType_id ON cm_AddInfoProductInSaleType (SubjType_id);
CREATE INDEX IX_cm_AddInfoProductInSaleType_AddInfoType_id ON cm_AddInfoProductInSaleType (AddInfoType_id);
CREATE INDEX IX_cm_AddInfoType_Code ON cm_AddInfoType (Code);
CREATE INDEX IX_cm_AddInfoType_DataType ON cm_AddInfoType (DataType);
