#pragma once

#include "core/DataChain.h"
#include "customers/TfmDetailListPage.h"

#include <QList>

class QAction;

namespace vcrm {

// The campaigns the current company takes part in (cm_EventMember), on the
// company's History panel. Add puts the companies chosen in the section's
// list into a campaign (those already in it are left alone), Delete takes
// the chosen memberships out, a click in the response column turns the
// response mark over; after each command the campaigns' coverage and
// responses are counted again once. Changes only while the company may be
// changed.
class TfmCompanyEvents : public TfmDetailListPage
{
    Q_OBJECT
public:
    explicit TfmCompanyEvents(QWidget* Parent = nullptr);

    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons() override;
    qint64 CompanyId() const { return m_companyId; }

    void btnNewEventClick();
    void btnDeleteEventClick();
    // Turns the current row's response mark over (1 becomes 0, anything else 1).
    void ToggleResponse();
    // Adds the companies to the campaign with the mark; the number added.
    int AddMembers(qint64 EventId, const QList<qint64>& Companies, bool HasResponse);
    void GoToEvent();
    void GoToResponsible();
    QAction* miGoToEvent() const { return m_goToEvent; }
    QAction* miGoToResponsible() const { return m_goToResponsible; }

    // The companies Add puts into the campaign: the ones chosen in the
    // Companies section's list (the current one without a choice).
    static QList<qint64> ChosenCompanies();

private:
    void reopen();
    void recount(const QList<qint64>& Events);
    void updateMenu();

    DataChain m_chain;
    qint64 m_companyId = 0;
    QAction* m_goToEvent;       // child of the menu
    QAction* m_goToResponsible; // child of the menu
};

// Registers the page with the Companies section's History panel.
void RegisterCompanyEventsPage();

} // namespace vcrm
