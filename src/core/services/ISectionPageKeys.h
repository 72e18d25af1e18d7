#pragma once

namespace vcrm {

// A section frame that turns pages with the main window's page keys while it
// is the shown section: PageUp and PageDown move one page, with Ctrl to the
// first and the last page.
class ISectionPageKeys
{
public:
    virtual ~ISectionPageKeys() = default;
    virtual void PriorPage() = 0;
    virtual void NextPage() = 0;
    virtual void FirstPage() = 0;
    virtual void LastPage() = 0;
};

} // namespace vcrm
