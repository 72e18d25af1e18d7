/*
 * Builds two edit dialogs whose editors are bound to the current row: one for an ABC calculation,
 * one for the SQL text of a measure. In the calculation dialog the percent boxes, the pie chart
 * and the automatic name depend on each other: a changed percentage is balanced against the other
 * two, then the chart and the name are made again from the boxes. The measure list is the shared
 * cdMeasure dataset, filtered by data type while the dialog is open and released when it closes.
 * New rows get their defaults before the list, the chart and the name are built from them.
 */
#include "sales/TfrmABCEdits.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmCalculations.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace vcrm {

// The series is created first and has no owner until addSeries hands it to the chart; the view
// then owns the chart. After that m_series is only a borrowed pointer and must not be deleted
// here.
TfrmCalculationEdit::TfrmCalculationEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_series(new QPieSeries)
{
    setObjectName(QStringLiteral("frmCalculationEdit"));
    setWindowTitle(TranslateText(QStringLiteral("ABC calculation")));
    DialogRows rows(this);
    edCalculatedAt = new QLineEdit(pnlControls());
    edCalculatedAt->setObjectName(QStringLiteral("edCalculatedAt"));
    edCalculatedAt->setReadOnly(true);
    rows.Row("Calculated at", edCalculatedAt);
    ClientDataSet& contacts = dmMain->cdContactLookup();
    edResponsible = rows.Lookup("edResponsible", "Responsible", QStringLiteral("Responsible_id"), &contacts,
                                &btnResponsible, "btnResponsible");
    QDateTimeEdit* begin = rows.Date("edDateBegin", "Date begin", QStringLiteral("DateBegin"));
    QDateTimeEdit* end = rows.Date("edDateEnd", "Date end", QStringLiteral("DateEnd"));
    edDataType = rows.DataType("edDataType", QStringLiteral("DataType"));
    edMeasure = rows.Lookup("edMeasure", "Measure", QStringLiteral("Measure_id"), &dmCalculations->cdMeasure(),
                            &WebStyleButton1, "WebStyleButton1");
    rows.Memo("edDescription", "Description", QStringLiteral("Description"))->setMaximumHeight(60);
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 150);

    auto* percents = new QWidget(pnlControls());
    auto* row = new QHBoxLayout(percents);
    row->setContentsMargins(0, 0, 0, 0);
    const auto spin = [&](const char* name, const char* field, const char* label) {
        auto* box = new QSpinBox(percents);
        box->setObjectName(QString::fromLatin1(name));
        // BalancePercents relies on this range: with each value between 0 and 100 neither of the
        // two adjusted boxes can come out negative.
        box->setRange(0, 100);
        new SpinBoxBinding(box, dsMainEdit(), QString::fromLatin1(field));
        row->addWidget(new QLabel(QString::fromLatin1(label), percents));
        row->addWidget(box);
        return box;
    };
    edtA = spin("edtA", "APercent", "A");
    edtB = spin("edtB", "BPercent", "B");
    edtC = spin("edtC", "CPercent", "C");
    row->addWidget(new QLabel(QStringLiteral("%"), percents));
    row->addStretch();
    rows.Row("Percents", percents);

    auto* chart = new QChart;
    chart->addSeries(m_series);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    m_series->setPieSize(0.6);
    Chart = new QChartView(chart, pnlControls());
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMinimumHeight(170);
    rows.Row(nullptr, Chart);

    // The order of the arguments sets who yields: the edited box keeps its value, the second gives
    // way only when it must, the third takes the remainder. Listening to editingFinished keeps the
    // other boxes still while digits are being typed.
    connect(edtA, &QSpinBox::editingFinished, this, [this] { balance(edtA, edtB, edtC); });
    connect(edtB, &QSpinBox::editingFinished, this, [this] { balance(edtB, edtA, edtC); });
    connect(edtC, &QSpinBox::editingFinished, this, [this] { balance(edtC, edtA, edtB); });
    // textEdited comes from typing only, not from setText, so a name written by UpdateAutoName
    // does not count as typed and keeps following the other fields.
    connect(edName, &QLineEdit::textEdited, this, [this] { NameTyped = true; });
    for (QDateTimeEdit* date : {begin, end})
        connect(date, &QDateTimeEdit::dateTimeChanged, this, [this] { runCommand(this, [this] { UpdateAutoName(); }); });
    connect(edDataType, &QComboBox::activated, this, [this] { runCommand(this, [this] { FilterMeasures(); }); });
    // The measure's name goes into the row before UpdateAutoName runs, because the automatic name
    // reads MeasureName from the row and not from the box.
    connect(edMeasure, &QComboBox::activated, this, [this] {
        runCommand(this, [this] {
            DataSet* row = MainDataSet();
            if (row && row->isEditing())
                row->fieldByName(QStringLiteral("MeasureName")).setAsString(edMeasure->currentText());
            UpdateAutoName();
        });
    });
    // The binding is for Responsible_id; the name kept beside it in the row is copied here. The
    // automatic name does not use it, so nothing else has to follow.
    connect(edResponsible, &QComboBox::activated, this, [this] {
        DataSet* row = MainDataSet();
        if (row && row->isEditing())
            row->fieldByName(QStringLiteral("ResponsibleName")).setAsString(edResponsible->currentText());
    });
    connect(btnResponsible, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { pick(14, "Responsible_id", "ResponsibleName"); }); });
    connect(WebStyleButton1, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            pick(67, "Measure_id", "MeasureName");
            UpdateAutoName();
        });
    });
    SetFocusControl(edResponsible);
    resize(470, 600);
}

void TfrmCalculationEdit::pick(int dictionary, const char* idField, const char* nameField)
{
    if (DataSet* row = MainDataSet())
        ShowDictionary(dictionary, row, QString::fromLatin1(idField), QString::fromLatin1(nameField), true, false,
                       true, 0);
}

// Runs the template's part first, then fills a new row. Each default is set only where the field
// is still null, so values preset by the caller survive; an existing row is left as stored.
void TfrmCalculationEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    DataSet* row = MainDataSet();
    if (row && row->state() == DataSet::State::Insert) {
        const auto empty = [row](const char* name) { return row->fieldByName(QString::fromLatin1(name)).isNull(); };
        const auto set = [row](const char* name, const QVariant& value) {
            row->fieldByName(QString::fromLatin1(name)).setValue(value);
        };
        if (empty("Responsible_id")) {
            set("Responsible_id", CurrentUserID);
            set("ResponsibleName", CurrentUserName);
        }
        // APercent alone decides for all three, which are set together so that they add up to 100.
        if (empty("APercent")) {
            set("APercent", 50);
            set("BPercent", 30);
            set("CPercent", 20);
        }
        // The default period is the whole current month: on 15 February 2024 it runs from 1
        // February to 29 February 2024.
        const QDate today = QDate::currentDate();
        if (empty("DateBegin"))
            set("DateBegin", QDateTime(QDate(today.year(), today.month(), 1), QTime()));
        if (empty("DateEnd"))
            set("DateEnd", QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime()));
        if (empty("DataType"))
            set("DataType", 1);
        // False lets the name follow the fields of a new row. For an existing row the flag is set
        // instead, so opening it does not replace the stored name.
        NameTyped = false;
    } else {
        NameTyped = true;
    }
    // This box has no binding, so its text has to be filled at each showing.
    if (row)
        edCalculatedAt->setText(row->fieldByName(QStringLiteral("CalculatedAt")).displayText());
    FilterMeasures();
    UpdateChart();
}

// cdMeasure belongs to dmCalculations, not to this dialog. Without switching the filter off, its
// other users would go on seeing the measures of one data type only.
void TfrmCalculationEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    dmCalculations->cdMeasure().setFiltered(false);
}

// Narrows the measure list to the chosen data type. It only changes what the box offers;
// Measure_id in the row is not touched here.
void TfrmCalculationEdit::FilterMeasures()
{
    ClientDataSet& measures = dmCalculations->cdMeasure();
    if (!measures.isActive())
        measures.open();
    // With nothing chosen in the box type 1 is used, the same value FormShow gives a new row.
    const int type = edDataType->currentData().isValid() ? edDataType->currentData().toInt() : 1;
    measures.setFilter(QStringLiteral("DataType = %1").arg(type)); // a number of our own list, not user text
    measures.setFiltered(true);
    // The box holds items read earlier, so they must be loaded again for the new filter to show.
    if (auto* binding = qobject_cast<LookupComboBoxBinding*>(FieldBinding::of(edMeasure)))
        binding->reloadItems();
}

// Makes a name such as "Turnover: 01.03.2024-31.03.2024 (50/30/20)" from the row's measure and
// dates and the three percent boxes. It does nothing when the row is not being edited or the user
// has typed a name.
void TfrmCalculationEdit::UpdateAutoName()
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing() || NameTyped)
        return;
    const auto text = [row](const char* name) { return row->fieldByName(QString::fromLatin1(name)).displayText(); };
    // A missing date becomes empty text, so the name then reads "Turnover: -31.03.2024
    // (50/30/20)".
    const auto date = [row](const char* name) {
        const Field& f = row->fieldByName(QString::fromLatin1(name));
        return f.isNull() ? QString() : f.asDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    };
    // All parts go through one arg call, which replaces the places in a single pass; a "%2" inside
    // a measure's name is therefore not taken for a place.
    row->fieldByName(QStringLiteral("Name")).setAsString(
        QStringLiteral("%1: %2-%3 (%4/%5/%6)")
            .arg(text("MeasureName"), date("DateBegin"), date("DateEnd"), QString::number(edtA->value()),
                 QString::number(edtB->value()), QString::number(edtC->value())));
}

// Starting from 50/30/20, setting A to 60 gives 60+30=90, so B stays 30 and C becomes 10. Setting
// A to 80 gives 110, so B drops to 20 and C to 0. The three add up to 100 afterwards, whatever
// Rest was before.
void TfrmCalculationEdit::BalancePercents(int Changed, int& Other, int& Rest)
{
    if (Changed + Other > 100)
        Other = 100 - Changed;
    Rest = 100 - Other - Changed;
}

void TfrmCalculationEdit::balance(QSpinBox* changed, QSpinBox* other, QSpinBox* rest)
{
    runCommand(this, [&] {
        // Working copies: BalancePercents changes them by reference, and the loop below writes
        // them to the boxes and fields.
        int o = other->value();
        int r = rest->value();
        BalancePercents(changed->value(), o, r);
        // through the fields, so the bound boxes and the row agree
        for (auto [box, value] : {std::pair{other, o}, std::pair{rest, r}}) {
            box->setValue(value);
            if (auto* binding = FieldBinding::of(box); binding && binding->field() && MainDataSet()->isEditing())
                binding->field()->setAsInteger(value);
        }
        UpdateChart();
        UpdateAutoName();
    });
}

// Every call rebuilds the slices from the boxes, and the name is renewed along with them because
// it contains the same percentages.
void TfrmCalculationEdit::UpdateChart()
{
    UpdateAutoName();
    // Clearing deletes the old slices, so no pointer to a slice may be kept between calls.
    m_series->clear();
    const std::pair<const char*, QColor> slices[] = {{"A", Qt::red}, {"B", Qt::green}, {"C", Qt::yellow}};
    const int values[] = {edtA->value(), edtB->value(), edtC->value()};
    for (int i = 0; i < 3; ++i) {
        QPieSlice* slice = m_series->append(QStringLiteral("%1: %2").arg(QLatin1String(slices[i].first)).arg(values[i]),
                                            values[i]);
        slice->setColor(slices[i].second);
        // A class of 0 percent keeps its slice but not its label, which would otherwise point at
        // nothing visible.
        slice->setLabelVisible(values[i] > 0);
    }
}

TfrmABCMeasureEdit::TfrmABCMeasureEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmABCMeasureEdit"));
    setWindowTitle(TranslateText(QStringLiteral("ABC measure")));
    DialogRows rows(this);
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 150);
    rows.Memo("edDescription", "Description", QStringLiteral("Description"))->setMaximumHeight(60);
    edSQLText = rows.Memo("edSQLText", "SQL", QStringLiteral("SQLText"));
    // This policy makes the editor send customContextMenuRequested instead of opening its standard
    // menu, so a right click offers the date macros.
    edSQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    rows.DataType("edDataType", QStringLiteral("DataType"));
    auto* message = new QLabel(TranslateText(QStringLiteral("You must use field \"cm_Company.id\" for Company or \"cm_Product.id\" for product.")),
                               pnlControls());
    message->setObjectName(QStringLiteral("pnlMessage"));
    message->setWordWrap(true);
    rows.Row(nullptr, message);

    pmMacros = new QMenu(this);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    QAction* start = pmMacros->addAction(QStringLiteral("StartDate '#StartDate#'"));
    start->setObjectName(QStringLiteral("StartDate1"));
    QAction* due = pmMacros->addAction(QStringLiteral("DueDate '#DueDate#'"));
    due->setObjectName(QStringLiteral("DueDate1"));
    connect(start, &QAction::triggered, this, [this] { StartDate1Click(); });
    connect(due, &QAction::triggered, this, [this] { DueDate1Click(); });
    connect(edSQLText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmMacros->popup(edSQLText->mapToGlobal(at)); });
    SetFocusControl(edName);
    resize(520, 440);
}

// The bare macro goes in at the cursor, replacing any selection; the quotes in the menu caption
// are not part of it.
void TfrmABCMeasureEdit::StartDate1Click()
{
    edSQLText->insertPlainText(QStringLiteral("#StartDate#"));
}

void TfrmABCMeasureEdit::DueDate1Click()
{
    edSQLText->insertPlainText(QStringLiteral("#DueDate#"));
}

} // namespace vcrm

#include "moc_TfrmABCEdits.cpp"
