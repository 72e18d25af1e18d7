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

-- The bill of a project, which the Projects section's bill command runs by
-- its code with the project, its company and the user's own company; shown
-- in no section's panel (chapter 0). Without them it lists nothing.
INSERT INTO cm_Report (Name, Code, Description, Body, ReportGroup_id, Chapter, NeedFilterForm, IsInternal)
  SELECT 'Bill', 'RPT_SALE_BILL', 'The bill of a project: its product lines and sums, the two companies.', '
<report version="1" name="Bill">
  <variable name="Sale_id" value="0"/>
  <variable name="ClientCompany_id" value="0"/>
  <variable name="UserCompany_id" value="0"/>
  <page size="A4" margins="15 15 10 15"/>
  <dataset name="Bill">
    select s.id, s.Name as SaleName, s.AgreementNumber, s.StartDate,
           coalesce(c.FullName, c.Name) as ClientName, c.Address as ClientAddress, c.Phone1 as ClientPhone,
           c.AccountNumber as ClientAccount,
           coalesce(u.FullName, u.Name) as SellerName, u.Address as SellerAddress, u.Phone1 as SellerPhone,
           u.AccountNumber as SellerAccount
    from cm_Sale s
      left join cm_Company c on c.id = :ClientCompany_id
      left join cm_Company u on u.id = :UserCompany_id
    where s.id = :Sale_id
  </dataset>
  <dataset name="Lines" master="Bill">
    select coalesce(ps.ProductName, p.Name) as ProductName, n.Name as UnitName, ps.Quantity,
           ps.PriceInCurrency, ps.DiscountAmount, ps.AmountInCurrency, ps.TaxAmount, ps.AmountWithTax,
           r.Name as CurrencyName
    from cm_ProductInSale ps
      left join cm_Product p on p.id = ps.Product_id
      left join cm_Unit n on n.id = ps.Unit_id
      left join cm_Currency r on r.id = ps.Currency_id
    where ps.Sale_id = :id and ps.Parent_id is null
    order by ps.id
  </dataset>
  <aggregate name="TotalAmount" function="sum" expression="Lines.AmountInCurrency" band="LineRow"/>
  <aggregate name="TotalDiscount" function="sum" expression="Lines.DiscountAmount" band="LineRow"/>
  <aggregate name="TotalTax" function="sum" expression="Lines.TaxAmount" band="LineRow"/>
  <aggregate name="TotalWithTax" function="sum" expression="Lines.AmountWithTax" band="LineRow"/>
  <aggregate name="LineCount" function="count" band="LineRow"/>

  <band type="masterData" name="BillRow" dataset="Bill" height="196">
    <text x="0" y="0" width="680" height="26" size="15" style="bold">Bill for the project "[Bill.SaleName]"</text>
    <text x="0" y="28" width="340" height="16">Agreement: [Bill.AgreementNumber]</text>
    <text x="340" y="28" width="340" height="16" align="right" format="dd.mm.yyyy">[Bill.StartDate]</text>
    <text x="0" y="54" width="90" height="16" style="bold">Seller:</text>
    <text x="90" y="54" width="590" height="16" style="bold">[Bill.SellerName]</text>
    <text x="90" y="70" width="590" height="16">[Bill.SellerAddress]</text>
    <text x="90" y="86" width="590" height="16">Phone: [Bill.SellerPhone]   Account: [Bill.SellerAccount]</text>
    <text x="0" y="110" width="90" height="16" style="bold">Customer:</text>
    <text x="90" y="110" width="590" height="16" style="bold">[Bill.ClientName]</text>
    <text x="90" y="126" width="590" height="16">[Bill.ClientAddress]</text>
    <text x="90" y="142" width="590" height="16">Phone: [Bill.ClientPhone]   Account: [Bill.ClientAccount]</text>
    <rect x="0" y="174" width="680" height="22" fill="#dddddd" frameWidth="0"/>
    <text x="0" y="177" width="30" height="16" style="bold">No.</text>
    <text x="30" y="177" width="230" height="16" style="bold">Product</text>
    <text x="260" y="177" width="60" height="16" style="bold" align="right">Qty</text>
    <text x="325" y="177" width="45" height="16" style="bold">Unit</text>
    <text x="370" y="177" width="80" height="16" style="bold" align="right">Price</text>
    <text x="450" y="177" width="70" height="16" style="bold" align="right">Discount</text>
    <text x="520" y="177" width="80" height="16" style="bold" align="right">Amount</text>
    <text x="600" y="177" width="80" height="16" style="bold" align="right">With tax</text>
  </band>
  <band type="detailData" name="LineRow" master="BillRow" dataset="Lines" height="18">
    <text x="0" y="1" width="30" height="16">[Line]</text>
    <text x="30" y="1" width="230" height="16">[Lines.ProductName]</text>
    <text x="260" y="1" width="60" height="16" align="right" format="#,##0.##">[Lines.Quantity]</text>
    <text x="325" y="1" width="45" height="16">[Lines.UnitName]</text>
    <text x="370" y="1" width="80" height="16" align="right" format="#,##0.00">[Lines.PriceInCurrency]</text>
    <text x="450" y="1" width="70" height="16" align="right" format="#,##0.00">[Lines.DiscountAmount]</text>
    <text x="520" y="1" width="80" height="16" align="right" format="#,##0.00">[Lines.AmountInCurrency]</text>
    <text x="600" y="1" width="80" height="16" align="right" format="#,##0.00">[Lines.AmountWithTax]</text>
    <line x="0" y="17" width="680" height="0" frameColor="#bbbbbb"/>
  </band>
  <band type="summary" name="Totals" height="96">
    <text x="300" y="6" width="220" height="16" align="right">Amount:</text>
    <text x="520" y="6" width="160" height="16" align="right" format="#,##0.00">[TotalAmount]</text>
    <text x="300" y="22" width="220" height="16" align="right">Discount:</text>
    <text x="520" y="22" width="160" height="16" align="right" format="#,##0.00">[TotalDiscount]</text>
    <text x="300" y="38" width="220" height="16" align="right">Tax:</text>
    <text x="520" y="38" width="160" height="16" align="right" format="#,##0.00">[TotalTax]</text>
    <text x="300" y="56" width="220" height="18" align="right" style="bold">Total to pay:</text>
    <text x="520" y="56" width="160" height="18" align="right" style="bold" format="#,##0.00">[TotalWithTax]</text>
    <text x="0" y="78" width="680" height="16" size="8">Lines: [LineCount]</text>
  </band>
  <band type="pageFooter" height="18">
    <text x="0" y="2" width="680" height="14" size="7" align="right">Page [Page] of [TotalPages]</text>
  </band>
</report>
', id, 0, 0, 0 FROM cm_ReportGroup WHERE IsRoot = 1;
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
-- finish states (colours are $BBGGRR: white, light green), and the invoice
-- document type with its payment amount, which campaign results sum up.
INSERT INTO cm_Currency (Name, Code, isDefault) VALUES ('Base currency', 'BASE', 1);
INSERT INTO cm_TaskState (Name, Color, isStart, isFinish) VALUES
  ('New', 16777215, 1, 0),
  ('Completed', 13434828, 0, 1);
INSERT INTO cm_SaleState (Name, Color, IsStart, IsFinish) VALUES
  ('Open', 16777215, 1, 0),
  ('Closed', 13434828, 0, 1);
INSERT INTO cm_DocumentType (id, Code, Name) VALUES (1, 'Invoice', 'Invoice');
INSERT INTO cm_DocumentState (DocumentType_id, Name, Color, IsStart, IsFinish) VALUES
  (1, 'New', 16777215, 1, 0),
  (1, 'Paid', 13434828, 0, 1);
INSERT INTO cm_AddInfoType (Name, Code, DataType, FieldDataType, XPos, YPos, IsDefault) VALUES
  ('Payment amount', 'PaymentAmount', 12, 3, 1, 1, 1);
