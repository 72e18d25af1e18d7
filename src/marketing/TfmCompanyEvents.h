#pragma once

#include "core/DataChain.h"
#include "customers/TfmDetailListPage.h"

#include <QList>

class QAction;

namespace vcrm {

// The campaigns the current company or contact takes part in
// (cm_EventMember), on the detail panel of the Companies or the Contacts
// section. Add puts the records chosen in the section's list into a campaign
// (those already in it are left alone), Delete takes the chosen memberships
// out, a click in the response column turns the response mark over; after
// each command the campaigns' coverage and responses are counted again once.
// Changes only while the record may be changed.
class TfmCompanyEvents : public TfmDetailListPage
{
    Q_OBJECT
public:
    // Whose memberships the page lists.
    enum class Subject { Company, Contact };
    explicit TfmCompanyEvents(QWidget* Parent = nullptr, Subject Kind = Subject::Company);

    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons() override;
    Subject Kind() const { return m_kind; }
    // The company or contact shown.
    qint64 SubjectId() const { return m_subjectId; }
    qint64 CompanyId() const { return m_kind == Subject::Company ? m_subjectId : 0; }

    void btnNewEventClick();
    void btnDeleteEventClick();
    // Turns the current row's response mark over (1 becomes 0, anything else 1).
    void ToggleResponse();
    // Adds the companies or contacts to the campaign with the mark; the
    // number added.
    int AddMembers(qint64 EventId, const QList<qint64>& Subjects, bool HasResponse);
    void GoToEvent();
    void GoToResponsible();
    QAction* miGoToEvent() const { return m_goToEvent; }
    QAction* miGoToResponsible() const { return m_goToResponsible; }

    // The companies Add puts into the campaign: the ones chosen in the
    // Companies section's list (the current one without a choice).
    static QList<qint64> ChosenCompanies();
    // The records Add puts into the campaign: the ones chosen in the list of
    // the section the page stands in (the shown one without a choice).
    QList<qint64> ChosenSubjects() const;
    // A chosen record's name as the list it was chosen in shows it; empty
    // when that list does not show it.
    QString ListedName(qint64 Id) const;

private:
    QString subjectField() const;
    void reopen();
    void recount(const QList<qint64>& Events);
    void updateMenu();

    Subject m_kind;
    DataChain m_chain;
    qint64 m_subjectId = 0;
    QAction* m_goToEvent;       // child of the menu
    QAction* m_goToResponsible; // child of the menu
};

// Registers the page with the detail panels of the Companies and the
// Contacts sections.
void RegisterCompanyEventsPage();

} // namespace vcrm
