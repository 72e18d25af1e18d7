-- Customers and activities: company/contact detail pairs, associations,
-- price types of companies, tasks and business processes.
-- (Conventions: see 01_core.sql.)

CREATE TABLE cm_CompanyLoyalty (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  Loyalty_id INTEGER REFERENCES cm_LoyaltyType(id)
);

CREATE TABLE cm_CompanySource (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Company(id) ON DELETE CASCADE,
  Source_id INTEGER NOT NULL REFERENCES cm_Source(id)
);

CREATE TABLE cm_CompanyPlan (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  Description TEXT NOT NULL,
  DateBegin TEXT,
  DateEnd TEXT,
  Supplier_id INTEGER REFERENCES cm_Company(id),
  Reason TEXT
);

CREATE TABLE cm_CompanyProductInterest (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  ProductGroup_id INTEGER NOT NULL REFERENCES cm_ProductGroup(id),
  Description TEXT,
  DateBegin TEXT,
  DateEnd TEXT
);

CREATE TABLE cm_ContactLoyalty (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Loyalty_id INTEGER REFERENCES cm_LoyaltyType(id)
);

CREATE TABLE cm_ContactSource (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Source_id INTEGER NOT NULL REFERENCES cm_Source(id)
);

CREATE TABLE cm_ContactPlan (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Description TEXT NOT NULL,
  DateBegin TEXT,
  DateEnd TEXT,
  Supplier_id INTEGER REFERENCES cm_Company(id),
  Reason TEXT
);

CREATE TABLE cm_ContactProductInterest (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  ProductGroup_id INTEGER NOT NULL REFERENCES cm_ProductGroup(id),
  Description TEXT,
  DateBegin TEXT,
  DateEnd TEXT
);

-- AssType picks the filled pair: 1 contact->contact, 2 contact->company,
-- 3 company->contact, 4 company->company.
CREATE TABLE cm_Association (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  AssType INTEGER,
  ContactFrom_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CompanyFrom_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  ContactTo_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  CompanyTo_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  FromRole_id INTEGER REFERENCES cm_AssRoleType(id),
  ToRole_id INTEGER REFERENCES cm_AssRoleType(id),
  Description TEXT(200)
);

CREATE TABLE cm_PriceTypeInCompany (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Company_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  PriceType_id INTEGER REFERENCES cm_PriceType(id),
  DateBegin TEXT,
  DateEnd TEXT,
  Description TEXT
);

-- Tasks -------------------------------------------------------------------

CREATE TABLE cm_TaskType (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

-- Color is a Windows colour value ($BBGGRR).
CREATE TABLE cm_TaskState (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Color INTEGER,
  Description TEXT,
  isFinish INTEGER DEFAULT 0,
  isStart INTEGER DEFAULT 0
);

CREATE TABLE cm_TaskResult (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  TaskType_id INTEGER NOT NULL REFERENCES cm_TaskType(id)
);

CREATE TABLE cm_TaskPriority (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  OrderNumber INTEGER NOT NULL
);

CREATE TABLE cm_TaskRole (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(40) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

-- Process_id and ProcessItem_id carry no foreign key: the process designer
-- deletes steps that tasks may still name.
CREATE TABLE cm_Task (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(400) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  ResultDetails TEXT(200),
  Type_id INTEGER NOT NULL REFERENCES cm_TaskType(id),
  Result_id INTEGER REFERENCES cm_TaskResult(id),
  TaskState_ID INTEGER NOT NULL REFERENCES cm_TaskState(id),
  Priority_id INTEGER REFERENCES cm_TaskPriority(id),
  Manager_ID INTEGER NOT NULL REFERENCES cm_Contact(id),
  Sale_id INTEGER REFERENCES cm_Sale(id),
  Company_id INTEGER REFERENCES cm_Company(id),
  MarketingEvent_id INTEGER REFERENCES cm_MarketingEvent(id),
  Process_id INTEGER,
  ProcessItem_id INTEGER,
  StartDateTime TEXT NOT NULL,
  EndDateTime TEXT NOT NULL,
  CompletedDateTime TEXT,
  AlarmDateTime TEXT,
  AlarmAuthorDateTime TEXT,
  StartCounter TEXT,
  DonePercent INTEGER,
  RealWork INTEGER,
  RealWorkSeconds INTEGER,
  isTask INTEGER,
  isAppointment INTEGER,
  StatusChangedAt TEXT,
  StatusChangedBy_id INTEGER,
  RecordCreator_id INTEGER,
  CreateDate TEXT,
  RecordModifier_id INTEGER,
  EditDate TEXT
);

CREATE TABLE cm_ContactInTask (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Task_id INTEGER REFERENCES cm_Task(id) ON DELETE CASCADE,
  Contact_id INTEGER NOT NULL REFERENCES cm_Contact(id) ON DELETE CASCADE,
  TaskRole_id INTEGER REFERENCES cm_TaskRole(id),
  Description TEXT
);

-- Business processes ------------------------------------------------------

CREATE TABLE cm_Process (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT
);

-- duration and TaskDelay are minutes (a multiple of 43800 is whole months);
-- isNew holds the source step's id while a process is copied.
CREATE TABLE cm_ProcessItem (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Process_id INTEGER REFERENCES cm_Process(id) ON DELETE CASCADE,
  Name TEXT(120) NOT NULL COLLATE UNOCASE,
  TaskType_id INTEGER NOT NULL REFERENCES cm_TaskType(id),
  duration INTEGER DEFAULT 0,
  TaskDelay INTEGER DEFAULT 0,
  responsible_id INTEGER REFERENCES cm_Contact(id),
  SaleState_id INTEGER REFERENCES cm_SaleState(id),
  SaleStage_id INTEGER REFERENCES cm_SaleStage(id),
  StopStage_id INTEGER REFERENCES cm_SaleStage(id),
  X INTEGER,
  Y INTEGER,
  W INTEGER,
  H INTEGER,
  isNew INTEGER,
  FileName TEXT(200),
  FileImage BLOB
);

CREATE TABLE cm_ProcessItemLink (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  StartItem_id INTEGER REFERENCES cm_ProcessItem(id) ON DELETE CASCADE,
  FinishItem_id INTEGER REFERENCES cm_ProcessItem(id) ON DELETE CASCADE,
  TaskResult_id INTEGER NOT NULL REFERENCES cm_TaskResult(id),
  StartPoint INTEGER,
  EndPoint INTEGER
);
-- One transition per step and result; a violation names
-- "cm_ProcessItemLink.StartItem_id, cm_ProcessItemLink.TaskResult_id".
CREATE UNIQUE INDEX IX_CM_PROCESSITEMLINK ON cm_ProcessItemLink (StartItem_id, TaskResult_id);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_CompanyLoyalty_Loyalty_id ON cm_CompanyLoyalty (Loyalty_id);
CREATE INDEX IX_cm_CompanyLoyalty_Subj_id ON cm_CompanyLoyalty (Subj_id);
CREATE INDEX IX_cm_CompanySource_Source_id ON cm_CompanySource (Source_id);
CREATE INDEX IX_cm_CompanySource_Subj_id ON cm_CompanySource (Subj_id);
CREATE INDEX IX_cm_CompanyPlan_Supplier_id ON cm_CompanyPlan (Supplier_id);
CREATE INDEX IX_cm_CompanyPlan_Subj_id ON cm_CompanyPlan (Subj_id);
CREATE INDEX IX_cm_CompanyProductInterest_ProductGroup_id ON cm_CompanyProductInterest (ProductGroup_id);
CREATE INDEX IX_cm_CompanyProductInterest_Subj_id ON cm_CompanyProductInterest (Subj_id);
CREATE INDEX IX_cm_ContactLoyalty_Loyalty_id ON cm_ContactLoyalty (Loyalty_id);
CREATE INDEX IX_cm_ContactLoyalty_Subj_id ON cm_ContactLoyalty (Subj_id);
CREATE INDEX IX_cm_ContactSource_Source_id ON cm_ContactSource (Source_id);
CREATE INDEX IX_cm_ContactSource_Subj_id ON cm_ContactSource (Subj_id);
CREATE INDEX IX_cm_ContactPlan_Supplier_id ON cm_ContactPlan (Supplier_id);
CREATE INDEX IX_cm_ContactPlan_Subj_id ON cm_ContactPlan (Subj_id);
CREATE INDEX IX_cm_ContactProductInterest_ProductGroup_id ON cm_ContactProductInterest (ProductGroup_id);
CREATE INDEX IX_cm_ContactProductInterest_Subj_id ON cm_ContactProductInterest (Subj_id);
CREATE INDEX IX_cm_Association_ToRole_id ON cm_Association (ToRole_id);
CREATE INDEX IX_cm_Association_FromRole_id ON cm_Association (FromRole_id);
CREATE INDEX IX_cm_Association_CompanyTo_id ON cm_Association (CompanyTo_id);
CREATE INDEX IX_cm_Association_ContactTo_id ON cm_Association (ContactTo_id);
CREATE INDEX IX_cm_Association_CompanyFrom_id ON cm_Association (CompanyFrom_id);
CREATE INDEX IX_cm_Association_ContactFrom_id ON cm_Association (ContactFrom_id);
CREATE INDEX IX_cm_PriceTypeInCompany_PriceType_id ON cm_PriceTypeInCompany (PriceType_id);
CREATE INDEX IX_cm_PriceTypeInCompany_Company_id ON cm_PriceTypeInCompany (Company_id);
CREATE INDEX IX_cm_TaskResult_TaskType_id ON cm_TaskResult (TaskType_id);
CREATE INDEX IX_cm_Task_MarketingEvent_id ON cm_Task (MarketingEvent_id);
CREATE INDEX IX_cm_Task_Company_id ON cm_Task (Company_id);
CREATE INDEX IX_cm_Task_Sale_id ON cm_Task (Sale_id);
CREATE INDEX IX_cm_Task_Manager_ID ON cm_Task (Manager_ID);
CREATE INDEX IX_cm_Task_Priority_id ON cm_Task (Priority_id);
CREATE INDEX IX_cm_Task_TaskState_ID ON cm_Task (TaskState_ID);
CREATE INDEX IX_cm_Task_Result_id ON cm_Task (Result_id);
CREATE INDEX IX_cm_Task_Type_id ON cm_Task (Type_id);
-- the due reminders of a user, as his responsible's and as his author's
CREATE INDEX IX_cm_Task_Alarm ON cm_Task (Manager_ID, AlarmDateTime);
CREATE INDEX IX_cm_Task_AlarmAuthor ON cm_Task (RecordCreator_id, AlarmAuthorDateTime);
CREATE INDEX IX_cm_ContactInTask_TaskRole_id ON cm_ContactInTask (TaskRole_id);
CREATE INDEX IX_cm_ContactInTask_Contact_id ON cm_ContactInTask (Contact_id);
CREATE INDEX IX_cm_ContactInTask_Task_id ON cm_ContactInTask (Task_id);
CREATE INDEX IX_cm_ProcessItem_StopStage_id ON cm_ProcessItem (StopStage_id);
CREATE INDEX IX_cm_ProcessItem_SaleStage_id ON cm_ProcessItem (SaleStage_id);
CREATE INDEX IX_cm_ProcessItem_SaleState_id ON cm_ProcessItem (SaleState_id);
CREATE INDEX IX_cm_ProcessItem_responsible_id ON cm_ProcessItem (responsible_id);
CREATE INDEX IX_cm_ProcessItem_TaskType_id ON cm_ProcessItem (TaskType_id);
CREATE INDEX IX_cm_ProcessItem_Process_id ON cm_ProcessItem (Process_id);
CREATE INDEX IX_cm_ProcessItemLink_TaskResult_id ON cm_ProcessItemLink (TaskResult_id);
CREATE INDEX IX_cm_ProcessItemLink_FinishItem_id ON cm_ProcessItemLink (FinishItem_id);

-- The search for double entries joins companies and contacts with
-- themselves on each compared column.
CREATE INDEX IX_cm_Company_Name ON cm_Company (Name);
CREATE INDEX IX_cm_Company_Phone1 ON cm_Company (Phone1);
CREATE INDEX IX_cm_Company_Phone2 ON cm_Company (Phone2);
CREATE INDEX IX_cm_Company_Phone3 ON cm_Company (Phone3);
CREATE INDEX IX_cm_Company_Address ON cm_Company (Address, City_id, Country_id);
CREATE INDEX IX_cm_Contact_Name ON cm_Contact (Name);
CREATE INDEX IX_cm_Contact_Phone1 ON cm_Contact (Phone1);
CREATE INDEX IX_cm_Contact_Phone2 ON cm_Contact (Phone2);
CREATE INDEX IX_cm_Contact_Phone3 ON cm_Contact (Phone3);
CREATE INDEX IX_cm_Contact_Address ON cm_Contact (Address, City_id, Country_id);
