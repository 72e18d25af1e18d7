#pragma once

#include <QtGlobal>

class QWidget;

namespace vcrm {

// The content of one detail page of a section: made the first time its page
// is shown, kept until the section goes, and told the section's current
// record while its page is the active one.
class IDetailPage
{
public:
    virtual ~IDetailPage() = default;
    // The widget that fills the page.
    virtual QWidget* Widget() = 0;
    // The record to show: Editable when a record is current and the user may
    // change it, Id the record's id (0 without a record).
    virtual void ShowRecord(bool Editable, qint64 Id) = 0;
};

} // namespace vcrm
