#pragma once

#include "core/DataChain.h"
#include "customers/TfmDetailListPage.h"

#include <QStringList>

namespace vcrm {

class TfrmEditTemplate;

// A detail list kept in a link table of a company or of a contact (the two
// tables of a pair have the same columns; Subj_id holds the record's id):
// the page owns its query and client dataset and writes every row through
// the record writer. The owning section gives the table once
// (SetLinkTable) and the record on every change (Editable, then
// SetSubjectId). The button panel shows only while the list may be changed.
class TfmLinkListPage : public TfmDetailListPage
{
    Q_OBJECT
public:
    TfmLinkListPage(QWidget* Parent, const QString& Name, const QString& LayoutKey);

    // IDetailPage: Editable with a record, then SetSubjectId.
    void ShowRecord(bool Editable, qint64 Id) override;

    // Stores the table and puts the page's statement over it.
    virtual void SetLinkTable(const QString& TableName);
    // Reads the record's rows again (none for 0).
    virtual void SetSubjectId(qint64 SubjId);
    const QString& LinkTable() const { return m_table; }
    // The record the list belongs to (the query's Subj_id).
    qint64 SubjectId() const;
    void UpdateButtons() override;

protected:
    // The page's statement over the link table T.
    virtual QString Statement(const QString& T) const = 0;
    // The columns the writer puts into INSERT and UPDATE.
    virtual QStringList WrittenColumns() const = 0;
    // Fields to declare before the first opening (dates), as "Name" entries.
    virtual QStringList DateColumns() const { return {}; }
    // Declares the list's own fields when the table is set: the date columns,
    // and whatever a page calculates.
    virtual void DeclareFields(ClientDataSet& List);
    const DataChain& Chain() const { return m_chain; }

    // The dialog cycle of the pages with one (plans, interests,
    // associations): Form bound to the list for one edit.
    bool EditRow(TfrmEditTemplate& Form, const QString& Caption, bool Insert,
                 const std::function<void()>& Inserted = {});
    bool CopyRow(TfrmEditTemplate& Form, const QString& Caption);
    void DeleteRows();

private:
    DataChain m_chain;
    QString m_table;
};

} // namespace vcrm
