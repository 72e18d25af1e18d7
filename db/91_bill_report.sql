-- The reports the program runs by their codes. Also run by the data upgrade
-- (step 1) on a database that has no report with the code.

-- The bill of a project, in the Projects section's reports panel (chapter 3)
-- and run by the section's bill command, both with the project, its company
-- and the user's own company. The customer is the project's company. Run
-- without a project it says so instead of printing an empty bill. All its
-- amounts are in the base currency, as the project's own; the total to pay
-- is what the lines' amounts with tax add up to (a line written before the
-- lines carried their tax counts its amount).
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
      left join cm_Company c on c.id = s.Company_id
      left join cm_Company u on u.id = :UserCompany_id
    where s.id = :Sale_id
  </dataset>
  <dataset name="NoProject">
    select 1 as Missing where not exists (select 1 from cm_Sale where id = :Sale_id)
  </dataset>
  <dataset name="Lines" master="Bill">
    select coalesce(ps.ProductName, p.Name) as ProductName, coalesce(n.Code, n.Name) as UnitName, ps.Quantity,
           ps.Price, coalesce(ps.DiscountAmount, 0) as DiscountAmount, ps.Amount,
           coalesce(ps.TaxAmount, 0) as TaxAmount,
           coalesce(ps.AmountWithTax, ps.Amount + coalesce(ps.TaxAmount, 0)) as AmountWithTax
    from cm_ProductInSale ps
      left join cm_Product p on p.id = ps.Product_id
      left join cm_Unit n on n.id = coalesce(ps.Unit_id, p.DefaultUnit_id)
    where ps.Sale_id = :id and ps.Parent_id is null
    order by ps.id
  </dataset>
  <aggregate name="TotalAmount" function="sum" expression="Lines.Amount" band="LineRow"/>
  <aggregate name="TotalDiscount" function="sum" expression="Lines.DiscountAmount" band="LineRow"/>
  <aggregate name="TotalTax" function="sum" expression="Lines.TaxAmount" band="LineRow"/>
  <aggregate name="TotalWithTax" function="sum" expression="Lines.AmountWithTax" band="LineRow"/>
  <aggregate name="LineCount" function="count" band="LineRow"/>

  <band type="masterData" name="NoProjectRow" dataset="NoProject" height="56">
    <text name="NoProject" x="0" y="10" width="680" height="40" size="11" style="bold" wordWrap="true">No project is selected: choose a project in the Projects section and print its bill from there.</text>
  </band>
  <band type="groupHeader" name="BillGroup" group="BillRow" condition="Bill.id" height="0"/>
  <band type="masterData" name="BillRow" dataset="Bill" height="196">
    <text name="Title" x="0" y="0" width="680" height="26" size="15" style="bold">Bill for the project "[Bill.SaleName]"</text>
    <text name="Agreement" x="0" y="28" width="340" height="16">Agreement: [Bill.AgreementNumber]</text>
    <text name="StartDate" x="340" y="28" width="340" height="16" align="right" format="ddddd">[Bill.StartDate]</text>
    <text name="SellerCaption" x="0" y="54" width="120" height="16" style="bold">Seller:</text>
    <text name="SellerName" x="120" y="54" width="560" height="16" style="bold">[Bill.SellerName]</text>
    <text name="SellerAddress" x="120" y="70" width="560" height="16">[Bill.SellerAddress]</text>
    <text name="SellerPhone" x="120" y="86" width="560" height="16">Phone: [Bill.SellerPhone]   Account: [Bill.SellerAccount]</text>
    <text name="CustomerCaption" x="0" y="110" width="120" height="16" style="bold">Customer:</text>
    <text name="CustomerName" x="120" y="110" width="560" height="16" style="bold">[Bill.ClientName]</text>
    <text name="CustomerAddress" x="120" y="126" width="560" height="16">[Bill.ClientAddress]</text>
    <text name="CustomerPhone" x="120" y="142" width="560" height="16">Phone: [Bill.ClientPhone]   Account: [Bill.ClientAccount]</text>
    <rect name="HeaderShade" x="0" y="174" width="680" height="22" fill="#dddddd" frameWidth="0"/>
    <text name="NumberCaption" x="0" y="177" width="30" height="16" style="bold">No.</text>
    <text name="ProductCaption" x="30" y="177" width="220" height="16" style="bold">Product</text>
    <text name="QuantityCaption" x="250" y="177" width="55" height="16" style="bold" align="right">Qty</text>
    <text name="UnitCaption" x="310" y="177" width="40" height="16" style="bold">Unit</text>
    <text name="PriceCaption" x="350" y="177" width="80" height="16" style="bold" align="right">Price</text>
    <text name="DiscountCaption" x="430" y="177" width="80" height="16" style="bold" align="right">Discount</text>
    <text name="AmountCaption" x="510" y="177" width="85" height="16" style="bold" align="right">Amount</text>
    <text name="WithTaxCaption" x="595" y="177" width="85" height="16" style="bold" align="right">With tax</text>
  </band>
  <band type="detailData" name="LineRow" master="BillRow" dataset="Lines" height="18">
    <text name="LineNumber" x="0" y="1" width="30" height="16">[Line]</text>
    <text name="LineProduct" x="30" y="1" width="220" height="16">[Lines.ProductName]</text>
    <text name="LineQuantity" x="250" y="1" width="55" height="16" align="right" format="#,##0.###">[Lines.Quantity]</text>
    <text name="LineUnit" x="310" y="1" width="40" height="16">[Lines.UnitName]</text>
    <text name="LinePrice" x="350" y="1" width="80" height="16" align="right" format="#,##0.00">[Lines.Price]</text>
    <text name="LineDiscount" x="430" y="1" width="80" height="16" align="right" format="#,##0.00">[Lines.DiscountAmount]</text>
    <text name="LineAmount" x="510" y="1" width="85" height="16" align="right" format="#,##0.00">[Lines.Amount]</text>
    <text name="LineWithTax" x="595" y="1" width="85" height="16" align="right" format="#,##0.00">[Lines.AmountWithTax]</text>
    <line name="LineRule" x="0" y="17" width="680" height="0" frameColor="#bbbbbb"/>
  </band>
  <band type="groupFooter" name="Totals" group="BillGroup" height="96">
    <text name="TotalDiscountCaption" x="300" y="6" width="220" height="16" align="right">Discount:</text>
    <text name="TotalDiscount" x="520" y="6" width="160" height="16" align="right" format="#,##0.00">[TotalDiscount]</text>
    <text name="TotalAmountCaption" x="300" y="22" width="220" height="16" align="right">Amount:</text>
    <text name="TotalAmount" x="520" y="22" width="160" height="16" align="right" format="#,##0.00">[TotalAmount]</text>
    <text name="TotalTaxCaption" x="300" y="38" width="220" height="16" align="right">Tax:</text>
    <text name="TotalTax" x="520" y="38" width="160" height="16" align="right" format="#,##0.00">[TotalTax]</text>
    <text name="TotalToPayCaption" x="300" y="56" width="220" height="18" align="right" style="bold">Total to pay:</text>
    <text name="TotalToPay" x="520" y="56" width="160" height="18" align="right" style="bold" format="#,##0.00">[TotalWithTax]</text>
    <text name="LineCount" x="0" y="78" width="680" height="16" size="8">Lines: [LineCount]</text>
  </band>
  <band type="pageFooter" height="18">
    <text name="PageNumber" x="0" y="2" width="680" height="14" size="7" align="right">Page [Page] of [TotalPages]</text>
  </band>
</report>
', id, 3, 0, 0 FROM cm_ReportGroup WHERE IsRoot = 1;
