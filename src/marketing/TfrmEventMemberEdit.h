#pragma once

#include "forms/TfrmEditTemplate.h"
#include "marketing/MarketingAudience.h"

class QRadioButton;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TfmGroupsTemplate;

// Where new members of a campaign's audience come from: a contact group, a
// company group, picked contacts or picked companies. The two group trees
// read group lists of their own, so choosing a group here leaves the
// Contacts and Companies sections where they were.
class TfrmEventMemberEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmEventMemberEdit(QWidget* parent = nullptr);
    ~TfrmEventMemberEdit() override;

    TAudienceSource Source() const;
    void SetSource(TAudienceSource Source);
    // What the chosen source adds (a dynamic group's members through its
    // stored filter).
    TAudienceRequest Request() const;

    QRadioButton* rbContactGroup;
    QRadioButton* rbCompanyGroup;
    QRadioButton* rbContact;
    QRadioButton* rbCompany;
    TfmGroupsTemplate* tlContactGroup;
    TfmGroupsTemplate* tlCompanyGroup;
    DataGrid* grdContact;
    DataGrid* grdCompany;
    ClientDataSet& ContactGroups() const { return *m_contactGroups; }
    ClientDataSet& CompanyGroups() const { return *m_companyGroups; }

protected:
    void FormShow() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateListColours();

    QList<QPair<QWidget*, QRadioButton*>> m_sources; // each list with its radio button
    ClientDataSet* m_contactGroups; // child of its chain
    ClientDataSet* m_companyGroups;
};

} // namespace vcrm
