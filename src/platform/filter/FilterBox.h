#pragma once

#include "platform/filter/FilterModel.h"

#include <QByteArray>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vcrm {

class FilterRowWidget;

// The filter box: one line per condition (how it joins the line before,
// the field, the operator and value editors fitting the field's type),
// indented lines forming groups, and a link line that adds a condition.
// Every edit goes into the model at once; a value that does not parse for
// its type stays in its editor, marked, and never reaches the model (the
// box then reports an invalid value and the model keeps the last good one).
class FilterBox : public QWidget
{
    Q_OBJECT
public:
    explicit FilterBox(QWidget* parent = nullptr);
    ~FilterBox() override;

    const FilterModel& model() const { return m_model; }
    // Offers other fields; the box is cleared.
    void setFields(const QList<FilterField>& fields);
    // Replaces the conditions (a loaded filter) and shows them.
    void setConditions(const QList<FilterCondition>& items);
    // Shows the lines again with the choices their fields' lookups offer now
    // (after the lookups were read again); the conditions stay as they are.
    void showLookupsAgain();

    // The add link's words; with no field to offer, the box says so instead.
    void setAddText(const QString& text);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The line being worked on, -1 when none.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // Editing commands on the current line (nothing without one).
    int addCondition(const QString& fieldName = QString());
    void deleteCondition();
    void indent();
    void outdent();
    void moveUp();
    void moveDown();
    void clear();
    // The model's own editing, for callers that change a line directly;
    // the lines are shown again and changed() is sent.
    void setField(int index, const QString& fieldName);
    void setOperator(int index, FilterOperator op);
    void setValues(int index, const QVariantList& values, const QStringList& captions = {});
    void setOrJoin(int index, bool orJoin);

    // A kept copy of the conditions and its return.
    void saveToMemory();
    void loadFromMemory();
    bool hasMemory() const { return !m_memory.isNull(); }

    // The first editor holding text that does not parse, as a message
    // ("... is not a number"); empty when every value is good.
    QString invalidValueMessage() const;
    // Marks an editor's text as bad (or good again: empty message).
    void setRowInvalid(int index, const QString& message);

Q_SIGNALS:
    // Any change of the conditions.
    void changed();
    void currentChanged(int index);
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class FilterRowWidget;
    void rebuild();
    void modelChanged(bool structural);
    void showAddLink();

    FilterModel m_model;
    QList<FilterRowWidget*> m_rows; // children
    QVBoxLayout* m_rowsLayout;      // child
    QLabel* m_addLink;              // child
    QString m_addText;
    int m_current = -1;
    bool m_readOnly = false;
    QByteArray m_memory;
};

} // namespace vcrm
