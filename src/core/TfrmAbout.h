#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;
class TWebStyleLabel;

// The about window: logo, version text, support address and web page. It
// has the edit dialogs' OK button only. Created, shown modally and freed per use.
class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr); // FormCreate
    ~TfrmAbout() override;

    QLabel* image1() const { return m_image; }
    QString logoName() const { return m_logoName; }
    QPlainTextEdit* edtVersion() const { return m_version; }
    TWebStyleLabel* lblSupport() const { return m_support; }
    TWebStyleLabel* lblwww() const { return m_www; }

    void lblSupportClick();
    void lblwwwClick();

    // How the web link is opened: the main window opens its Site section
    // there; without one the desktop's browser opens it.
    static void setOpenSiteHandler(std::function<void(const QString& url)> handler);

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    QLabel* m_image = nullptr;          // child
    QPlainTextEdit* m_version = nullptr; // child
    TWebStyleLabel* m_support = nullptr; // child
    TWebStyleLabel* m_www = nullptr;     // child
    TWebStyleButton* m_ok = nullptr;     // child
    QString m_logoName;
};

} // namespace vcrm
