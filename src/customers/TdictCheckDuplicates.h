#pragma once

#include "framework/dictionaries/TdictTemplate.h"

#include <QStringList>

class QLabel;

namespace vcrm {

class TfmSubjectRights;

// The list of possible duplicates of a record being added, with the three
// answers as modal results: "Go to ..." (5, only on a record the user may
// read), "Add new ..." (1, the default) and "Continue editing" (2, also
// Esc). Rows the user may not read (AccessRights "0") are grey and show
// "no access" in every masked column. Below the list, who may read or write
// the focused record.
class TdictCheckDuplicates : public TdictTemplate
{
    Q_OBJECT
public:
    TWebStyleButton* btnGoTo() const { return m_btnGoTo; }
    TWebStyleButton* btnAddNew() const { return m_btnAddNew; }
    TWebStyleButton* btnContinue() const { return m_btnContinue; }
    QWidget* pnlAccess() const { return m_pnlAccess; }
    // Made on the first change of the focused row.
    TfmSubjectRights* RightsFrame() const { return m_rights; }

    // Whether the focused row is a record the user may read.
    bool CurrentRowReadable() const;
    // The text a cell shows for a row: "no access" in a masked column of an
    // unreadable row, else the cell's own text.
    QString CellText(int SourceRow, const QString& FieldName, const QString& Text) const;

    void UpdateButtons() override;
    void grdDataCustomDrawCell(GridCellStyle& cell) override;
    void grdDataDblClick() override {}

protected:
    struct Column
    {
        const char* field;
        const char* caption;
        bool visible;
    };
    TdictCheckDuplicates(QWidget* parent, const QString& Name, const QString& RightsTable);
    // Called by the descendant's constructor.
    void Build(const QString& Caption, const QString& Title, const char* GoToCaption, const char* AddCaption,
               const char* AccessCaption, std::initializer_list<Column> Columns, QStringList MaskedFields);
    void FormShow() override;
    // Whether "Go to ..." may be used now (beyond a readable row).
    virtual bool GoToAllowed() const { return true; }

private:
    void currentRowChanged();
    QString rowValue(int SourceRow, const QString& FieldName) const;

    QString m_rightsTable;
    QStringList m_masked;
    TWebStyleButton* m_btnGoTo = nullptr;
    TWebStyleButton* m_btnAddNew = nullptr;
    TWebStyleButton* m_btnContinue = nullptr;
    QWidget* m_pnlAccess = nullptr;
    QLabel* m_lblAccess = nullptr;
    TfmSubjectRights* m_rights = nullptr; // child of pnlAccess, on first use
};

} // namespace vcrm
