#pragma once

#include "reports/TCustomFilterPage.h"

#include <functional>

class QLabel;
class QPushButton;

namespace vcrm {

class DataSet;

// A page that chooses rows of a lookup dataset (ID and Name): the rows move
// between the Available and the Selected list. The condition names the
// selected ids; choosing every row (or none) is no condition.
class TDataSetFilterPage : public TCustomFilterPage
{
    Q_OBJECT
public:
    explicit TDataSetFilterPage(QWidget* owner = nullptr);

    vcrm::DataSet* DataSet = nullptr; // not owned
    QString KeyField = QStringLiteral("ID");
    QString ListField = QStringLiteral("Name");

    TFilterListBox* lbAvailable() const { return m_available; }
    TFilterListBox* lbSelected() const { return m_selected; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnRemove() const { return m_remove; }
    QPushButton* btnAddAll() const { return m_addAll; }
    QPushButton* btnRemoveAll() const { return m_removeAll; }

    bool IsSet() const override;
    void GetSQL(QString& Text, TFilterValues& values) const override;
    void GetText(QString& Text) const override;
    void Init() override;

    // The four moves of the buttons.
    void Add();
    void Remove();
    void AddAll();
    void RemoveAll();

protected:
    // Fills the lists from the dataset's rows that `accept` lets through
    // (every row when empty).
    using RowFilter = std::function<bool(const vcrm::DataSet& data, int row)>;
    void Fill(const RowFilter& accept);
    void UpdateButtons();

private:
    void move(TFilterListBox& from, TFilterListBox& to, bool all);

    TFilterListBox* m_available;
    TFilterListBox* m_selected;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_addAll;
    QPushButton* m_removeAll;
};

// A data page of employees: only the contacts that are workers are offered.
class TEmployeeFilterPage : public TDataSetFilterPage
{
    Q_OBJECT
public:
    using TDataSetFilterPage::TDataSetFilterPage;
    void Init() override;
};

} // namespace vcrm
