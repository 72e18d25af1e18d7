#pragma once

#include "core/sql/TSQLBoundText.h"
#include "framework/groups/IGroups.h"
#include "framework/templates/TfmInnerTemplate.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;

class QSplitter;
class QTimer;

namespace vcrm {

class TEventsDispatcher;
class TfmSectionFilterTemplate;
class TfrmMailGroupEdit;
class TreeList;
struct TreeDropInfo;

// The E-mail section: the tree of mail groups with their unread counts and
// the section filter on the left; the current group's messages (the user's
// own that he may read) with the message commands, and the detail pages of
// the current message below them. Each group keeps its own grid layout. The
// list is read again when the group or the filter changes and after moves,
// deletes and mark changes; a new current message restarts the read timer.
class TfmEmail : public TfmInnerTemplate, public IGroups
{
    Q_OBJECT
public:
    explicit TfmEmail(QWidget* Owner);
    ~TfmEmail() override;

    // The one E-mail section while it exists.
    static TfmEmail* Instance();
    // The message whose details were shown last (0: none).
    static qint64 ShownMessageId;

    // The opener's set-up: the group lists opened, Inbox chosen, its list
    // read and its layout loaded.
    void Start();
    // Shows the message's group and selects the message; false when the
    // message is not in any list the user may see.
    bool LocateMessage(qint64 MessageId);
    // The widths and heights the user gave the section: the left area with
    // the group tree ("VScroll") and the detail pages ("HScroll").
    void LoadSplitterPositions();
    void SaveSplitterPositions();

    TreeList* tlGroup() const { return m_tlGroup; }
    TfmSectionFilterTemplate* FilterFrame() const { return m_filter; }
    QMenu* pmFolder() const { return m_pmFolder; }
    QMenu* EmailPopup() const { return m_emailPopup; }
    QFrame* pnlAccountWarning() const { return m_pnlAccountWarning; }
    TWebStyleButton* btnReply() const { return m_btnReply; }
    TWebStyleButton* btnForward() const { return m_btnForward; }
    QAction* Action(const QString& Name) const;
    // The group whose grid layout is loaded (-1: none yet).
    qint64 LoadedLayoutGroup() const { return m_layoutGroup; }
    // The filter condition the list was last read with.
    const TSQLBoundText& MailListFilter() const { return m_listFilter; }

    // --- IGroups, for the filter frame
    TEventsDispatcher& GetDispatcher() override;
    DataSet* GetDataSet() override;
    QVariant GetGroupFieldValue(const QString& Name) const override;
    QVariant GetGroupIdValue() const override;
    QString GetGroupName() const override;
    bool GetIsRoot() const override;
    bool GetIsPrivate() const override;
    qint64 GetOwnerId() const override;
    bool GetIsFiltered() const override;
    qint64 GetGroupId() const;
    int GetGroupSysCode() const;

    // --- the list
    // Stores the layout of the group left and loads that of the current
    // group, then reads its list.
    void SwitchGridState();
    void StoreGridState();
    // Reads the current group's list with the filter last applied.
    void RebuildMessageList();
    // Reads the list with the filter frame's condition, keeping the message.
    void RefreshMessageList();
    void RefreshDetails();
    // The group tree read again (new counts), keeping the current group.
    void RefreshGroupTree();
    void ReloadGroups();
    void RecordChanged() override;
    void UpdateButtons() override;
    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    // The cue of the send and receive run (0) and of the composer (1).
    void WMMailRefresh(int WParam);

    // --- group commands
    void AddGroup();
    void EditGroup();
    void DeleteGroup();
    void DeleteGroupMessages();
    // --- message commands
    void AddRecord() override;    // "Create"
    void EditRecord() override;   // "Open..."
    void DeleteRecord() override; // "Delete..."
    void DeleteSelectedMessages();
    void Reply();
    void ReplyToAll();
    void Forward();
    void MarkSelected(bool Read);
    void MarkGroup(bool Read);
    // One bound statement over the ids.
    void MoveMessages(const QList<qint64>& Ids, qint64 GroupId);
    // The ids of the selected rows, the current row when none is selected.
    QList<qint64> GetSelectedValues();

    // --- drag and drop onto the tree: whether the drag may drop there, and
    // the drops of messages and of folders
    bool tlGroupDragOver(const TreeDropInfo& Info);
    bool CanDropMessages(int TargetRow) const;
    bool CanDropGroup(int DraggedRow, int TargetRow) const;
    void DropMessages(int TargetRow);
    void DropGroup(int DraggedRow, int TargetRow);
    // Whether the mail folder is still stored; when another program deleted
    // it the user is told and the folders and the list are read again.
    bool FolderStillStored(qint64 Id);

    // --- the section's routines for scripts
    void SendReceiveMail();
    void SendMail();
    void ReceiveMail();
    void CreateMessageFromTemplate();
    void PrintMessage();
    void AddSenderToContacts();
    void CustomizeMailAccounts();
    void CustomizeMailRules();
    void CustomizeMailTemplates();
    // Whether the signature template may be used by the current user.
    bool CanUseTemplate(qint64 TemplateId) const;

    bool HasAccounts() const;
    bool HasRows() const;

protected:
    void StyleDataCell(GridCellStyle& Cell) override;
    void CurrentRecordChanged(bool Editable, qint64 Id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Lets go of what points at the frame (the mail module's hooks, the
    // filter panel's listener, the global), on its way out.
    void detach();
    void buildColumns();
    void buildGroupTree();
    void buildFilterPanel();
    void buildButtons();
    void buildMenus();
    void buildAccountWarning();
    void tlGroupChanged();
    void openList(qint64 GroupId);
    void afterMove(qint64 GoTo);
    qint64 neighbourMessage(bool AfterLastSelected) const;
    QVariant groupValueAt(int Row, const char* Field) const;
    QString copyRecipients(qint64 MessageId) const;
    // The grid's columns, order, widths, sorting and grouping as one text.
    QString layoutFingerprint() const;
    QAction* addAction(QMenu* Menu, const char* Name, const char* Caption, const char* Shortcut,
                       void (TfmEmail::*Handler)());
    // The splitter between the list and the detail pages.
    QSplitter* detailSplitter() const;

    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    TreeList* m_tlGroup = nullptr;              // child of its panel
    TfmSectionFilterTemplate* m_filter = nullptr; // child of its panel
    TfrmMailGroupEdit* m_groupEdit = nullptr;   // per edit
    QMenu* m_pmFolder = nullptr;
    QMenu* m_emailPopup = nullptr;
    QFrame* m_pnlAccountWarning = nullptr;
    TWebStyleButton* m_btnReply = nullptr;
    TWebStyleButton* m_btnForward = nullptr;
    TSQLBoundText m_listFilter;
    qint64 m_layoutGroup = -1;
    QString m_loadedLayout; // the layout of m_layoutGroup as loaded or last stored
    qint64 m_listGroup = -1;       // the group the list was read for
    qint64 m_dragStartGroup = -1;  // the group current when a drag began
    bool m_skipGroupChange = false;
    bool m_started = false;
    int m_groupChanging = 0;       // a group change applies its filter itself
    mutable QHash<QString, QPointer<QAction>> m_actions; // by name, as Action() found them
    bool m_positionsLoaded = false; // nothing is stored before the user's own are shown
    QTimer* m_positionsWrite = nullptr; // a drag writes once, when it stops
};

extern TfmEmail* fmEmail;

} // namespace vcrm
