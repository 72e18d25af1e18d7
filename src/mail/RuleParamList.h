#pragma once

#include <QMap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace vcrm {

// The item lists of the rules editor: each item is a text followed by a
// clickable parameter value ("(...)" while not set), optionally with a check
// box in front. Clicking a value asks the owner to choose it (paramClicked);
// the owner sets what was chosen with setValue.
class RuleParamList : public QWidget
{
    Q_OBJECT
public:
    // `linkClass`: the class the value links carry ("CUSTOM" for conditions).
    explicit RuleParamList(const QString& linkClass, QWidget* parent = nullptr);

    void addItem(int code, const QString& text, bool checkable);
    QString value(int code) const;
    // The item's own words ("Move message into group").
    QString text(int code) const { return m_items.value(code).text; }
    void setValue(int code, const QString& value);
    bool isChecked(int code) const;
    void setChecked(int code, bool checked);
    QList<int> codes() const { return m_items.keys(); }

    // What a click on an item's value does.
    void clickParam(int code);
    // The widgets of an item, for the window's look and the tests.
    QLabel* label(int code) const;
    QCheckBox* checkBox(int code) const;

Q_SIGNALS:
    void paramClicked(int code);
    // The user ticked or cleared an item's check box.
    void itemToggled(int code, bool checked);

private:
    struct Item
    {
        QString text;
        QString value;
        QLabel* label = nullptr;       // child
        QCheckBox* check = nullptr;    // child, or none
    };
    void showItem(const Item& item, int code) const;

    QString m_linkClass;
    QMap<int, Item> m_items;
    QVBoxLayout* m_layout; // owned by this widget
};

} // namespace vcrm
