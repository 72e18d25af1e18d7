/*
 * Shows the names a script can use as a tree built in two stages. Fill creates five roots and
 * lists the record's fields at once, while the other four roots get only a blank child. Opening
 * such a root runs expanding, which swaps the blank for names merged from the engine's own and
 * shared registries. Roots are told apart by the pointers Fill stores, since their captions are
 * translated and the tree is sorted. The engine passed to Fill is read again at each first
 * expansion, so it must outlive the tree's use or be replaced by another Fill.
 */
#include "forms/TScriptObjectBrowser.h"

#include "forms/IAddInfoFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStyle>

namespace vcrm {

namespace {

// Set on a lazy root once its placeholder was replaced by the registry's names.
constexpr int kFilledRole = Qt::UserRole + 1;

// Selects the letter and colour of a node's icon; it is not stored on the node.
enum class NodeKind { Class, Constant, Routine, Variable, Field, AddInfoValue, AddInfoCaption };

// Draws the icon at run time: a white bold letter on a rounded coloured square, 16 pixels wide
// with a 1 pixel transparent margin. Every call paints a new pixmap, so callers make one icon and
// share it among the nodes of a kind.
QIcon nodeIcon(NodeKind kind)
{
    struct Look
    {
        QChar letter;
        QColor colour;
    };
    static const auto look = [](NodeKind k) -> Look {
        switch (k) {
        case NodeKind::Class: return {u'C', QColor(0x8B, 0x45, 0x13)};
        case NodeKind::Constant: return {u'K', QColor(0x2E, 0x7D, 0x32)};
        case NodeKind::Routine: return {u'P', QColor(0x6A, 0x1B, 0x9A)};
        case NodeKind::Variable: return {u'V', QColor(0x15, 0x65, 0xC0)};
        case NodeKind::Field: return {u'F', QColor(0x00, 0x83, 0x8F)};
        case NodeKind::AddInfoValue: return {u'A', QColor(0xC6, 0x28, 0x28)};
        case NodeKind::AddInfoCaption: return {u'T', QColor(0xEF, 0x6C, 0x00)};
        }
        return {u'?', Qt::gray};
    };
    const Look l = look(kind);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.colour);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(l.letter));
    return QIcon(pixmap);
}

// Creates a node the user can select and drag but not edit. The parent item owns it, so it goes
// with the next clear or when its parent is deleted.
QTreeWidgetItem* makeNode(QTreeWidgetItem* parent, const QString& text, const QIcon& icon)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{text});
    item->setIcon(0, icon);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

// Names of both registries an engine sees, each once (its own first).
QStringList mergedNames(const QStringList& own, const QStringList& shared)
{
    // Names are compared without case but kept in their first spelling: own {"Alpha"} and shared
    // {"ALPHA", "Beta"} give {"Alpha", "Beta"}.
    QStringList names;
    QSet<QString> seen;
    for (const QStringList* list : {&own, &shared})
        for (const QString& name : *list)
            if (!seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                names.append(name);
            }
    return names;
}

} // namespace

TScriptObjectBrowser::TScriptObjectBrowser(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvObj"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Nodes are sorted by text wherever they are inserted, so the order in which names are added
    // does not show.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // The roots depend on this connection for their contents; without it they would keep their
    // blank child.
    connect(this, &QTreeWidget::itemExpanded, this, &TScriptObjectBrowser::expanding);
}

// Adds a top-level node with a translated caption. A root has no drag flag, so only the names
// below it can be dragged.
QTreeWidgetItem* TScriptObjectBrowser::addRoot(const QString& caption, bool lazy)
{
    auto* root = new QTreeWidgetItem(this, QStringList{TranslateText(caption)});
    root->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (lazy) {
        // a blank child makes the root expandable before its names are read
        auto* placeholder = new QTreeWidgetItem(root, QStringList{QString()});
        // Enabled only: the blank can be neither selected nor dragged.
        placeholder->setFlags(Qt::ItemIsEnabled);
    }
    return root;
}

void TScriptObjectBrowser::Fill(ScriptEngine* Scripter, const DataSet* Data, const IAddInfoFrame* TypeFrame)
{
    setUpdatesEnabled(false);
    // Deletes the items the five root pointers refer to; each pointer is set again below before
    // anything reads it.
    clear();
    m_scripter = Scripter;
    m_classes = addRoot(QStringLiteral("Classes"), true);
    m_const = addRoot(QStringLiteral("Const"), true);
    m_routines = addRoot(QStringLiteral("Procedures and functions"), true);
    m_variables = addRoot(QStringLiteral("Variables"), true);
    m_record = addRoot(QStringLiteral("Record properties"), false);
    // Without a dataset or a type frame the record root stays in the tree and simply lacks those
    // nodes.
    if (Data) {
        const QIcon icon = nodeIcon(NodeKind::Field);
        for (int i = 0; i < Data->fieldCount(); ++i) {
            const Field& field = Data->field(i);
            // A field Name labelled Title is listed as "fName (Title)", and DragText cuts it back
            // to "fName".
            makeNode(m_record, QStringLiteral("f") + field.fieldName() + QStringLiteral(" (") + field.displayLabel()
                                   + QStringLiteral(")"),
                     icon);
        }
    }
    if (TypeFrame) {
        const QIcon value = nodeIcon(NodeKind::AddInfoValue);
        const QIcon caption = nodeIcon(NodeKind::AddInfoCaption);
        for (const TAddInfoScriptField& field : TypeFrame->ScriptFields())
            makeNode(m_record, field.Code + QStringLiteral(" (") + field.Caption + QStringLiteral(")"),
                     field.IsCaption ? caption : value);
    }
    // This also reaches expanding, which leaves the record root alone.
    m_record->setExpanded(true);
    setUpdatesEnabled(true);
}

void TScriptObjectBrowser::expanding(QTreeWidgetItem* item)
{
    // Class nodes have a parent and are already complete. The record root is excluded because the
    // code below would delete its nodes. A root filled before keeps its names when it is closed
    // and opened again.
    if (item->parent() || item == m_record || item->data(0, kFilledRole).toBool())
        return;
    // Marked before the names are read, so a root is filled once per Fill, even when there is no
    // scripter and it ends up empty.
    item->setData(0, kFilledRole, true);
    // takeChildren hands the removed items over to the caller, who has to delete them.
    qDeleteAll(item->takeChildren());
    if (!m_scripter)
        return;
    ScriptRegistry& own = m_scripter->registry();
    const ScriptRegistry& shared = m_scripter->sharedRegistry();
    if (item == m_classes) {
        fillClasses();
    } else if (item == m_const) {
        fillNames(item, mergedNames(own.constantNames(), shared.constantNames()), nodeIcon(NodeKind::Constant));
    } else if (item == m_routines) {
        // the host's routines and the language's own (IntToStr, Format, ...)
        fillNames(item,
                  mergedNames(mergedNames(own.functionNames(), shared.functionNames()),
                              ScriptEngine::libraryRoutines()),
                  nodeIcon(NodeKind::Routine));
    } else if (item == m_variables) {
        // named objects are global variables of the script as well
        fillNames(item,
                  mergedNames(mergedNames(own.variableNames(), shared.variableNames()),
                              mergedNames(own.objectNames(), shared.objectNames())),
                  nodeIcon(NodeKind::Variable));
    }
}

// Runs only from expanding, after its check that there is a scripter. A class known to both
// registries gets one node with the members of both, each member name once whatever its case.
void TScriptObjectBrowser::fillClasses()
{
    ScriptRegistry& own = m_scripter->registry();
    const ScriptRegistry& shared = m_scripter->sharedRegistry();
    const QIcon classIcon = nodeIcon(NodeKind::Class);
    // Properties share the icon of constants, and methods that of routines.
    const QIcon propertyIcon = nodeIcon(NodeKind::Constant);
    const QIcon methodIcon = nodeIcon(NodeKind::Routine);
    for (const QString& name : mergedNames(own.classNames(), shared.classNames())) {
        QTreeWidgetItem* node = makeNode(m_classes, name, classIcon);
        for (const QString& property : mergedNames(own.classProperties(name), shared.classProperties(name)))
            makeNode(node, property, propertyIcon);
        for (const QString& method : mergedNames(own.classMethods(name), shared.classMethods(name)))
            makeNode(node, method, methodIcon);
    }
}

// The icon is made once by the caller and shared by all the names of the root.
void TScriptObjectBrowser::fillNames(QTreeWidgetItem* root, const QStringList& names, const QIcon& icon)
{
    for (const QString& name : names)
        makeNode(root, name, icon);
}

// Compares the whole text with case, so a record field is found only with its label: "fName
// (Title)", not "fName". Names below a lazy root are found only after it was expanded.
QTreeWidgetItem* TScriptObjectBrowser::findChild(const QTreeWidgetItem* Root, const QString& Text)
{
    if (!Root)
        return nullptr;
    for (int i = 0; i < Root->childCount(); ++i)
        if (Root->child(i)->text(0) == Text)
            return Root->child(i);
    return nullptr;
}

QString TScriptObjectBrowser::DragText() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.first();
    if (!node)
        return QString();
    const QString text = node->text(0);
    // Names without a bracket, such as classes and routines, are returned whole. For "fName
    // (Title)" the cut at the bracket leaves a trailing blank, which trimmed removes.
    const qsizetype paren = text.indexOf(u'(');
    return (paren < 0 ? text : text.left(paren)).trimmed();
}

} // namespace vcrm

#include "moc_TScriptObjectBrowser.cpp"
