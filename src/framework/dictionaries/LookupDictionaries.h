#pragma once

#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;

namespace vcrm {

class ClientDataSet;
class LookupComboBoxBinding;

// One grid column of a lookup dictionary.
struct TLookupColumn
{
    enum Flag : unsigned {
        Hidden = 1,          // shown in brackets in the lists: hidden, still customizable
        Fixed = 2,           // not customizable (the hidden id columns)
        Check = 4,           // a check box (stored 1/0)
        CheckText = 8,       // a check box with "Yes"/"No" beside it
        SortAscending = 16,
        SortDescending = 32,
        GroupAscending = 64, // a hidden grouping column
        GroupDescending = 128,
        Memo = 256,          // long text shown as text
        ColorCell = 512,     // painted with the row's colour (tag 1)
    };
    QString field;
    unsigned flags = 0;
};

// The window of a plain lookup table: caption, columns and dataset; the
// template does the rest. ClassName names the window as the lists name it
// ("TdictCountry").
class TdictLookup : public TdictTemplate
{
    Q_OBJECT
public:
    TdictLookup(const QString& ClassName, const QString& Caption, const QList<TLookupColumn>& Columns,
                DataSet* Data, bool GroupPanel, QWidget* parent);

    QString ClassName() const { return m_className; }

    // A colour column (ColorCell) shows its colour as a swatch, not its number.
    void grdDataCustomDrawCell(GridCellStyle& cell) override;

    // A list with no edit dialog of its own (the records are a section's)
    // is only picked from: no Add, Edit, Copy or Delete is offered, by button,
    // key or double click.
    void SetPickOnly();
    void UpdateButtons() override;

private:
    QString m_className;
    bool m_pickOnly = false;
};

// The pickers of companies and contacts: rows are added through the
// section of their own (the section's Add command), never edited here.
class TdictSectionPicker : public TdictLookup
{
    Q_OBJECT
public:
    // Runs the section's Add command and returns the new record's id (0:
    // nothing added). Installed by the section openers.
    using SectionAdd = std::function<qint64()>;

    TdictSectionPicker(const QString& ClassName, const QString& Caption, const QList<TLookupColumn>& Columns,
                       DataSet* Data, QWidget* parent);

    static void SetCompanyAdd(SectionAdd add);
    static void SetContactAdd(SectionAdd add);
    // Set on the window: which of the two section commands it runs; the
    // users-and-groups list (rights pages) adds nothing.
    bool Contacts = false;
    bool UsersAndGroups = false;

    void btnNewClick() override;
    void UpdateButtons() override;
    void grdDataCustomDrawCell(GridCellStyle& cell) override;
    void grdDataDblClick() override {}
};

// One editor of a lookup edit dialog.
struct TLookupEditField
{
    enum Kind { Line, Memo, Lookup };
    QString field;
    QString label;
    Kind kind = Line;
    // Lookup editors: the list shown, its "..." pick code and the row's
    // field that mirrors the chosen name.
    DataSet* list = nullptr;
    int pickCode = 0;
    QString nameField;
};

// The edit dialog of a lookup table: a caption and editors for its fields,
// a "..." pick beside each lookup and the name mirror of the grid.
class TfrmLookupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    TfrmLookupEdit(const QString& FormName, const QList<TLookupEditField>& Fields, DataSet* Data, QWidget* parent);

    QWidget* Editor(const QString& FieldName) const;
    // The "..." of a lookup editor: picks through the dispatcher into the
    // dialog's row.
    void PickLookup(const QString& FieldName);

protected:
    // Places the editors of m_fields (a descendant that needs members for
    // its fields passes none to the constructor and calls it itself).
    void BuildEditors();
    void FormShow() override;
    // A lookup editor's choice changed: its name mirror follows.
    virtual void LookupChanged(const TLookupEditField& Field);

    QList<TLookupEditField> m_fields;
    QList<QWidget*> m_editors;
    QList<LookupComboBoxBinding*> m_lookups;
};

// The bank dialog: the city list offers the cities of the chosen country,
// on a view of its own (the shared city list stays as it is).
class TfrmBankEdit : public TfrmLookupEdit
{
    Q_OBJECT
public:
    TfrmBankEdit(DataSet* Data, QWidget* parent);
    ~TfrmBankEdit() override;
    ClientDataSet* CityView() const { return m_cities; }

protected:
    void FormShow() override;
    void LookupChanged(const TLookupEditField& Field) override;

private:
    void filterCities();
    ClientDataSet* m_cities;
};

// Registers the dictionaries over the shared lookups and the
// additional-information lists (TdmMain, TdmAddInfo).
void RegisterLookupDictionaries();

} // namespace vcrm
