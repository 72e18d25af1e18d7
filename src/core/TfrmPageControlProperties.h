#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;

namespace vcrm {

class TWebPageControl;

// "PageControl settings": the order and tab visibility of a page control's
// pages, edited as a check list, and the tab strip's popup menu PM. It keeps
// the registry key of the page control being edited.
class TfrmPageControlProperties : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPageControlProperties(QWidget* parent = nullptr);
    ~TfrmPageControlProperties() override;

    const QString& registryKey() const { return m_registryKey; }
    void setRegistryKey(const QString& key) { m_registryKey = key; }
    QMenu* popupMenu() const { return m_pm; }
    QListWidget* pageList() const { return m_lbPages; }
    QPushButton* okButton() const { return m_btnOk; }

    // The popup menu for a page control: an item per page with a showing tab
    // (its data the page's position), a separator and "Customize" (data -1).
    void preparePopup(TWebPageControl& pageControl, const QString& registryKey);
    // What a chosen popup item does: activate its page, or customize.
    void popupItemChosen(QAction* action);

    // The check list of all pages in page order, checked where the tab shows.
    void fillPages(const TWebPageControl& pageControl);
    void moveUp();
    void moveDown();
    // OK: closes the dialog only when at least one page stays visible (or
    // there are no pages); otherwise warns and stays open.
    void tryAccept();
    // Gives the pages the list's order and check marks and stores the layout
    // under the registry key.
    void applyTo(TWebPageControl& pageControl);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void moveCurrent(int delta);

    QString m_registryKey;
    QPointer<TWebPageControl> m_popupControl; // the control the popup menu was made for
    QMenu* m_pm = nullptr;              // child
    QListWidget* m_lbPages = nullptr;   // child
    QPushButton* m_btnOk = nullptr;     // child
};

// The dialog, created at start-up by the program body or on first use; it
// goes with the window that owns it.
extern TfrmPageControlProperties* frmPageControlProperties;
// frmPageControlProperties, created for `owner` when there is none.
TfrmPageControlProperties& pageControlPropertiesForm(QWidget* owner);

} // namespace vcrm
