#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace vcrm {

class DataSource;
class Field;

// Binds one editor to one field of a data source's current record: the editor
// shows the field, and a change by the user puts the dataset into edit state
// and writes the field at once ("update record now"). Owned by the editor.
// The editor also gets the property "dataField" with the field's name.
// Errors while writing go to the data error handler (Abort stays silent) and
// the editor shows the field's value again; nothing is thrown into Qt.
// While the user types into the editor, what else writes the field meanwhile
// (a form script's OnDataChange, a recalculation) is not shown into it: the
// text under the cursor stays the user's, and every keystroke writes it
// whole. The editor shows the field again when the user leaves it.
class FieldBinding : public QObject
{
    Q_OBJECT
public:
    FieldBinding(QWidget* editor, DataSource* source, const QString& fieldName);
    ~FieldBinding() override;

    DataSource* dataSource() const;
    const QString& fieldName() const { return m_fieldName; }
    QWidget* editor() const { return m_editor; }
    // The bound field while the source is linked and has it, else nullptr.
    Field* field() const;
    // Shows the field's current value (empty while not linked).
    void refresh();

    // The binding of an editor, or nullptr.
    static FieldBinding* of(const QWidget* editor);

Q_SIGNALS:
    // The user's change was written into the field.
    void valueWritten();

protected:
    // Shows `field`'s value; nullptr means show nothing.
    virtual void showValue(const Field* field) = 0;
    // For subclasses, from the editor's change signal.
    void writeValue(const QVariant& value);
    bool isShowing() const { return m_showing; }
    // For subclasses: the user's keystroke, about to be written; the editor
    // is being typed into until it loses the focus or typingEnded().
    void typingStarted();
    void typingEnded();
    bool isTyping() const { return m_typing; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFieldChanged(int field);
    void onDataSetChanged();

    QWidget* m_editor;              // not owned: the parent
    QPointer<DataSource> m_source;  // not owned
    QString m_fieldName;
    bool m_showing = false;
    bool m_writing = false;
    bool m_typing = false;
};

} // namespace vcrm
