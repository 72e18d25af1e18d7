#pragma once

#include <QTreeWidget>

namespace vcrm {

class DataSet;
class IAddInfoFrame;
class ScriptEngine;

// The script editor's object browser: what a script can use, as a tree the
// user drags names from. Five roots: "Classes" (with their properties and
// methods), "Const", "Procedures and functions" and "Variables" come from
// the scripter's registries and are filled the first time they are expanded;
// "Record properties" lists the fields of the edited dataset as
// "f" + name + " (" + label + ")" and the additional fields by their script
// names, and is filled at once.
class TScriptObjectBrowser : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TScriptObjectBrowser(QWidget* parent = nullptr);

    // Rebuilds the tree for a scripter (not owned, may be null), the dataset
    // whose fields the script sees (may be null) and the caller's
    // additional-information frame (may be null).
    void Fill(ScriptEngine* Scripter, const DataSet* Data, const IAddInfoFrame* TypeFrame);

    QTreeWidgetItem* rootClasses() const { return m_classes; }
    QTreeWidgetItem* rootConst() const { return m_const; }
    QTreeWidgetItem* rootRoutines() const { return m_routines; }
    QTreeWidgetItem* rootVariables() const { return m_variables; }
    QTreeWidgetItem* rootRecord() const { return m_record; }
    // A direct child of Root with this text, or nullptr.
    static QTreeWidgetItem* findChild(const QTreeWidgetItem* Root, const QString& Text);

    // What a drop of the selected node inserts: its text up to its first
    // "(", without surrounding blanks; empty when no node is selected.
    QString DragText() const;

private:
    QTreeWidgetItem* addRoot(const QString& caption, bool lazy);
    void expanding(QTreeWidgetItem* item);
    void fillClasses();
    void fillNames(QTreeWidgetItem* root, const QStringList& names, const QIcon& icon);

    ScriptEngine* m_scripter = nullptr; // not owned
    QTreeWidgetItem* m_classes = nullptr;   // owned by the tree
    QTreeWidgetItem* m_const = nullptr;     // owned by the tree
    QTreeWidgetItem* m_routines = nullptr;  // owned by the tree
    QTreeWidgetItem* m_variables = nullptr; // owned by the tree
    QTreeWidgetItem* m_record = nullptr;    // owned by the tree
};

} // namespace vcrm
