/*
 * Builds the rows of small edit dialogs, one call for one row, in the order of the calls. An
 * editor method creates its widget under the dialog's pnlControls, gives it an object name,
 * attaches a binding to one field of dsMainEdit and hands the widget to Row, which adds the
 * translated label. From then on values travel between record and editor through the binding, and
 * the DialogRows object is no longer needed. A lookup also gets an event filter that turns Del
 * into an empty field.
 */
#include "framework/dictionaries/DictionaryForms.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/data/bindings/DateTimeEditBinding.h"
#include "platform/data/bindings/DoubleSpinBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace vcrm {

namespace {

// The width of a lookup's "..." button.
constexpr int kLookupButtonWidth = 24;

// Literals are read as Latin-1, so a label with letters outside that set would reach the
// translation garbled.
QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Del in a lookup clears the field it chooses.
class ClearOnDelete : public QObject
{
public:
    // The box is the filter's parent, so the filter is destroyed with it; the source is only
    // pointed to and must outlive the box.
    ClearOnDelete(QComboBox* box, DataSource* source, const QString& field)
        : QObject(box), m_source(source), m_field(field)
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The data set is asked for at each key press, because the source may get another one
        // later. Outside editing the key goes on to the box as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            DataSet* data = m_source->dataSet();
            if (data && data->isEditing()) {
                // Field and box are both emptied here, and returning true keeps the box from
                // handling the same key again.
                data->fieldByName(m_field).clear();
                static_cast<QComboBox*>(watched)->setCurrentIndex(-1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DataSource* m_source; // not owned
    QString m_field;
};

} // namespace

// Installs a new form layout on pnlControls, which must not have a layout yet, since Qt refuses a
// second one; a dialog with its own layout uses the other constructor.
DialogRows::DialogRows(TfrmEditTemplate* dialog)
    : DialogRows(dialog, new QFormLayout(dialog->pnlControls()))
{
}

DialogRows::DialogRows(TfrmEditTemplate* dialog, QFormLayout* form)
    : m_dialog(dialog)
    , m_form(form)
{
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void DialogRows::Row(const char* label, QWidget* widget)
{
    // A null label still makes a two-column row with an empty caption, so the widget stays in line
    // with the other editors.
    m_form->addRow(label ? tr(label) : QString(), widget);
}

void DialogRows::AddInfo(TfmAddInfoInner* frame)
{
    m_form->addRow(frame);
    frame->AlignWithColumn(TfmAddInfoInner::FormLabelColumn(*m_form), m_form->horizontalSpacing(), kLookupButtonWidth,
                           m_form->labelAlignment());
}

QLineEdit* DialogRows::Line(const char* name, const char* label, const QString& field, int maxLength)
{
    auto* edit = named(new QLineEdit(m_dialog->pnlControls()), name);
    // Zero, the default, or a negative length leaves the edit's own limit in place.
    if (maxLength > 0)
        SetBoxMaxLength(edit, maxLength);
    new LineEditBinding(edit, m_dialog->dsMainEdit(), field);
    Row(label, edit);
    return edit;
}

QPlainTextEdit* DialogRows::Memo(const char* name, const char* label, const QString& field)
{
    auto* edit = named(new QPlainTextEdit(m_dialog->pnlControls()), name);
    // Tab moves on to the next row instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    new PlainTextEditBinding(edit, m_dialog->dsMainEdit(), field);
    Row(label, edit);
    return edit;
}

QDateTimeEdit* DialogRows::Date(const char* name, const char* label, const QString& field)
{
    auto* edit = named(new QDateTimeEdit(m_dialog->pnlControls()), name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(shortDateFormat());
    new DateTimeEditBinding(edit, m_dialog->dsMainEdit(), field);
    Row(label, edit);
    return edit;
}

QSpinBox* DialogRows::Integer(const char* name, const char* label, const QString& field, int minimum, int maximum)
{
    auto* edit = named(new QSpinBox(m_dialog->pnlControls()), name);
    // Set before the binding is attached: a new spin box allows 0 to 99 only, so a stored 250
    // would be shown as 99.
    edit->setRange(minimum, maximum);
    new SpinBoxBinding(edit, m_dialog->dsMainEdit(), field);
    Row(label, edit);
    return edit;
}

QDoubleSpinBox* DialogRows::Number(const char* name, const char* label, const QString& field, int decimals)
{
    auto* edit = named(new QDoubleSpinBox(m_dialog->pnlControls()), name);
    edit->setDecimals(decimals);
    edit->setRange(0, 1e12);
    new DoubleSpinBoxBinding(edit, m_dialog->dsMainEdit(), field);
    Row(label, edit);
    return edit;
}

QComboBox* DialogRows::DataType(const char* name, const QString& field)
{
    auto* box = named(new QComboBox(m_dialog->pnlControls()), name);
    // The number is kept as item data beside the translated text, so an item's identity does not
    // depend on the language.
    box->addItem(TranslateText(QStringLiteral("Company")), 1);
    box->addItem(TranslateText(QStringLiteral("Product")), 2);
    new ComboBoxBinding(box, m_dialog->dsMainEdit(), field);
    Row("Data type", box);
    return box;
}

QComboBox* DialogRows::Lookup(const char* name, const char* label, const QString& field, DataSet* list,
                              TWebStyleButton** button, const char* buttonName)
{
    // A form row takes one widget beside its label, so box and button share a container, whose
    // margins are removed below to keep the box flush with the other editors.
    auto* row = new QWidget(m_dialog->pnlControls());
    auto* box = named(new RefillingComboBox(row), name);
    new LookupComboBoxBinding(box, m_dialog->dsMainEdit(), field, list, QStringLiteral("id"), QStringLiteral("Name"));
    new ClearOnDelete(box, m_dialog->dsMainEdit(), field);
    *button = named(new TWebStyleButton(row), buttonName);
    (*button)->setCaption(QStringLiteral("..."));
    (*button)->setAlignment(ControlTypes::taCenter);
    (*button)->setFixedWidth(kLookupButtonWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 1);
    layout->addWidget(*button);
    Row(label, row);
    return box;
}

// Only creates the button: placing it in a layout and connecting its click are left to the caller.
TWebStyleButton* CommandButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = named(new TWebStyleButton(parent), name);
    button->setCaption(tr(caption));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedSize(75, 21);
    return button;
}

} // namespace vcrm
