#pragma once

#include <QString>

namespace vcrm {

// What the message view asks of the composer that embeds it: its toolbar
// follows the editor, and a new message prints the header the composer's
// boxes hold.
class EmailContentOwner
{
public:
    virtual void UpdateToolbar() = 0;
    virtual QString AccountText() const = 0;
    virtual QString AccountAddress() const = 0;
    virtual QString ToText() const = 0;
    virtual QString CopyText() const = 0;
    virtual QString SubjectText() const = 0;

protected:
    ~EmailContentOwner() = default;
};

} // namespace vcrm
