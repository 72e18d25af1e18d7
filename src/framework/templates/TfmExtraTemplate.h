#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QMenu;

namespace vcrm {

class SqlQuery;
class TMessageStrip;

class TWebTabSheet;
class TfmExtraTemplate;

// What an extra frame asks of the main window's extra panel.
struct TExtraPanelHost
{
    // Shows the extra panel (some tab is visible) or hides it.
    std::function<void(bool Visible)> showExtraPanel;
    // Hides the frame and frees it and its tab later.
    std::function<void(TfmExtraTemplate* Frame)> closeExtraFrame;
};

// The base of the frames on the tabs of the main window's extra panel: it
// owns its tab (caption, picture, highlight), shows a one-line message,
// keeps the extra panel visible exactly while some tab is, and closes its tab
// through the main window, postponed while the frame is locked (busy).
//
// A descendant's constructor ends with UpdateTab(): the tab is set up once
// the whole frame exists.
class TfmExtraTemplate : public QWidget
{
    Q_OBJECT
public:
    static void SetHost(TExtraPanelHost Host);
    static TExtraPanelHost& Host();

    // A frame without owner, parented on Sheet and filling it.
    explicit TfmExtraTemplate(TWebTabSheet* Sheet);
    ~TfmExtraTemplate() override;

    TWebTabSheet* Sheet() const { return m_sheet; }
    int LockCount() const { return m_lockCount; }
    bool ClosePending() const { return m_closePending; }
    int MessageType() const;
    TMessageStrip* pnlMessage() const { return m_pnlMessage; }
    QLabel* lblMessage() const;
    QLabel* imgMessage() const;

    // Brings the controls up to date; called whenever the tab is made visible.
    virtual void UpdateControls() = 0;
    // Sets the tab's caption and picture.
    virtual void UpdateTab() = 0;
    // Fills a pick list from a statement: NameField's text with IdField's
    // integer as item data.
    virtual void FillStringsFromSQL(QComboBox* PickEdit, const QString& SQL, const QString& NameField,
                                    const QString& IdField);
    // The same with the statement's values bound (":name" → value).
    void FillStringsFromSQL(QComboBox* PickEdit, const QString& SQL, const QVariantMap& Params,
                            const QString& NameField, const QString& IdField);
    // The same from a query already set up (opened here).
    void FillStringsFromQuery(QComboBox* PickEdit, SqlQuery& Query, const QString& NameField,
                              const QString& IdField);
    virtual void SetTabVisible(bool Visible);
    virtual void Lock();
    virtual void Unlock();
    virtual void Close();

    void SetTabCaption(const QString& Text);
    void SetHighlighted(bool Value);
    void SetImageIndex(int Index);
    void SetMessageText(const QString& Text);
    // 0 hides the message panel; n shows it with picture n - 1.
    void SetMessageType(int Type);

    // The menu the main window shows when the user right-clicks this frame's
    // tab; none by default.
    QMenu* TabPopupMenu() const { return m_tabPopupMenu; }
    void SetTabPopupMenu(QMenu* Menu) { m_tabPopupMenu = Menu; }
    // The extra frame placed on a tab sheet, nullptr for none.
    static TfmExtraTemplate* FrameOfSheet(const TWebTabSheet* Sheet);

private:
    QMenu* m_tabPopupMenu = nullptr; // not owned; the frame's own
    TWebTabSheet* m_sheet;
    int m_lockCount = 0;
    bool m_closePending = false;
    TMessageStrip* m_pnlMessage; // child
};

} // namespace vcrm
