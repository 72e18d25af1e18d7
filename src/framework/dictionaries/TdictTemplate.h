#pragma once

#include <QDialog>

#include <functional>
#include <QPointer>
#include <QString>
#include <QVariant>

class QFrame;
class QLabel;
class QToolButton;
class QPoint;

namespace vcrm {

class CustomGrid;
class DataGrid;
class DataSet;
class DataSource;
class TMessageStrip;
class TUnreadListNotice;
class TWebStyleButton;
class TfrmEditTemplate;
struct GridCellStyle;
struct GridHitInfo;

// The base of every lookup dictionary window: one dataset in a grid, rows
// added, copied, edited and deleted through a bound edit dialog, the grid
// printed and its layout kept per window, and, when opened by ShowDictionary
// for picking, OK hands the focused row to the caller.
//
// A descendant sets its object name (the key of its grid layout), the
// caption of lblTitle, the grid's columns and the dataset of dsMain in its
// constructor, and overrides UpdateButtons or a handler where it needs more.
//
// Writing is refused in the write operations themselves (AddRecord,
// EditRecord, CopyRecord, DeleteRecord and the tree template's group and
// drop operations) while the window is ReadOnly, whoever calls them: the
// buttons, the keys, a script or the automation connector.
class TdictTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TdictTemplate(QWidget* parent = nullptr);
    ~TdictTemplate() override;

    // --- components
    QFrame* pnlTitle() const { return m_pnlTitle; }
    QLabel* lblTitle() const { return m_lblTitle; }
    QToolButton* btnPrint() const { return m_btnPrint; }
    QToolButton* btnChooseSalesColumn() const { return m_btnChooseSalesColumn; }
    QToolButton* btnCustomizeSalesGrid() const { return m_btnCustomizeSalesGrid; }
    QToolButton* btnRefresh() const { return m_btnRefresh; }
    QWidget* pnlItems() const { return m_pnlItems; }
    DataGrid* grdData() const { return m_grdData; }
    QFrame* pnlButtons() const { return m_pnlButtons; }
    TWebStyleButton* btnNew() const { return m_btnNew; }
    TWebStyleButton* btnCopy() const { return m_btnCopy; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    TWebStyleButton* btnOK() const { return m_btnOK; }
    TWebStyleButton* btnCancel() const { return m_btnCancel; }
    DataSource* dsMain() const { return m_dsMain; }

    // The dataset of dsMain, or nullptr.
    DataSet* MainDataSet() const;
    // Binds dsMain (and the grid) to a dataset.
    void SetMainDataSet(DataSet* data);
    // Enables or disables dsMain; the grid shows the dataset only while the
    // source is enabled.
    void SetSourceEnabled(bool enabled);
    // The caption of the window and of its title label.
    void SetTitle(const QString& caption);

    // --- request fields, set by the dispatcher
    QPointer<TfrmEditTemplate> EditForm;
    QString AddCaption, EditCaption, CopyCaption, DeleteText;
    QString IdFieldName, NameFieldName;
    QPointer<DataSet> TargetDataSet;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Decides ReadOnly for the logged-in user: false for administrators,
    // otherwise true unless "UserCanChangeDictionary" is 1 (missing: 1).
    // A window with AdminOnlyWriting is read-only for everybody else. The
    // dispatcher asks again on every request (the login may change).
    virtual void UpdateReadOnly();
    bool AdminOnlyWriting = false;

    // --- operations
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DeleteRecord();
    virtual void CopyRecord();
    virtual void UpdateButtons();
    virtual void Refresh();

    // Shares a grid's width among its columns again (after the window shows).
    static void FitColumns(CustomGrid* grid);

    // Default texts, opening the dataset, the grid layout from the registry
    // and the print title. Runs once: the dispatcher calls it right after
    // creating the window, a window shown without it runs it at its show.
    virtual void FormCreate();
    bool IsCreated() const { return m_created; }
    // The registry key of the grid layout: the program root and the form name.
    QString LayoutKey() const;

    // Shows the window modally; the modal result (ModalResult::mrOk ...).
    int ShowModal();

    // The button handlers, public so that scripts, the automation connector
    // and tests reach the same paths as the user.
    virtual void btnNewClick();
    virtual void btnEditClick();
    virtual void btnCopyClick();
    virtual void btnDeleteClick();
    virtual void btnRefreshClick();
    virtual void btnPrintClick();
    virtual void btnChooseSalesColumnClick();
    virtual void wlCustomizeClick();
    virtual void grdDataDblClick();
    // Keys of the grid; true when the key was taken.
    virtual bool grdDataKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The right button released over a grid of the window (the rates grid of
    // a descendant calls it too): the grid's header and footer menus, with
    // the caller's own menu (none here) on top.
    virtual void grdDataMouseUp(CustomGrid* grid, const GridHitInfo& hit, const QPoint& globalPos);
    // Row colours of every dictionary; descendants that draw more call it first.
    virtual void grdDataCustomDrawCell(GridCellStyle& cell);

    // What a right click on a grid of a dictionary opens; the grid popup
    // menus install themselves here (by default nothing opens).
    using GridPopupHook = std::function<void(CustomGrid* grid, const QPoint& globalPos)>;
    static void SetGridPopupHook(GridPopupHook hook);

protected:
    // False, with a warning, while the window is read-only: the guard of
    // every write operation.
    bool CheckCanWrite();
    // The key of the current row of the grid's dataset, Null when none.
    QVariant CurrentKey() const;
    // The strip that says a list of the window could not be read.
    TMessageStrip& pnlMessage() const { return *m_pnlMessage; }

    virtual void FormShow();
    virtual void FormClose();
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void connectCommands();
    // Refresh, and when it leaves the list closed, the words that say so.
    void refreshList();

    QFrame* m_pnlMain;
    QFrame* m_pnlTitle;
    QLabel* m_lblTitle;
    QToolButton* m_btnPrint;
    QToolButton* m_btnChooseSalesColumn;
    QToolButton* m_btnCustomizeSalesGrid;
    QToolButton* m_btnRefresh;
    QWidget* m_pnlItems;
    DataGrid* m_grdData;
    QFrame* m_pnlButtons;
    TWebStyleButton* m_btnNew;
    TWebStyleButton* m_btnCopy;
    TWebStyleButton* m_btnEdit;
    TWebStyleButton* m_btnDelete;
    TWebStyleButton* m_btnOK;
    TWebStyleButton* m_btnCancel;
    DataSource* m_dsMain;
    TMessageStrip* m_pnlMessage;        // says the list could not be read
    TUnreadListNotice* m_unreadNotice; // child
    QString m_printTitle;
    bool m_readOnly = false;
    bool m_created = false;
    bool m_goneWhileHidden = false; // a row of the list was found deleted while the window was closed
};

} // namespace vcrm
