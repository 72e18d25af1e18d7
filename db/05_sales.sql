-- Sales, marketing, products and documents: projects with their stages,
-- product lines and invoices; currencies, units, prices and taxes; the product
-- catalogue; ABC analysis; marketing events; documents and the library.
-- (Conventions: see 01_core.sql.)

-- Projects -----------------------------------------------------------------

CREATE TABLE cm_SaleType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

-- Color is a Windows colour value ($BBGGRR); a new row gets 0.
CREATE TABLE cm_SaleState (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  IsStart INTEGER DEFAULT 0,
  IsFinish INTEGER DEFAULT 0,
  Color INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE cm_SaleStageGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) COLLATE UNOCASE,
  Description TEXT
);

-- AverageDuration and FromBegin are days.
CREATE TABLE cm_SaleStage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) COLLATE UNOCASE,
  Description TEXT,
  OrderNumber INTEGER,
  Group_id INTEGER REFERENCES cm_SaleStageGroup(id),
  AverageDuration INTEGER,
  FromBegin INTEGER
);

CREATE TABLE cm_SaleRole (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_Sale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  AgreementNumber TEXT(50) COLLATE UNOCASE,
  Description TEXT,
  Company_id INTEGER REFERENCES cm_Company(id),
  SaleState_id INTEGER REFERENCES cm_SaleState(id),
  SaleType_id INTEGER NOT NULL REFERENCES cm_SaleType(id),
  Responsible_id INTEGER REFERENCES cm_Contact(id),
  Currency_id INTEGER REFERENCES cm_Currency(id),
  Tax_id INTEGER REFERENCES cm_Tax(id),
  StartDate TEXT NOT NULL,
  CloseByDate TEXT,
  ActualCloseDate TEXT,
  Probability INTEGER DEFAULT 100,
  AmountInCurrency REAL NOT NULL DEFAULT 0,
  CurrencyRate REAL NOT NULL,
  DiscountAmount REAL DEFAULT 0,
  DiscountPercent REAL DEFAULT 0,
  Amount REAL NOT NULL DEFAULT 0,
  TaxAmount REAL DEFAULT 0,
  AmountWithTax REAL DEFAULT 0,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_ContactInSale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Sale_id INTEGER REFERENCES cm_Sale(id) ON DELETE CASCADE,
  Contact_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  SaleRole_id INTEGER REFERENCES cm_SaleRole(id),
  Description TEXT
);

CREATE TABLE cm_SaleStageInSale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Sale_id INTEGER NOT NULL REFERENCES cm_Sale(id) ON DELETE CASCADE,
  SaleStage_id INTEGER NOT NULL REFERENCES cm_SaleStage(id),
  DateBegin TEXT NOT NULL,
  DateEnd TEXT NOT NULL,
  ActualDateBegin TEXT,
  ActualDateEnd TEXT
);

-- Product lines of a project. Quantity is the one quantity column; a line
-- names a catalogue product or only a free ProductName. SaleType_id copies the
-- project's type (the record type of the line).
CREATE TABLE cm_ProductInSale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Sale_id INTEGER NOT NULL REFERENCES cm_Sale(id) ON DELETE CASCADE,
  Parent_id INTEGER REFERENCES cm_ProductInSale(id) ON DELETE CASCADE,
  SaleType_id INTEGER,
  Product_id INTEGER REFERENCES cm_Product(id),
  ProductName TEXT COLLATE UNOCASE,
  Unit_id INTEGER REFERENCES cm_Unit(id),
  Quantity REAL,
  Price REAL,
  PriceInCurrency REAL,
  Currency_id INTEGER REFERENCES cm_Currency(id),
  CurrencyRate REAL,
  Amount REAL,
  AmountInCurrency REAL,
  Tax_id INTEGER REFERENCES cm_Tax(id),
  TaxAmount REAL,
  AmountWithTax REAL,
  DiscountAmount REAL,
  DiscountPercent REAL,
  SerialNumber TEXT(50),
  Loaded REAL,
  LoadedDate TEXT,
  Description TEXT,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

-- Invoices of a project: only named by the program (totals, delete checks,
-- dictionaries 29, 43 and 49); no editor exists for them yet.

CREATE TABLE cm_InvoiceType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_InvoiceState (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_InvoicePaymentType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_InvoiceInSale (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Sale_id INTEGER REFERENCES cm_Sale(id) ON DELETE CASCADE,
  Number TEXT(50) COLLATE UNOCASE,
  InvoiceDate TEXT,
  InvoiceType_id INTEGER REFERENCES cm_InvoiceType(id),
  InvoiceState_id INTEGER REFERENCES cm_InvoiceState(id),
  InvoicePaymentType_id INTEGER REFERENCES cm_InvoicePaymentType(id),
  Description TEXT
);

CREATE TABLE cm_ProductInInvoice (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Invoice_id INTEGER REFERENCES cm_InvoiceInSale(id) ON DELETE CASCADE,
  Product_id INTEGER REFERENCES cm_Product(id),
  Quantity REAL,
  Price REAL,
  Currency_id INTEGER REFERENCES cm_Currency(id),
  CurrencyRate REAL,
  Tax_id INTEGER REFERENCES cm_Tax(id),
  Amount REAL,
  AmountInCurrency REAL,
  AmountWithTax REAL,
  TaxAmount REAL,
  DiscountAmount REAL
);

-- Currencies, units, prices, taxes ----------------------------------------

-- The one row with isDefault = 1 is the base currency.
CREATE TABLE cm_Currency (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Code TEXT(50) NOT NULL COLLATE UNOCASE,
  ShortName TEXT(50) COLLATE UNOCASE,
  CoinsName TEXT(50),
  ShortCoinsName TEXT(50),
  isDefault INTEGER DEFAULT 0
);

-- CurCount units of the currency cost Rate base units, both dates included.
CREATE TABLE cm_CurrencyRate (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Currency_id INTEGER NOT NULL REFERENCES cm_Currency(id) ON DELETE CASCADE,
  DateBegin TEXT NOT NULL,
  DateEnd TEXT NOT NULL,
  Rate REAL NOT NULL,
  CurCount INTEGER NOT NULL
);

CREATE TABLE cm_Unit (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Code TEXT(40) NOT NULL COLLATE UNOCASE
);

CREATE TABLE cm_PriceType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Code TEXT(50) COLLATE UNOCASE
);

CREATE TABLE cm_ProductPrice (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Product_id INTEGER NOT NULL REFERENCES cm_Product(id) ON DELETE CASCADE,
  PriceType_id INTEGER NOT NULL REFERENCES cm_PriceType(id),
  Currency_id INTEGER NOT NULL REFERENCES cm_Currency(id),
  Coeficient REAL NOT NULL DEFAULT 1,
  Price REAL NOT NULL,
  UNIQUE (Product_id, PriceType_id)
);

CREATE TABLE cm_Tax (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  FixedAmount REAL NOT NULL DEFAULT 0,
  PercentAmount REAL NOT NULL DEFAULT 0,
  IsDefault INTEGER DEFAULT 0
);

-- Products ----------------------------------------------------------------

CREATE TABLE cm_ProductType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT,
  EventHandler TEXT
);

CREATE TABLE cm_Product (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(250) NOT NULL COLLATE UNOCASE,
  Code TEXT COLLATE UNOCASE,
  ProductType_id INTEGER REFERENCES cm_ProductType(id),
  Manufacturer_id INTEGER REFERENCES cm_Company(id),
  Supplier_id INTEGER REFERENCES cm_Company(id),
  DefaultUnit_id INTEGER REFERENCES cm_Unit(id),
  Currency_id INTEGER REFERENCES cm_Currency(id),
  IsPackage INTEGER DEFAULT 0,
  StoreUnits REAL DEFAULT 0,
  Price REAL DEFAULT 0,
  Picture BLOB,
  PictureType TEXT,
  Description TEXT,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_ProductGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Parent_id INTEGER REFERENCES cm_ProductGroup(id),
  Description TEXT,
  IsRoot INTEGER DEFAULT 0,
  Owner_id INTEGER,
  IsPrivate INTEGER,
  Filter BLOB,
  IsFiltered INTEGER
);

CREATE TABLE cm_ProductInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Group_id INTEGER REFERENCES cm_ProductGroup(id) ON DELETE CASCADE,
  Product_id INTEGER REFERENCES cm_Product(id) ON DELETE CASCADE
);

-- Contents of a package: Product_id is the package, EnteringProduct_id the
-- product it contains; ProductType_id copies the package's type.
CREATE TABLE cm_ProductIntegration (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Product_id INTEGER NOT NULL REFERENCES cm_Product(id) ON DELETE CASCADE,
  EnteringProduct_id INTEGER REFERENCES cm_Product(id),
  ProductType_id INTEGER,
  Quantity REAL,
  Price REAL,
  PriceInCurrency REAL,
  Currency_id INTEGER REFERENCES cm_Currency(id),
  CurrencyRate REAL,
  Amount REAL,
  AmountInCurrency REAL,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

-- Reversable = 1: the link holds both ways.
CREATE TABLE cm_ProductAnalogue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Product_id INTEGER REFERENCES cm_Product(id) ON DELETE CASCADE,
  AnalogueProduct_id INTEGER REFERENCES cm_Product(id) ON DELETE CASCADE,
  Reversable INTEGER,
  Description TEXT
);

-- Product lines of a document; DocumentType_id copies the document's type.
CREATE TABLE cm_ProductInDocument (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Document_id INTEGER NOT NULL REFERENCES cm_Document(id) ON DELETE CASCADE,
  Parent_id INTEGER REFERENCES cm_ProductInDocument(id) ON DELETE CASCADE,
  DocumentType_id INTEGER,
  Product_id INTEGER REFERENCES cm_Product(id),
  ProductName TEXT COLLATE UNOCASE,
  Quantity REAL,
  Price REAL,
  PriceInCurrency REAL,
  Currency_id INTEGER REFERENCES cm_Currency(id),
  CurrencyRate REAL,
  Amount REAL,
  AmountInCurrency REAL,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

-- ABC analysis --------------------------------------------------------------

-- SQLText is a scalar expression with the macros #StartDate# and #DueDate#;
-- DataType: 1 companies, 2 products.
CREATE TABLE cm_ABCMeasure (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(150) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  SQLText TEXT NOT NULL,
  DataType INTEGER NOT NULL
);

CREATE TABLE cm_ABCCalculation (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(150) NOT NULL COLLATE UNOCASE,
  DataType INTEGER NOT NULL,
  CalculatedAt TEXT,
  Responsible_id INTEGER NOT NULL REFERENCES cm_Contact(id),
  Measure_id INTEGER NOT NULL REFERENCES cm_ABCMeasure(id),
  DateBegin TEXT NOT NULL,
  DateEnd TEXT NOT NULL,
  Description TEXT,
  APercent INTEGER NOT NULL,
  BPercent INTEGER NOT NULL,
  CPercent INTEGER NOT NULL
);

CREATE TABLE cm_ABCCompanyValue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Calculation_id INTEGER REFERENCES cm_ABCCalculation(id) ON DELETE CASCADE,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  CalculationValue REAL,
  Category TEXT(1),
  PositionNumber INTEGER,
  PercentOfTotal REAL
);

CREATE TABLE cm_ABCProductValue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Calculation_id INTEGER REFERENCES cm_ABCCalculation(id) ON DELETE CASCADE,
  Subj_id INTEGER REFERENCES cm_Product(id) ON DELETE CASCADE,
  CalculationValue REAL,
  Category TEXT(1),
  PositionNumber INTEGER,
  PercentOfTotal REAL
);

-- Marketing ---------------------------------------------------------------

CREATE TABLE cm_MarketingEvent (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Code TEXT COLLATE UNOCASE,
  Target TEXT,
  TargetSegment TEXT,
  Description TEXT,
  DateBegin TEXT,
  DateEnd TEXT,
  StartPrepare TEXT,
  Responsible_id INTEGER REFERENCES cm_Contact(id),
  EventState_id INTEGER REFERENCES cm_EventState(id),
  EventType_id INTEGER REFERENCES cm_EventType(id),
  PlanningAmount REAL DEFAULT 0,
  RealAmount REAL DEFAULT 0,
  ExpSaleAmount REAL DEFAULT 0,
  PlanningCoverage INTEGER,
  CalcCoverage INTEGER DEFAULT 1,
  ExpRespCount INTEGER,
  RealRespCount INTEGER,
  ExpRespPercent REAL DEFAULT 0,
  RealRespPercent REAL DEFAULT 0,
  CalcResp INTEGER DEFAULT 1,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_MarketingEventGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Parent_id INTEGER REFERENCES cm_MarketingEventGroup(id),
  Description TEXT,
  Target TEXT,
  TargetSegment TEXT,
  IsRoot INTEGER DEFAULT 0,
  Owner_id INTEGER,
  IsPrivate INTEGER DEFAULT 1,
  Filter BLOB,
  IsFiltered INTEGER DEFAULT 0
);

CREATE TABLE cm_EventInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  MarketingEvent_id INTEGER REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  MarketingGroup_id INTEGER REFERENCES cm_MarketingEventGroup(id) ON DELETE CASCADE
);

CREATE TABLE cm_EventState (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_EventType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_EventRole (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

CREATE TABLE cm_EventStage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  OrderNumber INTEGER NOT NULL,
  EventType_id INTEGER REFERENCES cm_EventType(id),
  AverageDuration INTEGER
);

CREATE TABLE cm_EventStageInEvent (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  MarketingEvent_id INTEGER NOT NULL REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  EventStage_id INTEGER NOT NULL REFERENCES cm_EventStage(id),
  DateBegin TEXT NOT NULL,
  DateEnd TEXT NOT NULL,
  ActualDateBegin TEXT,
  ActualDateEnd TEXT
);

CREATE TABLE cm_EventTeam (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  MarketingEvent_id INTEGER NOT NULL REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  Contact_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  EventRole_id INTEGER REFERENCES cm_EventRole(id),
  Description TEXT
);

CREATE TABLE cm_ProductInEvent (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  MarketingEvent_id INTEGER REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  Product_id INTEGER NOT NULL REFERENCES cm_Product(id),
  Description TEXT
);

-- The target audience: a contact (Company_id NULL) or a company (Contact_id
-- NULL).
CREATE TABLE cm_EventMember (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  MarketingEvent_id INTEGER REFERENCES cm_MarketingEvent(id) ON DELETE CASCADE,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Company_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  HasResponse INTEGER
);

-- Documents ---------------------------------------------------------------

CREATE TABLE cm_DocumentType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Code TEXT(100) COLLATE UNOCASE,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT,
  EventHandler TEXT
);

-- Color is a Windows colour value ($BBGGRR); a new row gets 0.
CREATE TABLE cm_DocumentState (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  DocumentType_id INTEGER REFERENCES cm_DocumentType(id),
  Name TEXT(50) COLLATE UNOCASE,
  Color INTEGER DEFAULT 0,
  IsStart INTEGER DEFAULT 0,
  IsFinish INTEGER DEFAULT 0,
  Description TEXT
);

CREATE TABLE cm_DocumentSignatureType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT,
  EventHandler TEXT
);

CREATE TABLE cm_ContactInDocumentSignatureType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  DocumentSignatureType_id INTEGER REFERENCES cm_DocumentSignatureType(id) ON DELETE CASCADE,
  Description TEXT
);

CREATE TABLE cm_DocumentSignatureTypeInDocumentType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  DocumentSignatureType_id INTEGER REFERENCES cm_DocumentSignatureType(id) ON DELETE CASCADE,
  DocumentType_id INTEGER REFERENCES cm_DocumentType(id) ON DELETE CASCADE,
  Description TEXT
);

CREATE TABLE cm_Document (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE,
  Number TEXT COLLATE UNOCASE,
  Description TEXT,
  DocumentDate TEXT,
  DocumentType_id INTEGER REFERENCES cm_DocumentType(id),
  DocumentState_id INTEGER REFERENCES cm_DocumentState(id),
  Responsible_id INTEGER REFERENCES cm_Contact(id),
  Contact_id INTEGER REFERENCES cm_Contact(id),
  Company_id INTEGER REFERENCES cm_Company(id),
  Sale_id INTEGER REFERENCES cm_Sale(id),
  MarketingEvent_id INTEGER REFERENCES cm_MarketingEvent(id),
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

-- EditDate is when the document was signed, not an audit stamp.
CREATE TABLE cm_DocumentSignature (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Document_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE,
  SignatureType_id INTEGER REFERENCES cm_DocumentSignatureType(id),
  IsSigned INTEGER DEFAULT 0,
  Contact_id INTEGER REFERENCES cm_Contact(id),
  EditDate TEXT
);

CREATE TABLE cm_DocumentGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) COLLATE UNOCASE,
  Parent_id INTEGER REFERENCES cm_DocumentGroup(id),
  Description TEXT,
  IsRoot INTEGER DEFAULT 0,
  Owner_id INTEGER,
  IsPrivate INTEGER,
  Filter BLOB,
  IsFiltered INTEGER
);

CREATE TABLE cm_DocumentInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Group_id INTEGER REFERENCES cm_DocumentGroup(id) ON DELETE CASCADE,
  Document_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE
);

CREATE TABLE cm_DocumentInDocument (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subject_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE,
  Document_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE
);

-- Library ---------------------------------------------------------------

CREATE TABLE cm_LibraryType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) COLLATE UNOCASE,
  Description TEXT,
  EventHandler TEXT
);

CREATE TABLE cm_LibraryItem (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE UNOCASE,
  Code TEXT COLLATE UNOCASE,
  KeyWords TEXT COLLATE UNOCASE,
  LibraryType_id INTEGER REFERENCES cm_LibraryType(id),
  Description TEXT,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_LibraryGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(100) COLLATE UNOCASE,
  Parent_id INTEGER REFERENCES cm_LibraryGroup(id),
  Description TEXT,
  IsRoot INTEGER DEFAULT 0,
  Owner_id INTEGER,
  IsPrivate INTEGER,
  Filter BLOB,
  IsFiltered INTEGER
);

CREATE TABLE cm_LibraryItemInGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Group_id INTEGER REFERENCES cm_LibraryGroup(id) ON DELETE CASCADE,
  Item_id INTEGER REFERENCES cm_LibraryItem(id) ON DELETE CASCADE
);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_SaleStage_Group_id ON cm_SaleStage (Group_id);
CREATE INDEX IX_cm_Sale_Tax_id ON cm_Sale (Tax_id);
CREATE INDEX IX_cm_Sale_Currency_id ON cm_Sale (Currency_id);
CREATE INDEX IX_cm_Sale_Responsible_id ON cm_Sale (Responsible_id);
CREATE INDEX IX_cm_Sale_SaleType_id ON cm_Sale (SaleType_id);
CREATE INDEX IX_cm_Sale_SaleState_id ON cm_Sale (SaleState_id);
CREATE INDEX IX_cm_Sale_Company_id ON cm_Sale (Company_id);
CREATE INDEX IX_cm_ContactInSale_SaleRole_id ON cm_ContactInSale (SaleRole_id);
CREATE INDEX IX_cm_ContactInSale_Contact_id ON cm_ContactInSale (Contact_id);
CREATE INDEX IX_cm_ContactInSale_Sale_id ON cm_ContactInSale (Sale_id);
CREATE INDEX IX_cm_SaleStageInSale_SaleStage_id ON cm_SaleStageInSale (SaleStage_id);
CREATE INDEX IX_cm_SaleStageInSale_Sale_id ON cm_SaleStageInSale (Sale_id);
CREATE INDEX IX_cm_ProductInSale_Tax_id ON cm_ProductInSale (Tax_id);
CREATE INDEX IX_cm_ProductInSale_Currency_id ON cm_ProductInSale (Currency_id);
CREATE INDEX IX_cm_ProductInSale_Unit_id ON cm_ProductInSale (Unit_id);
CREATE INDEX IX_cm_ProductInSale_Product_id ON cm_ProductInSale (Product_id);
CREATE INDEX IX_cm_ProductInSale_Parent_id ON cm_ProductInSale (Parent_id);
CREATE INDEX IX_cm_ProductInSale_Sale_id ON cm_ProductInSale (Sale_id);
CREATE INDEX IX_cm_InvoiceInSale_InvoicePaymentType_id ON cm_InvoiceInSale (InvoicePaymentType_id);
CREATE INDEX IX_cm_InvoiceInSale_InvoiceState_id ON cm_InvoiceInSale (InvoiceState_id);
CREATE INDEX IX_cm_InvoiceInSale_InvoiceType_id ON cm_InvoiceInSale (InvoiceType_id);
CREATE INDEX IX_cm_InvoiceInSale_Sale_id ON cm_InvoiceInSale (Sale_id);
CREATE INDEX IX_cm_ProductInInvoice_Tax_id ON cm_ProductInInvoice (Tax_id);
CREATE INDEX IX_cm_ProductInInvoice_Currency_id ON cm_ProductInInvoice (Currency_id);
CREATE INDEX IX_cm_ProductInInvoice_Product_id ON cm_ProductInInvoice (Product_id);
CREATE INDEX IX_cm_ProductInInvoice_Invoice_id ON cm_ProductInInvoice (Invoice_id);
CREATE INDEX IX_cm_CurrencyRate_Currency_id ON cm_CurrencyRate (Currency_id);
CREATE INDEX IX_cm_ProductPrice_Currency_id ON cm_ProductPrice (Currency_id);
CREATE INDEX IX_cm_ProductPrice_PriceType_id ON cm_ProductPrice (PriceType_id);
CREATE INDEX IX_cm_Product_Currency_id ON cm_Product (Currency_id);
CREATE INDEX IX_cm_Product_DefaultUnit_id ON cm_Product (DefaultUnit_id);
CREATE INDEX IX_cm_Product_Supplier_id ON cm_Product (Supplier_id);
CREATE INDEX IX_cm_Product_Manufacturer_id ON cm_Product (Manufacturer_id);
CREATE INDEX IX_cm_Product_ProductType_id ON cm_Product (ProductType_id);
CREATE INDEX IX_cm_ProductGroup_Parent_id ON cm_ProductGroup (Parent_id);
CREATE INDEX IX_cm_ProductInGroup_Product_id ON cm_ProductInGroup (Product_id);
CREATE INDEX IX_cm_ProductInGroup_Group_id ON cm_ProductInGroup (Group_id);
CREATE INDEX IX_cm_ProductIntegration_Currency_id ON cm_ProductIntegration (Currency_id);
CREATE INDEX IX_cm_ProductIntegration_EnteringProduct_id ON cm_ProductIntegration (EnteringProduct_id);
CREATE INDEX IX_cm_ProductIntegration_Product_id ON cm_ProductIntegration (Product_id);
CREATE INDEX IX_cm_ProductAnalogue_AnalogueProduct_id ON cm_ProductAnalogue (AnalogueProduct_id);
CREATE INDEX IX_cm_ProductAnalogue_Product_id ON cm_ProductAnalogue (Product_id);
CREATE INDEX IX_cm_ProductInDocument_Currency_id ON cm_ProductInDocument (Currency_id);
CREATE INDEX IX_cm_ProductInDocument_Product_id ON cm_ProductInDocument (Product_id);
CREATE INDEX IX_cm_ProductInDocument_Parent_id ON cm_ProductInDocument (Parent_id);
CREATE INDEX IX_cm_ProductInDocument_Document_id ON cm_ProductInDocument (Document_id);
CREATE INDEX IX_cm_ABCCalculation_Measure_id ON cm_ABCCalculation (Measure_id);
CREATE INDEX IX_cm_ABCCalculation_Responsible_id ON cm_ABCCalculation (Responsible_id);
CREATE INDEX IX_cm_ABCCompanyValue_Subj_id ON cm_ABCCompanyValue (Subj_id);
CREATE INDEX IX_cm_ABCCompanyValue_Calculation_id ON cm_ABCCompanyValue (Calculation_id);
CREATE INDEX IX_cm_ABCProductValue_Subj_id ON cm_ABCProductValue (Subj_id);
CREATE INDEX IX_cm_ABCProductValue_Calculation_id ON cm_ABCProductValue (Calculation_id);
CREATE INDEX IX_cm_MarketingEvent_EventType_id ON cm_MarketingEvent (EventType_id);
CREATE INDEX IX_cm_MarketingEvent_EventState_id ON cm_MarketingEvent (EventState_id);
CREATE INDEX IX_cm_MarketingEvent_Responsible_id ON cm_MarketingEvent (Responsible_id);
CREATE INDEX IX_cm_MarketingEventGroup_Parent_id ON cm_MarketingEventGroup (Parent_id);
CREATE INDEX IX_cm_EventInGroup_MarketingGroup_id ON cm_EventInGroup (MarketingGroup_id);
CREATE INDEX IX_cm_EventInGroup_MarketingEvent_id ON cm_EventInGroup (MarketingEvent_id);
CREATE INDEX IX_cm_EventStage_EventType_id ON cm_EventStage (EventType_id);
CREATE INDEX IX_cm_EventStageInEvent_EventStage_id ON cm_EventStageInEvent (EventStage_id);
CREATE INDEX IX_cm_EventStageInEvent_MarketingEvent_id ON cm_EventStageInEvent (MarketingEvent_id);
CREATE INDEX IX_cm_EventTeam_EventRole_id ON cm_EventTeam (EventRole_id);
CREATE INDEX IX_cm_EventTeam_Contact_id ON cm_EventTeam (Contact_id);
CREATE INDEX IX_cm_EventTeam_MarketingEvent_id ON cm_EventTeam (MarketingEvent_id);
CREATE INDEX IX_cm_ProductInEvent_Product_id ON cm_ProductInEvent (Product_id);
CREATE INDEX IX_cm_ProductInEvent_MarketingEvent_id ON cm_ProductInEvent (MarketingEvent_id);
CREATE INDEX IX_cm_EventMember_Company_id ON cm_EventMember (Company_id);
CREATE INDEX IX_cm_EventMember_Contact_id ON cm_EventMember (Contact_id);
CREATE INDEX IX_cm_EventMember_MarketingEvent_id ON cm_EventMember (MarketingEvent_id);
CREATE INDEX IX_cm_DocumentState_DocumentType_id ON cm_DocumentState (DocumentType_id);
CREATE INDEX IX_cm_ContactInDocumentSignatureType_DocumentSignatureType_id ON cm_ContactInDocumentSignatureType (DocumentSignatureType_id);
CREATE INDEX IX_cm_ContactInDocumentSignatureType_Contact_id ON cm_ContactInDocumentSignatureType (Contact_id);
CREATE INDEX IX_cm_DocumentSignatureTypeInDocumentType_DocumentType_id ON cm_DocumentSignatureTypeInDocumentType (DocumentType_id);
CREATE INDEX IX_cm_DocumentSignatureTypeInDocumentType_DocumentSignatureType_id ON cm_DocumentSignatureTypeInDocumentType (DocumentSignatureType_id);
CREATE INDEX IX_cm_Document_MarketingEvent_id ON cm_Document (MarketingEvent_id);
CREATE INDEX IX_cm_Document_Sale_id ON cm_Document (Sale_id);
CREATE INDEX IX_cm_Document_Company_id ON cm_Document (Company_id);
CREATE INDEX IX_cm_Document_Contact_id ON cm_Document (Contact_id);
CREATE INDEX IX_cm_Document_Responsible_id ON cm_Document (Responsible_id);
CREATE INDEX IX_cm_Document_DocumentState_id ON cm_Document (DocumentState_id);
CREATE INDEX IX_cm_Document_DocumentType_id ON cm_Document (DocumentType_id);
CREATE INDEX IX_cm_DocumentSignature_Contact_id ON cm_DocumentSignature (Contact_id);
CREATE INDEX IX_cm_DocumentSignature_SignatureType_id ON cm_DocumentSignature (SignatureType_id);
CREATE INDEX IX_cm_DocumentSignature_Document_id ON cm_DocumentSignature (Document_id);
CREATE INDEX IX_cm_DocumentGroup_Parent_id ON cm_DocumentGroup (Parent_id);
CREATE INDEX IX_cm_DocumentInGroup_Document_id ON cm_DocumentInGroup (Document_id);
CREATE INDEX IX_cm_DocumentInGroup_Group_id ON cm_DocumentInGroup (Group_id);
CREATE INDEX IX_cm_DocumentInDocument_Document_id ON cm_DocumentInDocument (Document_id);
CREATE INDEX IX_cm_DocumentInDocument_Subject_id ON cm_DocumentInDocument (Subject_id);
CREATE INDEX IX_cm_LibraryItem_LibraryType_id ON cm_LibraryItem (LibraryType_id);
CREATE INDEX IX_cm_LibraryGroup_Parent_id ON cm_LibraryGroup (Parent_id);
CREATE INDEX IX_cm_LibraryItemInGroup_Item_id ON cm_LibraryItemInGroup (Item_id);
CREATE INDEX IX_cm_LibraryItemInGroup_Group_id ON cm_LibraryItemInGroup (Group_id);
CREATE INDEX IX_cm_DocumentType_Code ON cm_DocumentType (Code);
