#pragma once

#include <QString>

class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace vcrm {

class DataSet;
class TWebStyleButton;
class TfmAddInfoInner;
class TfrmEditTemplate;

// The rows of the small edit dialogs of these dictionaries: a translated
// label and an editor bound to a field of the dialog's dsMainEdit.
class DialogRows
{
public:
    explicit DialogRows(TfrmEditTemplate* dialog);
    // Rows into a form the dialog laid out itself (one of several columns);
    // the form must sit in the layout of the dialog's pnlControls.
    DialogRows(TfrmEditTemplate* dialog, QFormLayout* form);

    QLineEdit* Line(const char* name, const char* label, const QString& field, int maxLength = 0);
    QPlainTextEdit* Memo(const char* name, const char* label, const QString& field);
    QDateTimeEdit* Date(const char* name, const char* label, const QString& field);
    QSpinBox* Integer(const char* name, const char* label, const QString& field, int minimum, int maximum);
    QDoubleSpinBox* Number(const char* name, const char* label, const QString& field, int decimals);
    // The data type of an ABC row: "Company" = 1, "Product" = 2.
    QComboBox* DataType(const char* name, const QString& field);
    // A lookup of a list (key "id", shown "Name") with its "..." button;
    // Del clears the choice.
    QComboBox* Lookup(const char* name, const char* label, const QString& field, DataSet* list,
                      TWebStyleButton** button, const char* buttonName);
    // Any other widget on a row of its own.
    void Row(const char* label, QWidget* widget);
    // The record's type and additional fields on a row of their own, their
    // captions and editors lined up with the form's.
    void AddInfo(TfmAddInfoInner* frame);
    QFormLayout* Form() const { return m_form; }

private:
    TfrmEditTemplate* m_dialog; // not owned
    QFormLayout* m_form;        // owned by pnlControls' layout
};

// A web-style command button ("Add...") as the dictionaries use them.
TWebStyleButton* CommandButton(QWidget* parent, const char* name, const char* caption);

} // namespace vcrm
