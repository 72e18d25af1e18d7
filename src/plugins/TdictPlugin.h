#pragma once

#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"

class QLineEdit;
class QToolButton;

namespace vcrm {

// The registered plugin libraries (dictionary 46): with the system setting
// CheckPluginRight on, only these files are admitted, by name and SHA-256.
class TdictPlugin : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictPlugin(QWidget* parent = nullptr);
};

// The edit dialog of a registration: "..." picks the library in the plugin
// folder and fills the file name, its CRC-32 and its SHA-256.
class TfrmPluginEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmPluginEdit(QWidget* parent = nullptr);

    QLineEdit* edCRC;
    QLineEdit* eFilename;
    QLineEdit* edHash;
    QToolButton* btnRole_id;

    void btnRole_idClick();
    // Takes a chosen file into the row being edited; a file that cannot be
    // read, or is no safe plugin file, is refused with a warning and the
    // row stays as it was.
    void SetPluginFile(const QString& Path);
};

} // namespace vcrm
