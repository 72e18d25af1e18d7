#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;
class TWebStyleLabel;

// The window that shows an error no handler caught, with the support address
// and web page, and a button that mails the report to support.
class TfrmBugReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBugReport(QWidget* parent = nullptr);
    ~TfrmBugReport() override;

    QString errorText() const;
    void setErrorText(const QString& text);

    QPlainTextEdit* edtErrorText() const { return m_errorText; }
    TWebStyleLabel* lblSupport() const { return m_support; }
    TWebStyleLabel* lblwww() const { return m_www; }
    TWebStyleButton* webStyleButton1() const { return m_send; }

    void lblSupportClick();
    void lblwwwClick();
    void WebStyleButton1Click();

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    QPlainTextEdit* m_errorText = nullptr; // child
    TWebStyleLabel* m_support = nullptr;   // child
    TWebStyleLabel* m_www = nullptr;       // child
    TWebStyleButton* m_send = nullptr;     // child
};

} // namespace vcrm
