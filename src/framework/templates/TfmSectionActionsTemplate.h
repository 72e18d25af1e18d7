#pragma once

#include "framework/templates/TSectionAction.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace vcrm {

class TEventsDispatcher;
class TLinkBox;
class TWebStyleLabel;

// A section's list of actions: link labels that run a routine of the
// section's script when clicked ("On" + code + "Execute"; the listener of
// seActionClicked runs it). Administrators add, edit, delete and reorder the
// actions, which are stored per section in cm_SectionAction.
class TfmSectionActionsTemplate : public QWidget
{
    Q_OBJECT
public:
    // Parented on Panel, filling it (through its layout when it has one).
    explicit TfmSectionActionsTemplate(QWidget* Panel);
    ~TfmSectionActionsTemplate() override;

    TEventsDispatcher& Dispatcher() const { return *m_dispatcher; }
    TLinkBox& pnlActions() const { return *m_pnlActions; }
    QMenu& pmnuActions() const { return *m_pmnuActions; }
    QAction* pmiAddAction() const { return m_pmiAdd; }
    QAction* pmiEditAction() const { return m_pmiEdit; }
    QAction* pmiDeleteAction() const { return m_pmiDelete; }
    QAction* pmiMoveUp() const { return m_pmiMoveUp; }
    QAction* pmiMoveDown() const { return m_pmiMoveDown; }
    QAction* pmiRefresh() const { return m_pmiRefresh; }

    int SectionId() const { return m_sectionId; }
    virtual void SetSectionId(int Id);
    virtual int GetActionCount() const;
    virtual TSectionAction* GetAction(int Index) const;
    virtual TSectionAction* FindActionByLabel(const QObject* Label) const;
    virtual TSectionAction* GetCurrentAction() const;
    virtual void SetCurrentAction(TSectionAction* Action);
    bool ReadOnly() const { return m_readOnly; }
    virtual void SetReadOnly(bool Value);
    virtual bool CanAdd() const;
    virtual bool CanChange() const;
    // The codes of the actions in their order (the default script's routines).
    QStringList ActionCodes() const;

    virtual void ActionLabelClick(QObject* Label);
    virtual void ClearActions();
    virtual void LoadActions();
    virtual TSectionAction* AddActionFromDataSet(const DataSet& Data);
    virtual void AddAction();
    virtual void EditAction();
    virtual void DeleteAction();
    virtual void MoveActionUp();
    virtual void MoveActionDown();
    // The edit dialog; tests and sections may put another in its place.
    using TActionEditor = std::function<bool(const QString& Caption, TSectionAction& Action)>;
    void SetActionEditor(TActionEditor Editor) { m_editor = std::move(Editor); }
    virtual bool ShowActionEditForm(const QString& Caption, TSectionAction& Action);
    // The action's dialog, its row written while the dialog is open: a change
    // another user made meanwhile is asked about there, a refusal keeps what
    // was typed. True when the action (a new one: with its id) is stored.
    bool EditAndStoreAction(const QString& Caption, TSectionAction& Action);
    // An empty hook called after creation.
    virtual void Initialize();
    virtual void UpdateMenu();

    // Opens the popup menu as if right-clicked on Target (a link label or
    // anything else) at the global position.
    void PopupAt(QObject* Target, const QPoint& GlobalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void broadcast(int Code, QObject* Sender);
    // Swaps the places of two neighbouring actions, or tells the user that
    // another user changed them meanwhile and shows the actions as stored.
    void moveAction(TSectionAction& Action, TSectionAction* Neighbour);
    // A write that found its actions no longer as the list showed them.
    void tellChangedMeanwhile(const QList<qint64>& Ids);

    int m_sectionId = -1;
    TSectionActionList m_actions; // owned
    QPointer<TSectionAction> m_current;
    bool m_readOnly = false;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    TActionEditor m_editor;
    TLinkBox* m_pnlActions;
    QMenu* m_pmnuActions;
    QAction* m_pmiAdd;
    QAction* m_pmiEdit;
    QAction* m_pmiDelete;
    QAction* m_pmiSep1;
    QAction* m_pmiMoveUp;
    QAction* m_pmiMoveDown;
    QAction* m_pmiSep2;
    QAction* m_pmiRefresh;
};

} // namespace vcrm
