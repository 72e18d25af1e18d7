#pragma once

#include "documents/TfmDocumentData.h"
#include "framework/templates/IDetailPage.h"

namespace vcrm {

// The documents tab of a company, contact, project or campaign: every
// document (of any type and date, also undated ones) whose SubjectField
// column holds the record, with the Documents section's add, copy, edit and
// delete. A document added here belongs to the record.
//
// Hosts create it on the tab's sheet, call SetSubjectField once, and on
// every change of their current record SetReadOnly and SetSubjectId (or
// ShowRecord, which does both).
class TfmDocumentIn : public TfmDocumentData, public IDetailPage
{
    Q_OBJECT
public:
    TfmDocumentIn(QWidget* Owner, const QString& RegistryKey, int SectionId = 12);
    ~TfmDocumentIn() override;

    qint64 SubjectId() const { return m_subjectId; }
    const QString& SubjectField() const { return m_subjectField; }
    // Stores the id (-1: no record, an empty list) and reads the list again.
    virtual void SetSubjectId(qint64 Id);
    // Company_id, Contact_id, Sale_id or MarketingEvent_id; sets the list up
    // and activates it. Throws Error for any other column.
    virtual void SetSubjectField(const QString& Field);

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

protected:
    void BuildEngine(int TypeId) override;
    QString ExpandMacros(const QString& SQL, const QString& FilterText) const override;
    void EnableConditions(bool SingleRecord) override;
    void SetQueryParameters(SqlQuery& Query) override;
    void EditFormPrepared(TfrmSectionEditItemTemplate& Form) override;

private:
    qint64 m_subjectId = -1;
    QString m_subjectField;
    TSQLConditionItem* m_subjectCondition = nullptr; // owned by the engine
};

// The pages of the documents of a record in the Companies (history panel),
// Contacts, Projects and Marketing sections, and the linked documents of an
// e-mail message.
void RegisterDocumentPages();

} // namespace vcrm
