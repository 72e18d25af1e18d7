#pragma once

#include "framework/templates/TfmBaseTemplate.h"

#include <QPointer>
#include <QUrl>

class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;

namespace vcrm {

class TWebStyleButton;
class TWebStyleLabel;

// The Site section: an address box with its go button, Back and Forward in
// the actions panel, and the embedded browser. Its status text and loading
// progress go to the main window while the Site is the section shown.
//
// Only web pages are shown: an address that is not http or https is
// refused, whether typed, clicked, redirected to or handed in by another
// section. Pages get no local files, no downloads and no permissions.
class TfmSite : public TfmBaseTemplate
{
    Q_OBJECT
public:
    explicit TfmSite(QWidget* Owner);
    ~TfmSite() override;

    // The address as the browser opens it (a bare host reads as http), or an
    // invalid QUrl when it is no http or https address.
    static QUrl SiteAddress(const QString& Text);

    // Puts URL into the address box and opens it; false (after telling the
    // user) when the address is refused.
    bool Navigate(const QString& URL);
    // The Site is the main window's current section.
    bool IsCurrentSection() const;

    // The browser's events as the section handles them.
    void StatusTextChange(const QString& Text);
    void ProgressChange(int Progress, int ProgressMax);
    void DocumentComplete();
    void NavigateComplete(const QUrl& Url);
    void lblBackClick();
    void lblForwardClick();

    QLineEdit* edtLocation() const { return m_edtLocation; }
    TWebStyleButton* WebStyleButton1() const { return m_btnGo; }
    TWebStyleLabel* lblBack() const { return m_lblBack; }
    TWebStyleLabel* lblForward() const { return m_lblForward; }
    QWebEngineView* EmbeddedWB() const { return m_view; }

    void DeleteRecord() override {}

Q_SIGNALS:
    // An address was refused (the text of the box, or the page's link).
    void addressRefused(const QString& Address);

private:
    void refuse(const QString& Address);

    QLineEdit* m_edtLocation;
    TWebStyleButton* m_btnGo;
    TWebStyleLabel* m_lblBack;
    TWebStyleLabel* m_lblForward;
    QWebEngineProfile* m_profile;
    QPointer<QWebEngineView> m_view;
};

// Prepares the browser engine once, before its first page: its sandbox stays
// on, except for a program run as root, where the engine cannot start with
// it (said once in the log).
void PrepareWebEngine();

} // namespace vcrm
