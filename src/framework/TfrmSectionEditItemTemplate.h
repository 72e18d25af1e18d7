#pragma once

#include "forms/IAddInfoFrame.h"
#include "forms/TfrmEditTemplate.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <functional>

namespace vcrm {

class ClientDataSet;
class SqlQuery;
class TSQLEngine;
struct TSectionInfo;

// The edit dialog of a record of a newer section (documents, products,
// library, price types). The section's record statement runs on qrMainEdit,
// its row is copied into the local cdMainEdit that the editors change, and OK
// checks the required controls, fills the audit columns and writes the row
// through the record writer into the section's main table (then the
// additional-information values). A failed write keeps the dialog open with
// the input; OK again writes the row once.
//
// Calling order: SetSection, SetDefaultValues/SetAddInfoValues for a new or
// copied record, SetSQL, SetRecordId, Open(Mode), SetReadOnly, ShowModal;
// after OK, RecordId is the record's id (the new one for an insert).
class TfrmSectionEditItemTemplate : public TfrmEditTemplate
{
    Q_OBJECT
public:
    enum TEditMode { emInsert = 0, emEdit = 1, emCopy = 2 };

    explicit TfrmSectionEditItemTemplate(QWidget* parent = nullptr);
    ~TfrmSectionEditItemTemplate() override;

    int SectionId() const { return m_sectionId; }
    TSQLEngine* Engine() const { return m_engine; }
    int Mode() const { return m_mode; }
    qint64 RecordId() const { return m_recordId; }
    bool ReadOnly() const { return m_readOnly; }
    bool Loading() const { return m_loading; }
    // The record was deleted by another user while the card was open.
    bool RecordDeleted() const { return m_recordDeleted; }
    const TAddInfoValues& AddInfoValues() const { return m_addInfoValues; }
    QList<QPointer<QWidget>>& RequiredControls() { return m_requiredControls; }

    virtual TSectionInfo GetSectionInfo() const;
    virtual SqlQuery& GetQuery() { return *m_qrMainEdit; }
    virtual ClientDataSet& GetDataSet() { return *m_cdMainEdit; }
    virtual QString GetSQL() const;
    virtual void SetSQL(const QString& Text);
    // Runs the statement and fills the local row: Mode 0 and 2 append a new
    // row with the default values, any other mode edits the record's row.
    // A record no longer stored (another user deleted it) is said so, and
    // RecordDeletedMeanwhile is thrown: the card is not to be shown.
    virtual void Open(int Mode);
    virtual void SetRecordId(qint64 Id);
    virtual void SetReadOnly(bool Value);
    virtual QString GetControlCaption(const QWidget* Control) const;
    virtual bool IsControlFilled(const QWidget* Control) const;
    virtual void ReportEmptyField(QWidget* Control);
    virtual bool CheckControl(QWidget* Control);
    virtual bool CheckRequiredFields();
    // Writes the row (and the additional values); false after showing why.
    virtual bool SaveRecord();
    // Sets the field of cdMainEdit with this name; nothing when there is none.
    virtual void SetFieldValue(const QString& Name, const QVariant& Value);
    virtual void SetAuditFields();
    virtual void ApplyDefaults();
    virtual void SectionChanged() {}
    virtual void PrepareFields();
    virtual void CreateFields();
    virtual void CopyRows();
    virtual void CopyRow();
    virtual void SetSection(int SectionId, TSQLEngine* Engine);
    // Throws Error "Illegal number of values" when the lists differ in length.
    virtual void SetDefaultValues(const QStringList& Names, const QVariantList& Values);
    virtual void SetAddInfoValues(const TAddInfoValues& Values);
    // The access rights of the record written (when the section keeps
    // rights): part of the row's save, in its transaction.
    virtual void SetRecordRights(qint64 Id, bool IsNew);

    int ShowModal() override;

protected:
    bool FormCloseQuery(int Result) override;
    void cdMainEditBeforePost();

private:
    SqlQuery* m_qrMainEdit;      // child
    ClientDataSet* m_cdMainEdit; // child
    int m_sectionId = -1;
    TSQLEngine* m_engine = nullptr; // not owned: the section data frame's
    int m_mode = emInsert;
    qint64 m_recordId = -1;
    QList<QPair<QString, QVariant>> m_copyValues;
    TAddInfoValues m_addInfoValues;
    bool m_readOnly = true;
    QList<QPointer<QWidget>> m_requiredControls; // not owned
    bool m_loading = true;
    bool m_recordDeleted = false;
};

// Prepares the card with `Prepare` and shows it; true when the user
// confirmed it. A record another user deleted, said so as the card opens or
// as it is written, has `ReadAgain` run: the list the user opened it from
// no longer shows it.
bool ShowEditItemForm(TfrmSectionEditItemTemplate& Form, const std::function<void()>& Prepare,
                      const std::function<void()>& ReadAgain);

} // namespace vcrm
