#pragma once

#include "core/sql/TSQLBoundText.h"
#include "framework/templates/TRecordListPage.h"

class QAction;

namespace vcrm {

class TWebTabSheet;

// The e-mail page of a contact, a company or a project: the messages linked
// to the record through one link table, each the user may read (whoever owns
// it), with "Show message..." (also a double click) and "Go to message...".
// The list is read only when the page is told a record, so only while the
// page is the active one.
class TfmLinkedMessage : public TRecordListPage
{
    Q_OBJECT
public:
    explicit TfmLinkedMessage(TWebTabSheet& Sheet);

    // The link table: "cm_ContactInMessage", "cm_CompanyInMessage" or
    // "cm_SaleInMessage" (in any case). The name goes into the statement's
    // text, so any other throws Error and keeps the table set before.
    void SetLinkTable(const QString& TableName);
    const QString& LinkTable() const { return m_linkTable; }
    // Lists the messages linked to the record SubjectId (none for 0).
    void LoadMessages(qint64 SubjectId) { ShowRecord(false, SubjectId); }
    // The states of the two menu items for the list as it is.
    void UpdateMenu() { UpdateItems(); }

    QAction* miShowMessage() const;
    QAction* miGoToMessage() const;

    // The statement of the list: the messages linked to SubjectId through
    // LinkTable (one of the three known ones) that UserId may read.
    static TSQLBoundText Statement(const QString& LinkTable, qint64 SubjectId, qint64 UserId);
    // The link table's name as the program spells it, or empty for a name
    // that is none of the three.
    static QString KnownLinkTable(const QString& TableName);

private:
    QString m_linkTable;
};

// Puts the page on the e-mail tab of the contacts, the companies' history and
// the projects.
void RegisterLinkedMessagePages();

} // namespace vcrm
