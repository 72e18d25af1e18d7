/*
 * Edits a filter as a stack of rows, one per condition in the box's model, with a link underneath
 * that adds another. The model holds the truth: a row reads its condition once, when it is built,
 * and writes back through the box. Changes of field, operator, joiner, order or level go to the
 * model and then rebuild the rows, while typed values go straight from a row's commit() into the
 * model and leave the widgets standing. Rows know their condition by index alone, so a change of
 * order or count must be followed by a rebuild. The current index belongs to the box and must be
 * set before the rebuild that paints it.
 */
#include "platform/filter/FilterBox.h"

#include "platform/filter/FilterOperators.h"
#include "platform/filter/FilterStream.h"
#include "platform/filter/FilterValues.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace vcrm {

namespace {

// The "add a condition" link: plain text drawn as a link, which a click on
// the text activates. Drawn as rich text, its layout alone would cost each
// section a text document laid out at every size query of its opening.
class AddLinkLabel : public QLabel
{
public:
    explicit AddLinkLabel(QWidget* parent)
        : QLabel(parent)
    {
        // With plain text QLabel finds no links of its own and never emits linkActivated;
        // mouseReleaseEvent() below does it instead.
        setTextFormat(Qt::PlainText);
        // the link is longer in some languages than the narrow filter panel is wide
        setWordWrap(true);
    }

    // Shows `text` as the link, or as a plain notice when `link` is false.
    void showText(const QString& text, bool link)
    {
        // Decides more than the looks: mouseReleaseEvent() ignores clicks while this is false.
        m_link = link;
        QFont font = this->font();
        font.setUnderline(link);
        setFont(font);
        QPalette colours = palette();
        // The ordinary colour comes from the application's palette, because an earlier call may
        // have put the link colour into this label's own WindowText.
        colours.setColor(QPalette::WindowText, link ? colours.color(QPalette::Link)
                                                    : QApplication::palette(this).color(QPalette::WindowText));
        setPalette(colours);
        setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setText(text);
        // A new text raises no change event, so the heights kept for the old one are dropped here.
        m_heights.clear();
    }

    // Every layout pass of the panel asks the wrapped text's height for a
    // width, several at the same few widths as the window first shows: the
    // text is laid out once per width until it, its font or style changes.
    int heightForWidth(int width) const override
    {
        // At most eight pairs are held, so a plain scan is enough.
        for (const auto& [known, height] : m_heights)
            if (known == width)
                return height;
        const int height = QLabel::heightForWidth(width);
        // When full, the width stored first goes, not the one used least: a ninth width pushes out
        // the first.
        if (m_heights.size() >= kKeptHeights)
            m_heights.erase(m_heights.begin());
        m_heights.emplace_back(width, height);
        return height;
    }

protected:
    // what the text is laid out with: its font, style, margins
    void changeEvent(QEvent* event) override
    {
        // Dropped before the base class reacts, so that a height asked for during its handling is
        // measured afresh.
        m_heights.clear();
        QLabel::changeEvent(event);
    }
    bool event(QEvent* event) override
    {
        // A change of margins arrives as this event and does not pass through changeEvent().
        if (event->type() == QEvent::ContentsRectChange)
            m_heights.clear();
        return QLabel::event(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (!m_link || event->button() != Qt::LeftButton || !isEnabled())
            return;
        // Laid out with the label's own alignment and wrapping, so the rectangle covers the words
        // and a click on the empty space beside them does nothing.
        const QRect words = fontMetrics().boundingRect(contentsRect(), int(alignment()) | Qt::TextWordWrap, text());
        if (words.contains(event->position().toPoint()))
            Q_EMIT linkActivated(QStringLiteral("add"));
    }

private:
    static constexpr size_t kKeptHeights = 8;

    bool m_link = false;
    mutable std::vector<std::pair<int, int>> m_heights; // width -> height of the text laid out
};

// Added to the left margin for each level of nesting: a condition at level 2 starts at 2 + 2 * 14
// = 30 pixels.
constexpr int kIndentWidth = 14;

QString notParsedMessage(FilterDataType type, const QString& text)
{
    // Chosen by the type of the value, which the operator may make different from the type of the
    // field. The typed text is put in after translation, so a translation has to keep the %1.
    switch (type) {
    case FilterDataType::Integer:
        return TranslateText(QStringLiteral("\"%1\" is not a whole number")).arg(text);
    case FilterDataType::Float:
        return TranslateText(QStringLiteral("\"%1\" is not a number")).arg(text);
    case FilterDataType::Date:
        return TranslateText(QStringLiteral("\"%1\" is not a date (YYYY-MM-DD)")).arg(text);
    case FilterDataType::DateTime:
        return TranslateText(QStringLiteral("\"%1\" is not a date and time (YYYY-MM-DD HH:MM)")).arg(text);
    case FilterDataType::Time:
        return TranslateText(QStringLiteral("\"%1\" is not a time (HH:MM:SS)")).arg(text);
    default:
        return TranslateText(QStringLiteral("\"%1\" is not a value of the list")).arg(text);
    }
}

} // namespace

// One line of the box: joiner and field above, operator and values below.
class FilterRowWidget : public QWidget
{
public:
    FilterRowWidget(FilterBox* box, int index)
        : QWidget(box)
        , m_box(box)
        , m_index(index)
    {
        // setCurrent() shows the selection through the background role alone, which is painted
        // only when the widget fills its background.
        setAutoFillBackground(true);
        const FilterCondition& c = box->m_model.at(index);
        const FilterField* field = box->m_model.findField(c.field);
        // A condition may name a field the model does not know; the row is still built, with the
        // Unknown type and no lookup list.
        m_type = field ? field->type : FilterDataType::Unknown;
        m_valueType = FilterValueType(c.op, m_type);
        // Fetched once for the life of the row; showLookupsAgain() gets a fresh list by building
        // new rows.
        if (field && field->lookupItems)
            m_lookup = field->lookupItems();

        // the box sits in a narrow panel: lists shrink to what fits
        const auto narrow = [](QComboBox* box) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(4);
        };
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(2 + c.level * kIndentWidth, 2, 2, 2);
        outer->setSpacing(2);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        outer->addLayout(lines, 1);

        auto* top = new QHBoxLayout;
        top->setSpacing(2);
        m_join = new QComboBox(this);
        m_join->addItem(TranslateText(QStringLiteral("and")));
        m_join->addItem(TranslateText(QStringLiteral("or")));
        m_join->setCurrentIndex(c.orJoin ? 1 : 0);
        // The first condition has nothing before it to be joined to.
        m_join->setVisible(index > 0);
        m_join->setObjectName(QStringLiteral("join"));
        m_join->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        top->addWidget(m_join);
        m_field = new QComboBox(this);
        m_field->setObjectName(QStringLiteral("field"));
        narrow(m_field);
        for (const FilterField& f : box->m_model.fields())
            m_field->addItem(f.caption, f.name);
        // For an unknown field findData() gives -1, and the list shows no selection.
        m_field->setCurrentIndex(m_field->findData(c.field));
        top->addWidget(m_field, 1);
        m_delete = new QToolButton(this);
        m_delete->setText(QStringLiteral("\u2715"));
        m_delete->setToolTip(TranslateText(QStringLiteral("Delete")));
        m_delete->setAutoRaise(true);
        top->addWidget(m_delete);
        lines->addLayout(top);

        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(2);
        m_operator = new QComboBox(this);
        m_operator->setObjectName(QStringLiteral("operator"));
        narrow(m_operator);
        m_operator->setMinimumContentsLength(10);
        // The operators offered and their captions both depend on the field's type. The operator
        // itself travels as an int in the item data, so the order of the list does not matter.
        for (FilterOperator op : FilterOperatorsOf(m_type))
            m_operator->addItem(TranslateText(FilterOperatorCaption(op, m_type)), int(op));
        m_operator->setCurrentIndex(m_operator->findData(int(c.op)));
        bottom->addWidget(m_operator);
        m_values = new QHBoxLayout;
        m_values->setSpacing(2);
        bottom->addLayout(m_values, 1);
        lines->addLayout(bottom);
        // a second value gets a line of its own
        m_second = new QHBoxLayout;
        m_second->setSpacing(2);
        lines->addLayout(m_second);
        // Comes after the operator list and both value lines, which it uses for measuring and for
        // placing the editors.
        buildValueEditors(c);

        const bool ro = box->isReadOnly();
        // The search goes down through nested children, so the inner parts of a composite editor
        // are watched too. It has to run after the last editor is made. In a read-only box the
        // children are disabled but the row is not, so it can still be selected.
        for (QWidget* w : findChildren<QWidget*>()) {
            w->installEventFilter(this);
            if (ro && w != this)
                w->setEnabled(false);
        }
        // activated comes only from the user's choice, not from setCurrentIndex() calls in code.
        // These handlers end in a rebuild that retires this very row, which is why rebuild()
        // deletes rows later and not at once.
        connect(m_join, &QComboBox::activated, this, [this](int i) { m_box->setOrJoin(m_index, i == 1); });
        connect(m_field, &QComboBox::activated, this,
                [this](int i) { m_box->setField(m_index, m_field->itemData(i).toString()); });
        connect(m_operator, &QComboBox::activated, this, [this](int i) {
            m_box->setOperator(m_index, FilterOperator(m_operator->itemData(i).toInt()));
        });
        connect(m_delete, &QToolButton::clicked, this, [this] {
            // deleteCondition() removes the current condition, so this row is made the current one
            // first.
            m_box->setCurrentIndex(m_index);
            m_box->deleteCondition();
        });
    }

    void setCurrent(bool current)
    {
        setBackgroundRole(current ? QPalette::AlternateBase : QPalette::Base);
    }

    QString invalidMessage() const { return m_invalid; }
    void setInvalid(const QString& message)
    {
        m_invalid = message;
        // The message goes on every editor of the row, since it does not say which value was
        // wrong; an empty message takes the tint and the tooltip away.
        for (QWidget* editor : m_editors) {
            editor->setStyleSheet(message.isEmpty() ? QString() : QStringLiteral("background: #ffd8d8;"));
            editor->setToolTip(message);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Focus counts as well as a press, so moving by keyboard selects the row too. The event is
        // only observed and goes on to its widget.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
            m_box->setCurrentIndex(m_index);
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Reached by presses on the bare parts of the row; those on its children are seen by
        // eventFilter().
        m_box->setCurrentIndex(m_index);
        QWidget::mousePressEvent(event);
    }

private:
    void buildValueEditors(const FilterCondition& c)
    {
        // Either the list marker, for any number of values in one editor, or the number of editors
        // to make; zero leaves the row without any.
        const int count = FilterOperatorValueCount(c.op);
        if (count == kFilterValueList) {
            if (m_valueType == FilterDataType::Lookup)
                addLookupList(c);
            else {
                QStringList texts;
                // Three values become one text with "; " between them, which commit() takes apart
                // again with ParseFilterValueList().
                for (const QVariant& v : c.values)
                    texts << FormatFilterValue(m_valueType, v);
                auto* edit = new QLineEdit(texts.join(QStringLiteral("; ")), this);
                edit->setPlaceholderText(TranslateText(QStringLiteral("values separated by ;")));
                addEditor(edit);
                connect(edit, &QLineEdit::textEdited, this, [this] { commit(); });
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (i == 1) {
                auto* label = new QLabel(TranslateText(QStringLiteral("and")), this);
                // As wide as the operator list wants to be, so that the second editor starts
                // roughly below the first.
                label->setMinimumWidth(m_operator->sizeHint().width());
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_second->addWidget(label);
            }
            // The first editor shares the operator's line and the second follows its "and" label.
            // value(i) gives an empty value or caption where the condition holds fewer than the
            // operator asks for.
            addEditor(makeEditor(c.values.value(i), c.captions.value(i)), i == 1 ? m_second : m_values);
        }
    }

    void addEditor(QWidget* editor, QHBoxLayout* line = nullptr)
    {
        // Numbered in order of creation: value0, then value1.
        editor->setObjectName(QStringLiteral("value%1").arg(m_editors.size()));
        editor->setMinimumWidth(40);
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(4);
        }
        // commit() reads the editors in this order, so it is also the order of the values in the
        // condition.
        m_editors << editor;
        (line ? line : m_values)->addWidget(editor, 1);
    }

    // `caption`: the lookup value's caption as stored with the condition
    QWidget* makeEditor(const QVariant& value, const QString& caption)
    {
        switch (m_valueType) {
        case FilterDataType::Date: {
            // The value is set before the signal is connected, here and in the cases below, so
            // building an editor does not write to the model.
            auto* e = new QDateEdit(value.toDate(), this);
            e->setDisplayFormat(shortDateFormat());
            e->setCalendarPopup(true);
            connect(e, &QDateEdit::dateChanged, this, [this] { commit(); });
            return e;
        }
        case FilterDataType::DateTime: {
            auto* e = new QDateTimeEdit(value.toDateTime(), this);
            e->setDisplayFormat(shortDateFormat() + u' ' + shortTimeFormat());
            e->setCalendarPopup(true);
            connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { commit(); });
            return e;
        }
        case FilterDataType::Time: {
            auto* e = new QTimeEdit(value.toTime(), this);
            e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            connect(e, &QTimeEdit::timeChanged, this, [this] { commit(); });
            return e;
        }
        case FilterDataType::Boolean: {
            auto* e = new QComboBox(this);
            e->addItem(TranslateText(QStringLiteral("Yes")), true);
            e->addItem(TranslateText(QStringLiteral("No")), false);
            e->setCurrentIndex(value.toBool() ? 0 : 1);
            connect(e, &QComboBox::activated, this, [this] { commit(); });
            return e;
        }
        case FilterDataType::Lookup: {
            auto* e = new QComboBox(this);
            for (const FilterLookupItem& item : m_lookup)
                e->addItem(item.caption, item.key);
            // a stored value the list no longer offers is shown by its stored
            // caption and kept until the user picks another
            if (e->findData(value) < 0 && isStoredValue(value))
                e->addItem(storedCaption(value, caption), value);
            // With no stored value findData() gives -1 and the box stays blank until something is
            // picked.
            e->setCurrentIndex(e->findData(value));
            connect(e, &QComboBox::activated, this, [this] { commit(); });
            return e;
        }
        default: {
            auto* e = new QLineEdit(FormatFilterValue(m_valueType, value), this);
            // textEdited reports typing only, not text set by code.
            connect(e, &QLineEdit::textEdited, this, [this] { commit(); });
            return e;
        }
        }
    }

    void addLookupList(const FilterCondition& c)
    {
        auto* button = new QToolButton(this);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* menu = new QMenu(button);
        // The check mark is set before toggled is connected; the other way round, commit() would
        // run for each ticked choice while the menu is still half filled.
        const auto addChoice = [this, menu](const QString& caption, const QVariant& key, bool checked) {
            QAction* a = menu->addAction(caption);
            a->setCheckable(true);
            a->setData(key);
            a->setChecked(checked);
            connect(a, &QAction::toggled, this, [this] { commit(); });
        };
        // Remembers the offered keys to find the stored ones that are missing: with 1 and 2
        // offered and 2 and 9 stored, the menu shows 1, 2 ticked, and 9 ticked at the end.
        QVariantList offered;
        for (const FilterLookupItem& item : m_lookup) {
            addChoice(item.caption, item.key, c.values.contains(item.key));
            offered << item.key;
        }
        // stored values the list no longer offers stay chosen, by their stored
        // captions, so that choosing another value does not drop them
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            if (!offered.contains(c.values.at(i)) && isStoredValue(c.values.at(i)))
                addChoice(storedCaption(c.values.at(i), c.captions.value(i)), c.values.at(i), true);
        }
        button->setMenu(menu);
        m_listMenu = menu;
        // Must come before showListText(), which takes the button from the front of m_editors.
        addEditor(button);
        showListText();
    }

    // A null value stands for a condition not filled in yet, which must not appear as a choice.
    static bool isStoredValue(const QVariant& value) { return value.isValid() && !value.isNull(); }
    static QString storedCaption(const QVariant& value, const QString& caption)
    {
        return caption.isEmpty() ? value.toString() : caption;
    }

    void showListText()
    {
        QStringList shown;
        for (QAction* a : m_listMenu->actions()) {
            if (a->isChecked())
                shown << a->text();
        }
        // The cast holds because a row with a list menu has the menu's button as its first editor.
        static_cast<QToolButton*>(m_editors.first())->setText(shown.isEmpty() ? QStringLiteral("...")
                                                                              : shown.join(QStringLiteral(", ")));
    }

    // The editors' values into the model, when every one parses.
    void commit()
    {
        // Gathers the values according to the kind of row: a lookup menu, one text holding a list,
        // or separate editors. The first problem found is kept in `bad`; then the model is left
        // with its last good values and the row is marked.
        QVariantList values;
        QStringList captions;
        QString bad;
        if (m_listMenu) {
            for (QAction* a : m_listMenu->actions()) {
                if (a->isChecked()) {
                    values << a->data();
                    // Added in step with the values, since the model stores captions by the same
                    // index.
                    captions << a->text();
                }
            }
            // The button follows the ticks even when the choice is then refused as empty.
            showListText();
            if (values.isEmpty())
                bad = TranslateText(QStringLiteral("Choose at least one value"));
        } else if (FilterOperatorValueCount(m_box->m_model.at(m_index).op) == kFilterValueList) {
            const QString text = static_cast<QLineEdit*>(m_editors.first())->text();
            // The list is taken whole or not at all: one bad entry refuses it, and the message
            // quotes the full text.
            if (const auto list = ParseFilterValueList(m_valueType, text, m_lookup))
                values = *list;
            else
                bad = notParsedMessage(m_valueType, text);
        } else {
            for (QWidget* e : m_editors) {
                if (auto* d = qobject_cast<QDateTimeEdit*>(e)) {
                    // QDateEdit and QTimeEdit are date-time edits too
                    if (m_valueType == FilterDataType::Date)
                        values << d->date();
                    else if (m_valueType == FilterDataType::Time)
                        values << d->time();
                    else
                        values << d->dateTime();
                } else if (auto* box = qobject_cast<QComboBox*>(e)) {
                    // The item's data is the key or the true/false value; the text serves only as
                    // its caption.
                    values << box->currentData();
                    captions << box->currentText();
                } else if (auto* line = qobject_cast<QLineEdit*>(e)) {
                    // After a failure `values` is shorter than the row, which does no harm because
                    // it is not stored then.
                    if (const auto v = ParseFilterValue(m_valueType, line->text(), m_lookup))
                        values << *v;
                    else if (bad.isEmpty())
                        bad = notParsedMessage(m_valueType, line->text());
                }
            }
        }
        // Only lookup values need a stored caption; this drops the Yes and No gathered from a
        // boolean box.
        if (m_valueType != FilterDataType::Lookup)
            captions.clear();
        if (bad.isEmpty()) {
            try {
                // Set on the model directly and not through FilterBox::setValues(), which would
                // rebuild the rows under the user's cursor. The model may refuse the values by
                // throwing, and its message is then shown like a parsing error.
                m_box->m_model.setValues(m_index, values, captions);
            } catch (const Error& e) {
                bad = e.message();
            }
        }
        setInvalid(bad);
        // Not structural: the rows stay, and with them the focus and the cursor in the editor.
        if (bad.isEmpty())
            m_box->modelChanged(false);
    }

    FilterBox* m_box;
    // Fixed for the life of the row, and right only until conditions are added, removed or moved;
    // the rebuild that follows makes new rows.
    int m_index;
    FilterDataType m_type;
    FilterDataType m_valueType;
    QList<FilterLookupItem> m_lookup;
    QComboBox* m_join;
    QComboBox* m_field;
    QComboBox* m_operator;
    QToolButton* m_delete;
    QHBoxLayout* m_values;
    QHBoxLayout* m_second;
    QList<QWidget*> m_editors;
    // Set only for a lookup condition that takes a list of values; commit() tells such rows by it.
    QMenu* m_listMenu = nullptr;
    QString m_invalid;
};

FilterBox::FilterBox(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The rows have a layout of their own, so that adding to it keeps them above the link.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(1);
    layout->addLayout(m_rowsLayout);
    m_addLink = new AddLinkLabel(this);
    m_addLink->setObjectName(QStringLiteral("addLink"));
    // Needs m_addLink in place, since it draws the link at once.
    setAddText(TranslateText(QStringLiteral("<Click here to add condition>")));
    connect(m_addLink, &QLabel::linkActivated, this, [this] {
        if (!m_readOnly && !m_model.fields().isEmpty())
            addCondition();
    });
    layout->addWidget(m_addLink);
    layout->addStretch(1);
}

FilterBox::~FilterBox() = default;

void FilterBox::setAddText(const QString& text)
{
    m_addText = text;
    showAddLink();
}

void FilterBox::showAddLink()
{
    // a link that does nothing when clicked leaves the user guessing
    auto* link = static_cast<AddLinkLabel*>(m_addLink);
    if (m_model.fields().isEmpty()) {
        link->showText(TranslateText(QStringLiteral("No fields to filter by are set up for this list.")), false);
        return;
    }
    link->showText(m_addText, true);
}

void FilterBox::setFields(const QList<FilterField>& fields)
{
    m_model.setFields(fields);
    showAddLink();
    // The old conditions may name fields that are gone, so a new set of fields starts with an
    // empty filter.
    m_model.clear();
    m_current = -1;
    rebuild();
    Q_EMIT changed();
}

void FilterBox::setConditions(const QList<FilterCondition>& items)
{
    m_model.setItems(items);
    m_current = items.isEmpty() ? -1 : 0;
    modelChanged(true);
}

void FilterBox::showLookupsAgain()
{
    rebuild();
}

void FilterBox::setReadOnly(bool readOnly)
{
    // Set before the rebuild, because a row looks at it only while it is being built.
    m_readOnly = readOnly;
    m_addLink->setEnabled(!readOnly);
    rebuild();
}

void FilterBox::setCurrentIndex(int index)
{
    // An index out of range means no selection: with three conditions, 3 becomes -1.
    if (index < -1 || index >= m_model.count())
        index = -1;
    // One click can report the same row several times, by press and by focus; only a real change
    // is announced.
    if (index == m_current)
        return;
    m_current = index;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setCurrent(i == m_current);
    Q_EMIT currentChanged(m_current);
}

int FilterBox::addCondition(const QString& fieldName)
{
    if (m_model.fields().isEmpty())
        return -1;
    const QString name = fieldName.isEmpty() ? m_model.fields().first().name : fieldName;
    const int index = m_model.addCondition(name);
    // Set before modelChanged(), which paints the current row and announces the index.
    m_current = index;
    modelChanged(true);
    return index;
}

void FilterBox::deleteCondition()
{
    if (m_current < 0)
        return;
    m_model.remove(m_current);
    // The selection stays at its place, where the next condition has moved up, or steps back at
    // the end. Deleting index 2 of three gives min(2, 1) = 1, and deleting the only one gives
    // min(0, -1) = -1.
    m_current = qMin(m_current, m_model.count() - 1);
    modelChanged(true);
}

void FilterBox::indent()
{
    // The rows are rebuilt only when the model reports that it changed the level.
    if (m_current >= 0 && m_model.indent(m_current))
        modelChanged(true);
}

void FilterBox::outdent()
{
    if (m_current >= 0 && m_model.outdent(m_current))
        modelChanged(true);
}

void FilterBox::moveUp()
{
    if (m_current <= 0)
        return;
    m_model.move(m_current, m_current - 1);
    // The selection follows the condition that moved, so repeated calls carry the same one further
    // up.
    --m_current;
    modelChanged(true);
}

void FilterBox::moveDown()
{
    if (m_current < 0 || m_current >= m_model.count() - 1)
        return;
    m_model.move(m_current, m_current + 1);
    ++m_current;
    modelChanged(true);
}

void FilterBox::clear()
{
    m_model.clear();
    m_current = -1;
    modelChanged(true);
}

void FilterBox::setField(int index, const QString& fieldName)
{
    // Needs new rows, because the operators offered and the editors depend on the field's type.
    m_model.setField(index, fieldName);
    modelChanged(true);
}

void FilterBox::setOperator(int index, FilterOperator op)
{
    // The operator decides how many values there are and of what type, so the editors are made
    // anew.
    m_model.setOperator(index, op);
    modelChanged(true);
}

void FilterBox::setValues(int index, const QVariantList& values, const QStringList& captions)
{
    m_model.setValues(index, values, captions);
    modelChanged(true);
}

void FilterBox::setOrJoin(int index, bool orJoin)
{
    // Picking the joiner already shown also raises activated; that costs no rebuild.
    if (m_model.at(index).orJoin == orJoin)
        return;
    m_model.setOrJoin(index, orJoin);
    // the line shows its joiner again; a value being typed elsewhere is not lost:
    // values reach the model as they are typed
    modelChanged(true);
}

void FilterBox::saveToMemory()
{
    m_memory = SaveFilterStream(m_model);
    // A null memory means that nothing was saved, which loadFromMemory() checks; an empty filter
    // has to be told apart from that.
    if (m_memory.isNull())
        m_memory = QByteArray(""); // kept, and empty
}

void FilterBox::loadFromMemory()
{
    if (m_memory.isNull())
        return;
    const FilterStreamResult r = LoadFilterStream(m_memory, m_model);
    // Goes through setConditions(), so the first condition becomes current. A stream that fails to
    // load replaces nothing.
    if (r.ok)
        setConditions(r.items);
}

QString FilterBox::invalidValueMessage() const
{
    // The topmost marked row speaks for the whole box; an empty answer means that no row is
    // marked.
    for (const FilterRowWidget* row : m_rows) {
        if (!row->invalidMessage().isEmpty())
            return row->invalidMessage();
    }
    return QString();
}

void FilterBox::setRowInvalid(int index, const QString& message)
{
    // The mark lasts until the row next commits its values or the rows are rebuilt.
    if (index >= 0 && index < m_rows.size())
        m_rows[index]->setInvalid(message);
}

void FilterBox::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT contextMenuWanted(event->globalPos());
}

void FilterBox::rebuild()
{
    // Often called from a signal of a widget inside one of these rows, so deleting them at once
    // would destroy the sender while its handler still runs.
    for (FilterRowWidget* row : std::as_const(m_rows))
        row->deleteLater();
    for (FilterRowWidget* row : std::as_const(m_rows)) {
        // Until the event loop deletes them the old rows are still children of the box, so they
        // are taken out of the layout and hidden to leave the space to the new ones.
        m_rowsLayout->removeWidget(row);
        row->hide();
    }
    m_rows.clear();
    for (int i = 0; i < m_model.count(); ++i) {
        auto* row = new FilterRowWidget(this, i);
        row->setCurrent(i == m_current);
        m_rowsLayout->addWidget(row);
        row->show(); // at once, not when the layout gets to it: the old lines are hidden now
        m_rows << row;
    }
}

void FilterBox::modelChanged(bool structural)
{
    // The new rows stand before either signal goes out, so a listener may call setRowInvalid() on
    // them. currentChanged is sent even when the index is the same, as another condition may now
    // be at it.
    if (structural) {
        rebuild();
        Q_EMIT currentChanged(m_current);
    }
    Q_EMIT changed();
}

} // namespace vcrm

#include "moc_FilterBox.cpp"
