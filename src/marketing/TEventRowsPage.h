#pragma once

#include "framework/templates/IDetailPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TWebStyleButton;
class TWebTabSheet;
class TfrmEditTemplate;

// A list of one campaign (its team, products, stages or group memberships)
// with the buttons Add..., Edit..., Copy... and Delete... that its
// description asks for. Adding, copying and deleting need the write right on
// the campaign; editing is open to every reader, read-only without the right.
class TEventRowsPage : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    struct Columns
    {
        const char* field;
        const char* caption;
    };
    struct Description
    {
        QString GridName;            // "grdTeam"
        QString LayoutKey;           // the grid's layout below the settings root
        ClientDataSet* List = nullptr;
        std::function<void(qint64 EventId)> Open; // reopens the list for a campaign (0 closes)
        QList<Columns> Shown;
        // the dialog, made on first use (none: a list with Delete... only)
        std::function<TfrmEditTemplate*(QWidget* Parent)> CreateDialog;
        QString AddCaption, EditCaption, CopyCaption; // shown as they stand
        QString DeleteQuestion;
        QString DeleteQuestionSeveral; // when several rows are selected (empty: DeleteQuestion)
        bool ReloadAfterDialog = false; // the grid is read again after a confirmed dialog
        bool InsertAndEditKeys = false;  // Insert adds and Alt+Enter edits (the team's grid)
        // the page's own "Go to" items of the grid menu: each enabled when
        // the row's field is above 0, opening that id
        struct GoTo
        {
            const char* caption;
            QString field;
            std::function<void(qint64 Id)> open;
        };
        QList<GoTo> GoTos;
    };
    TEventRowsPage(TWebTabSheet& Sheet, Description Description);
    ~TEventRowsPage() override;

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons();

    DataGrid* Grid() const { return m_grid; }
    TWebStyleButton* btnNew() const { return m_new; }
    TWebStyleButton* btnEdit() const { return m_edit; }
    TWebStyleButton* btnCopy() const { return m_copy; }
    TWebStyleButton* btnDelete() const { return m_delete; }
    TfrmEditTemplate* Dialog();
    qint64 EventId() const { return m_id; }
    bool Editable() const { return m_editable; }

    void AddRow();
    void EditRow();
    void CopyRow();
    void DeleteRows();

Q_SIGNALS:
    // Rows were added, changed or deleted.
    void rowsChanged();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    Description m_description;
    DataGrid* m_grid;
    TWebStyleButton* m_new = nullptr;
    TWebStyleButton* m_edit = nullptr;
    TWebStyleButton* m_copy = nullptr;
    TWebStyleButton* m_delete = nullptr;
    QPointer<TfrmEditTemplate> m_dialog;
    bool m_editable = false;
    qint64 m_id = 0;
};

} // namespace vcrm
