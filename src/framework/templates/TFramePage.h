#pragma once

#include "framework/templates/IDetailPage.h"

#include <QWidget>

#include <functional>

namespace vcrm {

class TWebTabSheet;

// A detail page whose content is a widget of the section's making, told the
// record through a function.
class TFramePage : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    using ShowFunction = std::function<void(bool Editable, qint64 Id)>;
    explicit TFramePage(TWebTabSheet& Sheet, ShowFunction Show = {});

    void Host(QWidget* Frame);
    void SetShow(ShowFunction Show) { m_show = std::move(Show); }
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

private:
    ShowFunction m_show;
};

} // namespace vcrm
