#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

namespace vcrm {

class DataSource;
class Field;
class TypingWatch;

// Binds one editor to one field of a data source's current record: the editor
// shows the field, and a change by the user puts the dataset into edit state
// and writes the field at once ("update record now"). Owned by the editor.
// The editor also gets the property "dataField" with the field's name.
// Errors while writing go to the data error handler (Abort stays silent) and
// the editor shows the field's value again; nothing is thrown into Qt.
// While the user types into the editor (TypingWatch), what else writes the
// field meanwhile (a form script's OnDataChange, a recalculation) is not
// shown into it: the text under the cursor stays the user's, and every
// keystroke writes it whole. When the user leaves it, the field holds what
// he typed last, not what was written over it unseen, and the editor shows
// the field again.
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
    // For subclasses: the user's change (a keystroke, a choice, a tick),
    // about to be written; the editor is being typed into until it loses the
    // focus or typingEnded().
    void typingStarted();
    void typingEnded();
    bool isTyping() const;

private:
    void onFieldChanged(int field);
    void onDataSetChanged();
    void onTypingEnded();
    // Puts the user's value back into the field written over meanwhile.
    void keepTyped(const QVariant& typed);
    // What the editor shows, in its own terms (its user property).
    QVariant shown() const;

    QWidget* m_editor;              // not owned: the parent
    QPointer<DataSource> m_source;  // not owned
    QString m_fieldName;
    TypingWatch* m_typing;          // child of the editor
    std::optional<QVariant> m_typed; // what the user's last change wrote, while typing
    bool m_showing = false;
    bool m_writing = false;
    bool m_userChange = false; // typingStarted() for the value being written
};

} // namespace vcrm
