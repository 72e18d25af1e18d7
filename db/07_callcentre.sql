-- Call centre: the phone lists of contacts and companies.
-- (Conventions: see 01_core.sql.) OptimizedPhone holds the digits only,
-- recomputed on every post; it is looked up with = and LIKE '%n'.

CREATE TABLE cm_ContactPhone (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Phone TEXT(30),
  PhoneType_id INTEGER REFERENCES cm_PhoneType(id),
  OptimizedPhone TEXT(30)
);

CREATE TABLE cm_CompanyPhone (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Company_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  Phone TEXT(30),
  PhoneType_id INTEGER REFERENCES cm_PhoneType(id),
  OptimizedPhone TEXT(30)
);
CREATE INDEX IX_cm_ContactPhone_OptimizedPhone ON cm_ContactPhone (OptimizedPhone);
CREATE INDEX IX_cm_CompanyPhone_OptimizedPhone ON cm_CompanyPhone (OptimizedPhone);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_ContactPhone_PhoneType_id ON cm_ContactPhone (PhoneType_id);
CREATE INDEX IX_cm_ContactPhone_Contact_id ON cm_ContactPhone (Contact_id);
CREATE INDEX IX_cm_CompanyPhone_PhoneType_id ON cm_CompanyPhone (PhoneType_id);
CREATE INDEX IX_cm_CompanyPhone_Company_id ON cm_CompanyPhone (Company_id);
