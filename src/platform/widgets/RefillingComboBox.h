#pragma once

#include <QComboBox>

#include <functional>

namespace vcrm {

// A list read from a table other users add to and delete from (the workers,
// the document types, a dictionary's values): read once, it would never
// offer what they added since. Its items are filled again just before its
// list drops down, by mouse or by key, so the user chooses among the rows as
// they are stored now.
class RefillingComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Fills the items again, run before each drop-down; the refill keeps the
    // item the box stands on where the new items hold it. An error it raises
    // is reported as the data layer's are, and the items read before stay.
    void setRefill(std::function<void()> refill) { m_refill = std::move(refill); }

    void showPopup() override;

private:
    std::function<void()> m_refill;
};

} // namespace vcrm
