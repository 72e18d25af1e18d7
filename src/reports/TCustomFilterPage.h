#pragma once

#include "controls/TWebTabSheet.h"
#include "reports/TFilterListBox.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QFrame;

namespace vcrm {

class SqlDialect;

// The values one filter group's condition refers to. A page writes each value
// as a ":name" parameter that the report engine binds from the report
// variable of that name; nothing a user chose is ever written into the text.
class TFilterValues
{
public:
    TFilterValues(int group, const SqlDialect& dialect);
    // The parameter (":FilterValue<group>_<n>") standing for `value`.
    QString Add(const QVariant& value);
    // A date as the running engine compares it with stored dates.
    QString AddDate(const QDate& date);
    const std::vector<std::pair<QString, QVariant>>& Values() const { return m_values; }

private:
    int m_group;
    const SqlDialect& m_dialect; // not owned
    std::vector<std::pair<QString, QVariant>> m_values;
};

// A page of the report filter dialog: a caption for the readable texts, the
// page's SQL template, its filter group (1 to 10) and the in-use mark whose
// state, together with IsSet, highlights the page's tab.
class TCustomFilterPage : public TWebTabSheet
{
    Q_OBJECT
public:
    explicit TCustomFilterPage(QWidget* owner = nullptr);
    ~TCustomFilterPage() override;

    QString FilterCaption;
    QString FieldSQLName;
    int Group = 1;

    // Sets the title label (the caller sets it to the row's name).
    void SetTitle(const QString& title);
    QString Title() const;

    // Whether the page takes part in the filter (the hidden check box).
    bool InUse() const;
    void SetInUse(bool inUse);

    virtual bool IsSet() const;
    // The page's condition, its values added to `values`; empty when none.
    virtual void GetSQL(QString& Text, TFilterValues& values) const;
    virtual void GetText(QString& Text) const;
    virtual void Init();

protected:
    // The panel every control of a page lies on.
    QWidget* Body() const { return m_shape; }
    void UpdateHighlight();

    TTypeAhead m_typeAhead;

private:
    QFrame* m_panel;
    QFrame* m_shape;
    QLabel* m_title;
    QCheckBox* m_inUse;
};

} // namespace vcrm
