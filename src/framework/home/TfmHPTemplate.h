#pragma once

#include <QWidget>

namespace vcrm {

class TWebPanel;

// A panel of the home page: one collapsible web panel filling the frame, its
// caption the panel's title. The home page asks each panel to re-read its
// data through RefreshData.
class TfmHPTemplate : public QWidget
{
    Q_OBJECT
public:
    explicit TfmHPTemplate(const QString& Name, QWidget* Owner = nullptr);
    ~TfmHPTemplate() override;

    TWebPanel* wpMain() const { return m_wpMain; }
    // Re-reads the panel's data; the template has none.
    virtual void RefreshData() {}

private:
    TWebPanel* m_wpMain; // child
};

} // namespace vcrm
