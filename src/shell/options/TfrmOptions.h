#pragma once

#include "core/ServiceRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/store/StoredValues.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <array>
#include <utility>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace vcrm {

class DataSet;

class Registry;
class TWebPageControl;

// A pick list of ids with names; -1 is "none". An id that the list does not
// hold (its row was deleted, or its list belongs to a module not yet loaded)
// is kept and shown by its number, so saving never loses it.
class TOptionLookup : public RefillingComboBox
{
    Q_OBJECT
public:
    explicit TOptionLookup(QWidget* parent = nullptr);
    // Fills the list from a statement selecting id and name, keeping the value.
    // Throws Error when the rows cannot be read; the list stays as it was.
    // The statement runs again each time the list drops down.
    void fill(const QString& sql);
    // Fills the list from the id and Name of a subsystem's lookup dataset
    // (opened when closed), keeping the value; empty without a dataset. The
    // dataset is read again each time the list drops down.
    void fill(DataSet* list);
    int value() const;
    void setValue(int id);

private:
    // The blank choice and these (name, id) choices, keeping the value.
    void setItems(const QList<std::pair<QString, int>>& rows);
    static QList<std::pair<QString, int>> rowsOf(const QString& sql);
    static QList<std::pair<QString, int>> rowsOf(DataSet* list);
};

// "General settings": the user's general settings, one control per setting.
// The controls are the settings: other parts of the program read them here
// (frmOptions). Values live per user in the registry under
// ...\Options\Global, HomePage, Task and Checker (pages of the subsystems
// keep their own), the Outlook
// synchronisation choices in OutlookSyncSettings.ini beside the program.
class TfrmOptions : public TfrmEditTemplate, public IServiceOptions
{
    Q_OBJECT
public:
    enum Page { pgGeneral = 0, pgPhones, pgEmail, pgAdditional, pgTask, pgConfirmation, pgOutlook };

    explicit TfrmOptions(QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Loads every control from the stored values (start-up and Cancel).
    void LoadSettings();
    // Writes the controls whose values differ from the stored ones as last
    // read or written here, and those not stored yet (OK).
    void SaveSettings();

    // The registry keys and the INI file.
    static QString optionsKey(const QString& area); // "Global", "HomePage", "Task", "Checker", "Email"
    static QString outlookIniFile();

    TWebPageControl* pcOptions() const { return m_pcOptions; }

    // General
    QCheckBox* cbGlobalAutoCalcSale;
    QLineEdit* edtTempPath;
    QToolButton* btnTempPath;
    QCheckBox* cbFileEdit;
    QCheckBox* cbHighLightDelayed;
    QCheckBox* cbFilter;
    QCheckBox* cbStartTaskTimer;
    QCheckBox* dxActivateAddInfo;
    QCheckBox* cbReportDialogSelectAll;
    QCheckBox* dxExpandTree;
    QCheckBox* dxCheckGotoRecord;
    // Phones
    std::array<TOptionLookup*, 4> edtPhoneDesc;
    // Additional (home page)
    QSpinBox* seHPDateRange;
    QDateEdit* edtSaleDateBegin;
    QDateEdit* edtSaleDateEnd;
    QCheckBox* dxDueSales;
    QCheckBox* dxDueTask;
    // Tasks
    QSpinBox* edtAlarmCheckInterval;
    QLineEdit* edtAlarmFileName;
    QToolButton* btnAlarmFile;
    std::array<QCheckBox*, 7> ch; // ch1 (Monday) .. ch7 (Sunday)
    QTimeEdit* edtStartTime;
    QTimeEdit* edtEndTime;
    QCheckBox* dxCheckTaskStatus;
    // Confirmation (duplicate checks)
    QCheckBox* dxCheckFIO;
    QCheckBox* dxCheckPhone;
    QCheckBox* dxCheckEmail;
    QCheckBox* dxCheckCompanyName;
    QCheckBox* dxCheckCompanyPhone;
    QCheckBox* dxCheckCompanyEmail;
    // Outlook synchronisation
    QCheckBox* dxEnableOutlook;
    QTreeWidget* twFolders;
    QLineEdit* edtAccountAddress; // the calendar account's address (AccountAddress)
    QLineEdit* edtAccountUser;    // its user name (AccountUser)
    QLabel* lblFolders;           // why the tree shows no folders, and how to list them
    QCheckBox* dxContactsOT;
    QCheckBox* dxEmailOT;
    QCheckBox* dxTaskOT;
    QCheckBox* dxappOT;
    QCheckBox* dxTaskTO;
    QCheckBox* dxappTO;
    TOptionLookup* edtComplete;
    TOptionLookup* edtDeffered;
    TOptionLookup* edtInProgress;
    TOptionLookup* edtNotStarted;
    TOptionLookup* edtWaiting;
    TOptionLookup* dxPastTask;
    TOptionLookup* dxFutureTask;
    TOptionLookup* dxCurrentTask;
    TOptionLookup* dxTaskType;
    TOptionLookup* dxAppType;
    TOptionLookup* edtMobPhone;
    TOptionLookup* edtHomePhone;
    TOptionLookup* edtBPhone;
    TOptionLookup* edtFaxPhone;

    // The entry ids of the selected Outlook folders (SyncFolders).
    QStringList SelectedFolders() const { return m_selectedFolders; }

    // IServiceOptions
    QString TempPath() const override;
    void SetTempPath(const QString& path) override;
    bool IsWorkDayChecked(int dayOfWeek) const override;
    bool HighLightDelayed() const override;
    QTime WorkDayStart() const override;
    QTime WorkDayEnd() const override;
    bool ShowDataOnlyWithFilter() const override;
    bool ExpandGroupsTree() const override;
    bool EditFileOnDoubleClick() const override;
    bool DuplicateCheckOn(TDuplicateCheck Criterion) const override;
    int DefaultPhoneType(int Index) const override;
    THomePageOptions HomePageOptions() const override;

    // Handlers
    void btnTempPathClick();
    void btnAlarmFileClick();
    void dxEnableOutlookChange();
    void Refresh1Click();

protected:
    void btnOKClick() override;
public:
    // Keeps the value of every box as the dialog opens, then runs it.
    int ShowModal() override;
    void done(int result) override;

private:
    void buildPages();
    void fillLookups();
    void loadHomePage(Registry& r);
    void loadGlobal(Registry& r);
    void loadTask(Registry& r);
    void loadChecker(Registry& r);
    void loadIni();
    // The values of an area's registry key ("HomePage", "Global", "Task",
    // "Checker") and of the INI file as the controls hold them, by name.
    QList<std::pair<QString, QVariant>> shownValues(const QString& area) const;
    QList<std::pair<QString, QVariant>> shownIniValues() const;
    StoredValues m_stored; // the values as this program last read or wrote them
    // How the folder tree is filled: not at all (the account changed: a hint
    // says how to list it), quietly (listed only when no question is needed),
    // or asking the password (or whether to trust the server's certificate):
    // when the user turns to the tree or refreshes it the folders are really
    // needed.
    enum class Listing { Not, Quiet, Asking };
    void buildFolderTree(Listing how);
    // The ticks of a listed tree become the kept choice.
    void keepTickedFolders();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The account address and user name as typed, to tell a changed account.
    QString accountKey() const;

    TWebPageControl* m_pcOptions; // child
    QWidget* m_outlookPage = nullptr; // the synchronisation choices under the tree
    QStringList m_selectedFolders;
    bool m_listing = false; // a listing is asking or waiting for the server
    // The value of each box as the dialog opened: Cancel puts it back for a
    // setting the stored ones do not hold (one never saved).
    QList<std::pair<QPointer<QWidget>, QVariant>> m_openedWith;
    void keepOpeningValues();
    void restoreOpeningValues();
};

// The program's one instance, set by the program body (and by tests).
extern TfrmOptions* frmOptions;

} // namespace vcrm
