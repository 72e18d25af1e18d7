#pragma once

#include <QWidget>

class QLabel;
class QSplitter;

namespace vcrm {

class DataSource;
class TLinkBox;
class TWebPageControl;
class TWebPanel;
class TWebTabSheet;
class TfrmEditTemplate;

// The bare page of an older section: a left column with the caption and two
// collapsible panels (actions, additional), and a page control whose first
// page holds the section's grid. Name is the frame's component name: the key
// of its stored column width (and of its script in the inner template).
class TfmBaseTemplate : public QWidget
{
    Q_OBJECT
public:
    TfmBaseTemplate(QWidget* Owner, const QString& Name);
    ~TfmBaseTemplate() override;

    // --- set by descendants
    TfrmEditTemplate* EditForm = nullptr; // not owned
    QString AddCaption;
    QString EditCaption;
    QString CopyCaption;
    QString DeleteConfirmText;

    QSplitter* spCommandManager() const { return m_spCommandManager; }
    QWidget* pnlActionsArea() const { return m_pnlActionsArea; }
    QLabel* lblFrameCaption() const { return m_lblFrameCaption; }
    QLabel* imgIcon() const { return m_imgIcon; }
    TWebPanel* pnlActions() const { return m_pnlActions; }
    QWidget* pnlActionsMain() const { return m_pnlActionsMain; }
    TWebPanel* pnlAdditional() const { return m_pnlAdditional; }
    TLinkBox* pnlAditionalMain() const { return m_pnlAditionalMain; }
    QWidget* pnlMainArea() const { return m_pnlMainArea; }
    TWebPageControl* pcMain() const { return m_pcMain; }
    TWebTabSheet* tsMain() const { return m_tsMain; }
    QWidget* pnlGridAndButtons() const { return m_pnlGridAndButtons; }
    DataSource* dsMain() const { return m_dsMain; }

    // Adds a collapsible panel to the left column, below the actions panel
    // and the panels added before it (a section's groups, filter, reports
    // ...). Caption is translated. The panel keeps its open state and open
    // height between runs under StorageKey, a key below the program's
    // settings root (such as "Contacts\Filters"). The section fills the
    // panel's content layout.
    TWebPanel* AddLeftPanel(const QString& Caption, const QString& StorageKey);
    QSplitter* spActions() const { return m_spActions; }

    QString Caption() const;
    void SetCaption(const QString& Text);

    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DeleteRecord() = 0;
    virtual void CopyRecord();
    virtual void ShowEditForm(const QString& Caption);
    virtual void ExtraHook();

private:
    QString m_name;
    QSplitter* m_spCommandManager;
    QWidget* m_pnlActionsArea;
    QWidget* m_pnlCaption;
    QLabel* m_imgIcon;
    QLabel* m_lblFrameCaption;
    QLabel* m_lblFrameCaptionShadow;
    QSplitter* m_spActions;
    TWebPanel* m_pnlActions;
    int m_leftPanels = 0; // panels added to the column
    bool m_columnShown = false; // the column has had a width on the screen
    QWidget* m_pnlActionsMain;
    TWebPanel* m_pnlAdditional;
    TLinkBox* m_pnlAditionalMain;
    QWidget* m_pnlMainArea;
    TWebPageControl* m_pcMain;
    TWebTabSheet* m_tsMain;
    QWidget* m_pnlGridAndButtons;
    DataSource* m_dsMain;
};

} // namespace vcrm
