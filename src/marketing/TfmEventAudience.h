#pragma once

#include "framework/templates/IDetailPage.h"
#include "framework/TMassEmail.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QModelIndex;

namespace vcrm {

class DataGrid;
class TWebStyleButton;
class TWebTabSheet;
class TfrmEventMemberEdit;

// The target audience of the current campaign: its contacts and companies
// with their responses. Members are added from a group or a pick (each once,
// in one bound statement), removed, marked as having responded by a click on
// the response cell, and mailed one message each.
class TfmEventAudience : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    struct Options
    {
        // Brings the campaign's coverage (Coverage) and responses up to date
        // in the campaign list, as far as the campaign follows them.
        std::function<void(bool Coverage)> UpdateFigures;
        std::function<bool()> ShowEditWindow;
        std::function<bool()> UseTemplate;
    };
    TfmEventAudience(TWebTabSheet& Sheet, Options Options);
    ~TfmEventAudience() override;

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons();

    DataGrid* grdSubject() const { return m_grid; }
    TWebStyleButton* btnNewSubject() const { return m_new; }
    TWebStyleButton* btnDeleteSubject() const { return m_delete; }
    TfrmEventMemberEdit* SourceDialog();
    qint64 EventId() const { return m_id; }

    // Add...: the source dialog, then the chosen members added; the coverage
    // is brought up to date whatever the dialog's result. Returns the rows
    // added.
    int AddMembers();
    void DeleteMembers();
    // A click on a cell: only the response cell of a row toggles it.
    void CellClicked(int Column);
    // Mails the selected members (the current one when none is selected), or
    // all of them, as they are stored once the template is chosen: a member
    // another user took off the audience meanwhile is said and not mailed.
    // The result of the last run.
    void SendEmail(bool All);
    const TMassEmail::Result& LastMailResult() const { return m_lastMail; }
    // The run while it sends (for its Cancel).
    TMassEmail* MailRun() const { return m_mail; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The members to mail, by id with the name the list shows: the selected
    // ones (the current one when none is selected), or all.
    QList<std::pair<qint64, QString>> chosenMembers(bool All) const;
    // The chosen members as the list holds them now; those it no longer
    // holds go by their names to Gone.
    QList<TMassEmail::Member> membersToMail(const QList<std::pair<qint64, QString>>& Chosen, QStringList& Gone) const;

    Options m_options;
    DataGrid* m_grid;
    TWebStyleButton* m_new;
    TWebStyleButton* m_delete;
    QPointer<TfrmEventMemberEdit> m_dialog;
    QPointer<TMassEmail> m_mail;
    TMassEmail::Result m_lastMail;
    bool m_editable = false;
    qint64 m_id = 0;
};

} // namespace vcrm
