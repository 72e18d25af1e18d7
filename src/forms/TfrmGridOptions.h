#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QPointer>

#include <functional>

class QCheckBox;

namespace vcrm {

class DataGrid;
class TWebStyleButton;

// "Parameters" of a data grid: its group panel and summary footer on or off,
// and the export of its rows to an Excel file or a web page. One instance is
// made on first use (ShowGridOptions) and reused for every grid.
class TfrmGridOptions : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmGridOptions(QWidget* parent = nullptr);
    ~TfrmGridOptions() override;

    DataGrid* Grid() const { return m_grid; }
    void SetGrid(DataGrid* grid) { m_grid = grid; }
    // The file name the save dialog proposes.
    void SetExportFileName(const QString& name) { m_exportFileName = name; }

    QCheckBox* cbSummaryPanel() const { return m_cbSummaryPanel; }
    QCheckBox* cbGroupPanel() const { return m_cbGroupPanel; }
    TWebStyleButton* btnExport() const { return m_btnExport; }

    void btnExportClick();

    // How the chosen file is asked for and opened afterwards (a file dialog
    // and the desktop's handler; tests put their own here).
    using FileNameAsker = std::function<QString(QWidget* parent, const QString& proposed)>;
    using FileOpener = std::function<void(const QString& fileName)>;
    void SetFileNameAsker(FileNameAsker asker) { m_askFileName = std::move(asker); }
    void SetFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    bool userMayExport() const;

    QPointer<DataGrid> m_grid; // not owned
    QString m_exportFileName;
    QCheckBox* m_cbSummaryPanel;  // child
    QCheckBox* m_cbGroupPanel;    // child
    TWebStyleButton* m_btnExport; // child
    FileNameAsker m_askFileName;
    FileOpener m_openFile;
};

} // namespace vcrm
