#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace vcrm {

class Connection;
class DataGrid;
class SqlQuery;
class TWebStyleButton;

// The ABC tab of a section: the stored classes of one or more chosen
// calculations side by side, one band per calculation, for the records the
// section lists now. A record is listed only when every chosen calculation
// has a value for it. The host sets the data type (1 companies, 2 products)
// once and, on every record change or tab activation, the section's current
// condition, then calls RefreshValues.
class TfmABC : public QWidget
{
    Q_OBJECT
public:
    explicit TfmABC(QWidget* parent = nullptr);
    ~TfmABC() override;

    int DataType() const { return m_dataType; }
    void SetDataType(int Value) { m_dataType = Value; }
    // SQL on the subject table (cm_Company or cm_Product) with its values
    // bound; empty for every record.
    const TSQLBoundText& Condition() const { return m_condition; }
    void SetCondition(const TSQLBoundText& Value) { m_condition = Value; }
    const QString& PreparedSQL() const { return m_preparedSql; }
    // The connection the values are read on; the program's by default.
    void SetConnection(Connection* Db) { m_db = Db; }

    void AddCalculation(const QString& Name, qint64 Id);
    void RemoveCalculation();
    void UpdateButtons();
    void RefreshValues();
    void BuildGrid();
    // Runs the chosen calculation for the records the condition holds for.
    void Calculate();
    void Print();

    QComboBox* dxCalculations() const { return m_calculations; }
    TWebStyleButton* btnAddCalculation() const { return m_btnAdd; }
    TWebStyleButton* btnRemove() const { return m_btnRemove; }
    TWebStyleButton* btnCalculate() const { return m_btnCalculate; }
    TWebStyleButton* btnEditCalculations() const { return m_btnEditCalculations; }
    TWebStyleButton* btnEditMeasures() const { return m_btnEditMeasures; }
    QToolButton* btnRefresh() const { return m_btnRefresh; }
    QToolButton* btnPrint() const { return m_btnPrint; }
    QCheckBox* dxCategory() const { return m_category; }
    QCheckBox* dxValues() const { return m_values; }
    QCheckBox* dxPercent() const { return m_percent; }
    DataGrid* grdABC() const { return m_grid; }
    SqlQuery* qrCalcVal() const { return m_query; }
    QWidget* pnlCalc() const { return m_pnlCalc; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    Connection& connection() const;
    void addCalculationClick();
    // The dictionary (66 calculations, 67 measures) narrowed to this data type.
    void editDictionary(int Code);

    int m_dataType = 1;
    TSQLBoundText m_condition;
    QString m_preparedSql;
    Connection* m_db = nullptr;

    QComboBox* m_calculations;
    TWebStyleButton* m_btnAdd;
    TWebStyleButton* m_btnRemove;
    TWebStyleButton* m_btnCalculate;
    TWebStyleButton* m_btnEditCalculations;
    TWebStyleButton* m_btnEditMeasures;
    QToolButton* m_btnPrint;
    QToolButton* m_btnChooseColumns;
    QToolButton* m_btnCustomizeGrid;
    QToolButton* m_btnRefresh;
    QCheckBox* m_category;
    QCheckBox* m_values;
    QCheckBox* m_percent;
    DataGrid* m_grid;
    SqlQuery* m_query;
    QWidget* m_pnlCalc;
    QLabel* m_lblMessage;
};

} // namespace vcrm
