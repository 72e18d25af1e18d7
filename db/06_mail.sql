-- E-mail: folders, messages with their parts and recipients, accounts,
-- templates, rules, downloaded-message marks and message links.
-- (Conventions: see 01_core.sql.) Column names keep the letter case the mail
-- data module uses; SQLite compares names without regard to case.

-- SysCode: 25 root, 90 Inbox, 35 Outbox, 44 Sent, 26 Drafts, 37 Deleted,
-- 330 user group; NULL = not listed.
CREATE TABLE cm_MailGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Parent_id INTEGER REFERENCES cm_MailGroup(id),
  Name TEXT(50) NOT NULL COLLATE UNOCASE,
  Description TEXT,
  IsPrivate INTEGER DEFAULT 1,
  Owner_id INTEGER,
  SysCode INTEGER,
  IsRoot INTEGER DEFAULT 0,
  Filter BLOB,
  IsFiltered INTEGER
);

-- messagetype: 450 composed, 462 received, 875 sent. priority: 1 high,
-- 3 normal, 5 low, 0 automatic. mark 0-6 (0, 3 and 5 are unread).
-- Recipients lists the addresses, each followed by ";".
CREATE TABLE cm_MailMessage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER REFERENCES cm_MailGroup(id),
  account_id INTEGER REFERENCES cm_MailAccount(id) ON DELETE SET NULL,
  owner_id INTEGER,
  messagetype INTEGER,
  messagestatus INTEGER,
  priority INTEGER,
  mark INTEGER,
  files INTEGER,
  charset TEXT(255),
  contenttype TEXT(255),
  sendername TEXT(255) COLLATE UNOCASE,
  senderaddress TEXT(255) COLLATE UNOCASE,
  messagesize TEXT(255),
  messagesubject TEXT(255) COLLATE UNOCASE,
  Recipients TEXT(2000) COLLATE UNOCASE,
  messagedate TEXT,
  createdate TEXT,
  content BLOB
);

-- isinner: 1 inline, 0 attachment.
CREATE TABLE cm_MailMessagePart (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  message_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE,
  filename TEXT(8000),
  filecontent BLOB,
  isinner INTEGER,
  FileSize INTEGER
);

-- recipttype: 1 To, 2 Cc, 3 Bcc.
CREATE TABLE cm_MailMessageRecipient (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mailmessage_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE,
  recipttype INTEGER,
  emailaddress TEXT(255) COLLATE UNOCASE
);

-- A user's accounts (Contact_id owns them; at most one isdefault per user).
-- The server passwords are kept in the user's keyring, never here: the
-- *passwordsaved flags only say that the keyring holds one. *security: 0 TLS
-- from the first byte, 1 STARTTLS required, 2 none (only when the user chose
-- it); *tls: the setting before it (1 TLS, else STARTTLS when offered), read
-- once to fill *security in older databases; *fingerprint: the SHA-256
-- fingerprint of a self-signed server certificate the user approved.
CREATE TABLE cm_MailAccount (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Contact_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  address TEXT(255) NOT NULL COLLATE UNOCASE,
  sendername TEXT(255) NOT NULL COLLATE UNOCASE,
  defaultdomain TEXT(255) COLLATE UNOCASE,
  pop3server TEXT NOT NULL,
  pop3username TEXT NOT NULL,
  pop3passwordsaved INTEGER DEFAULT 0,
  pop3port INTEGER NOT NULL,
  pop3deleteflag INTEGER DEFAULT 1,
  smtpserver TEXT NOT NULL,
  smtpusername TEXT,
  smtppasswordsaved INTEGER DEFAULT 0,
  smtpport INTEGER NOT NULL,
  smtpauth INTEGER,
  md5 INTEGER,
  pop3tls INTEGER,
  pop3fingerprint TEXT(255),
  smtptls INTEGER,
  smtpfingerprint TEXT(255),
  pop3security INTEGER DEFAULT 0,
  smtpsecurity INTEGER DEFAULT 0,
  Signature_id INTEGER REFERENCES cm_MailMessageTemplate(id) ON DELETE SET NULL,
  isdefault INTEGER,
  issent INTEGER,
  Description TEXT
);

CREATE TABLE cm_MailMessageTemplateGroup (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Parent_id INTEGER REFERENCES cm_MailMessageTemplateGroup(id),
  Name TEXT(255) NOT NULL COLLATE UNOCASE,
  IsRoot INTEGER,
  Description TEXT
);

-- Content is the HTML body.
CREATE TABLE cm_MailMessageTemplate (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT(255) NOT NULL COLLATE UNOCASE,
  Subject TEXT(255) COLLATE UNOCASE,
  Description TEXT,
  IsPrivate INTEGER,
  Content BLOB,
  Owner_id INTEGER,
  Group_id INTEGER REFERENCES cm_MailMessageTemplateGroup(id)
);

CREATE TABLE cm_MailMessageTemplatePart (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Template_id INTEGER REFERENCES cm_MailMessageTemplate(id) ON DELETE CASCADE,
  FileName TEXT(255),
  FileContent BLOB,
  IsInner INTEGER,
  FileSize INTEGER
);

CREATE TABLE cm_MailRule (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT(255) NOT NULL COLLATE UNOCASE,
  owner_id INTEGER,
  isentire INTEGER,
  isaction INTEGER,
  isfinal INTEGER,
  enabled INTEGER DEFAULT 1,
  folder_id INTEGER REFERENCES cm_MailGroup(id) ON DELETE SET NULL,
  template_id INTEGER REFERENCES cm_MailMessageTemplate(id) ON DELETE SET NULL,
  account_id INTEGER REFERENCES cm_MailAccount(id),
  execorder INTEGER,
  Description TEXT
);

-- exectype: 1 To, 2 Cc, 3 From, 4 subject, 5 body contains, 8 forward to.
CREATE TABLE cm_MailRuleDetails (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  rule_id INTEGER REFERENCES cm_MailRule(id) ON DELETE CASCADE,
  exectype INTEGER,
  pattern TEXT
);

-- The account address followed by the server's UIDL (case-sensitive).
CREATE TABLE cm_ReceivedMail (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ServerMessage_id TEXT NOT NULL UNIQUE
);

CREATE TABLE cm_ContactInMessage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Contact(id) ON DELETE CASCADE,
  Message_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE
);

CREATE TABLE cm_CompanyInMessage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Company(id) ON DELETE CASCADE,
  Message_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE
);

CREATE TABLE cm_SaleInMessage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subj_id INTEGER REFERENCES cm_Sale(id) ON DELETE CASCADE,
  Message_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE
);

-- Documents linked to a message, in the documents' link-table shape.
CREATE TABLE cm_DocumentInMessage (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Subject_id INTEGER REFERENCES cm_MailMessage(id) ON DELETE CASCADE,
  Document_id INTEGER REFERENCES cm_Document(id) ON DELETE CASCADE
);

-- Indexes: every reference and the lookup columns ----------------------
CREATE INDEX IX_cm_MailGroup_Parent_id ON cm_MailGroup (Parent_id);
CREATE INDEX IX_cm_MailMessage_account_id ON cm_MailMessage (account_id);
CREATE INDEX IX_cm_MailMessage_group_id_mark ON cm_MailMessage (group_id, mark);
CREATE INDEX IX_cm_MailMessagePart_message_id ON cm_MailMessagePart (message_id);
CREATE INDEX IX_cm_MailMessageRecipient_mailmessage_id ON cm_MailMessageRecipient (mailmessage_id);
CREATE INDEX IX_cm_MailAccount_Signature_id ON cm_MailAccount (Signature_id);
CREATE INDEX IX_cm_MailAccount_Contact_id ON cm_MailAccount (Contact_id);
CREATE INDEX IX_cm_MailMessageTemplateGroup_Parent_id ON cm_MailMessageTemplateGroup (Parent_id);
CREATE INDEX IX_cm_MailMessageTemplate_Group_id ON cm_MailMessageTemplate (Group_id);
CREATE INDEX IX_cm_MailMessageTemplatePart_Template_id ON cm_MailMessageTemplatePart (Template_id);
CREATE INDEX IX_cm_MailRule_account_id ON cm_MailRule (account_id);
CREATE INDEX IX_cm_MailRule_template_id ON cm_MailRule (template_id);
CREATE INDEX IX_cm_MailRule_folder_id ON cm_MailRule (folder_id);
CREATE INDEX IX_cm_MailRuleDetails_rule_id ON cm_MailRuleDetails (rule_id);
CREATE INDEX IX_cm_ContactInMessage_Message_id ON cm_ContactInMessage (Message_id);
CREATE INDEX IX_cm_ContactInMessage_Subj_id ON cm_ContactInMessage (Subj_id);
CREATE INDEX IX_cm_CompanyInMessage_Message_id ON cm_CompanyInMessage (Message_id);
CREATE INDEX IX_cm_CompanyInMessage_Subj_id ON cm_CompanyInMessage (Subj_id);
CREATE INDEX IX_cm_SaleInMessage_Message_id ON cm_SaleInMessage (Message_id);
CREATE INDEX IX_cm_SaleInMessage_Subj_id ON cm_SaleInMessage (Subj_id);
CREATE INDEX IX_cm_DocumentInMessage_Document_id ON cm_DocumentInMessage (Document_id);
CREATE INDEX IX_cm_DocumentInMessage_Subject_id ON cm_DocumentInMessage (Subject_id);
CREATE INDEX IX_cm_MailGroup_SysCode ON cm_MailGroup (SysCode);
CREATE INDEX IX_cm_MailMessage_owner_id ON cm_MailMessage (owner_id);
-- Messages are linked to the contacts and companies whose addresses they
-- carry: the addresses are compared trimmed and without regard to case.
CREATE INDEX IX_cm_Contact_mail1 ON cm_Contact (lower(trim(EMailAddress1)));
CREATE INDEX IX_cm_Contact_mail2 ON cm_Contact (lower(trim(EMailAddress2)));
CREATE INDEX IX_cm_Company_mail ON cm_Company (lower(trim(EMailAddress)));
