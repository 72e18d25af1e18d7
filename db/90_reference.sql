-- Reference rows every new database starts with. The version row and the
-- administrator are written by the installer and the admin tool, not here.

-- Change-log actions have fixed ids; every action is logged at first.
INSERT INTO cm_ChangeLogAction (id, Name, Enabled) VALUES
  (0, 'Login', 1),
  (1, 'Insert', 1),
  (2, 'Update', 1),
  (3, 'Delete', 1);

-- One row per section table, so the change-log options have something to
-- toggle; all are logged.
INSERT INTO cm_Sections (TableName, ChangeLog, Name) VALUES
  ('cm_Company', 1, 'Companies'),
  ('cm_Contact', 1, 'Contacts'),
  ('cm_Sale', 1, 'Sales'),
  ('cm_Task', 1, 'Tasks'),
  ('cm_Product', 1, 'Products'),
  ('cm_MarketingEvent', 1, 'Marketing events'),
  ('cm_Report', 1, 'Reports'),
  ('cm_MailMessage', 1, 'E-mail'),
  ('cm_LibraryItem', 1, 'Library'),
  ('cm_ProductIntegration', 1, 'Products integration'),
  ('cm_Document', 1, 'Documents'),
  ('cm_ProductInDocument', 1, 'Products in document'),
  ('cm_PriceTypeInCompany', 1, 'Price type in company'),
  ('cm_ProductInSale', 1, 'Products in sale');

-- System parameters with the defaults the program assumes when a code is
-- missing. FieldDataType: 1 String, 2 Integer, 5 Boolean (IntValue 1 = on).
-- The odd spellings are the codes themselves.
INSERT INTO cm_SysInfoGroup (id, Name, IsRoot, Parent_id) VALUES (1, 'System parameters', 1, NULL);
INSERT INTO cm_SysInfo (Group_id, Code, FieldDataType, StringValue, IntValue) VALUES
  (1, 'ChangeLogEnabled', 5, NULL, 1),
  (1, 'ChangeLogOtherTables', 5, NULL, 1),
  (1, 'UserCanExportGrid', 5, NULL, 1),
  (1, 'UserCanSetDefaultRights', 5, NULL, 1),
  (1, 'SetReadAccessAfterInsert', 5, NULL, 1),
  (1, 'SetWriteAccessAfterInsert', 5, NULL, 0),
  (1, 'PhoneMask', 1, '', NULL),
  (1, 'UserCanEditFullCompanyName', 5, NULL, 1),
  (1, 'UserCanDeleteFiles', 5, NULL, 1),
  (1, 'SaveFileHistrory', 5, NULL, 0),
  (1, 'CheckPluginRight', 5, NULL, 0),
  (1, 'NextTaskByProcessRequared', 5, NULL, 0),
  (1, 'UserCanCustomizeTabsInHistory', 5, NULL, 1),
  (1, 'UserCanDeleteRecords', 5, NULL, 1),
  (1, 'ObligatoryContactFields', 1, '#NAME#', NULL),
  (1, 'ObligatoryCompanyFields', 1, '#NAME#', NULL),
  (1, 'ObligatoryMarketingFields', 1, '#NAME#', NULL),
  (1, 'ObligatoryOpportunityFields', 1, '#Name#StartDate#Amount#CurrencyRate#SaleType_id#', NULL),
  (1, 'ObligatoryTaskFields', 1, '#Name#Type_id#StartDateTime#EndDateTime#TaskState_id#Manager_id#Priority_id#', NULL),
  (1, 'ShowStrangeTask', 5, NULL, 1),
  (1, 'SetAuthorReminder', 5, NULL, 1),
  (1, 'SetRightsToResponsible', 2, NULL, 2),
  (1, 'UserCanPrintData', 5, NULL, 1),
  (1, 'UserCanChangeTaskDate', 5, NULL, 1),
  (1, 'UserCanCreateTaskInPast', 5, NULL, 1),
  (1, 'PastTaskReadOnly', 5, NULL, 0),
  (1, 'ShowAllSalesInDetail', 5, NULL, 0),
  (1, 'ProductPriceIncludeTax', 5, NULL, 0),
  (1, 'UserCanChangeDictionary', 5, NULL, 1);

-- The one root of each group tree: public, owned by nobody, not dynamic, so
-- the visibility filters never hide it.
INSERT INTO cm_Group (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All contacts', 1, 0, NULL, 0);
INSERT INTO cm_CompanyGroup (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All companies', 1, 0, NULL, 0);
INSERT INTO cm_ProductGroup (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All products', 1, 0, NULL, 0);
INSERT INTO cm_MarketingEventGroup (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All marketing events', 1, 0, NULL, 0);
INSERT INTO cm_DocumentGroup (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All documents', 1, 0, NULL, 0);
INSERT INTO cm_LibraryGroup (Name, IsRoot, IsPrivate, Owner_id, IsFiltered) VALUES ('All library items', 1, 0, NULL, 0);
INSERT INTO cm_ReportGroup (Name, IsRoot) VALUES ('Reports', 1);

INSERT INTO cm_MailMessageTemplateGroup (Name, IsRoot) VALUES ('Templates', 1);

-- The shared mail folders, found by SysCode: the root and the five system
-- folders under it.
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered) VALUES
  (NULL, 'E-mail', 0, NULL, 25, 1, 0);
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered)
  SELECT id, 'Inbox', 0, NULL, 90, 0, 0 FROM cm_MailGroup WHERE SysCode = 25;
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered)
  SELECT id, 'Outbox', 0, NULL, 35, 0, 0 FROM cm_MailGroup WHERE SysCode = 25;
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered)
  SELECT id, 'Sent', 0, NULL, 44, 0, 0 FROM cm_MailGroup WHERE SysCode = 25;
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered)
  SELECT id, 'Drafts', 0, NULL, 26, 0, 0 FROM cm_MailGroup WHERE SysCode = 25;
INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered)
  SELECT id, 'Deleted', 0, NULL, 37, 0, 0 FROM cm_MailGroup WHERE SysCode = 25;

-- Rows the program's behaviour presupposes: the base currency, start and
-- finish states (colours are $BBGGRR: the task and project states' white and
-- light green fill a row; a document state's colour is its text's, so navy
-- and dark green), and the invoice document type with its payment amount,
-- which campaign results sum up.
INSERT INTO cm_Currency (Name, Code, isDefault) VALUES ('Base currency', 'BASE', 1);
INSERT INTO cm_TaskState (Name, Color, isStart, isFinish) VALUES
  ('New', 16777215, 1, 0),
  ('Completed', 13434828, 0, 1);
INSERT INTO cm_SaleState (Name, Color, IsStart, IsFinish) VALUES
  ('Open', 16777215, 1, 0),
  ('Closed', 13434828, 0, 1);
INSERT INTO cm_DocumentType (id, Code, Name) VALUES (1, 'Invoice', 'Invoice');
INSERT INTO cm_DocumentState (DocumentType_id, Name, Color, IsStart, IsFinish) VALUES
  (1, 'New', 8388608, 1, 0),
  (1, 'Paid', 32768, 0, 1);
INSERT INTO cm_AddInfoType (Name, Code, DataType, FieldDataType, XPos, YPos, IsDefault) VALUES
  ('Payment amount', 'PaymentAmount', 12, 3, 1, 1, 1);
