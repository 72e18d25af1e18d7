#pragma once

#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

class DataSet;

// The standard group edit dialog: name, description and the private flag
// (stored "1"/"0", Null shown unticked) of the current row of a groups dataset.
class TfrmSectionGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmSectionGroupEdit(QWidget* parent = nullptr);

    QLineEdit* edtName() const { return m_edtName; }
    QPlainTextEdit* edtDescription() const { return m_edtDescription; }
    QCheckBox* chPrivate() const { return m_chPrivate; }

private:
    QLineEdit* m_edtName;
    QPlainTextEdit* m_edtDescription;
    QCheckBox* m_chPrivate;
};

// Shows the dialog on DataSet (in edit or insert state) with the caption;
// the private box is enabled by CanSetPrivate. True when it ended with OK.
bool EditSectionGroup(DataSet& DataSet, const QString& Caption, bool CanSetPrivate, QWidget* Parent = nullptr,
                      const std::function<void()>& BeforePost = {});

} // namespace vcrm
