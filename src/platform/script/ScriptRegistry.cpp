/*
 * Keeps the names scripts can use in hashes keyed by the lower-cased name, while each entry keeps
 * the spelling it was registered with for the sorted listings. Functions, variables and objects
 * are handed out as shared pointers, so a holder keeps its entry even after the hash has dropped
 * it. Adding a name raises m_generation, and only setObject on a known name leaves it alone,
 * because it changes the shared entry itself. Classes are kept as meta-object pointers and read
 * through Qt's reflection when their members are listed.
 */
#include "platform/script/ScriptRegistry.h"

#include "platform/script/ScriptDataSet.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <algorithm>

namespace vcrm {

namespace {

// Needs hash values that point to something with a name; m_constants holds pairs instead, so
// constantNames has its own loop.
template <typename Hash>
QStringList sortedNames(const Hash& hash)
{
    QStringList names;
    names.reserve(hash.size());
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        names.append(it.value()->name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// An unknown name gives a default-constructed value, which for these hashes is a null shared_ptr.
template <typename Hash>
auto find(const Hash& hash, const QString& name)
{
    return hash.value(name.toLower());
}

} // namespace

ScriptRegistry& ScriptRegistry::global()
{
    // The lambda fills the registry before the static counts as initialised, so no caller sees it
    // without the ScriptDataSet classes.
    static ScriptRegistry registry = [] {
        ScriptRegistry r;
        ScriptDataSet::registerClasses(r); // dsBrowse, loCaseInsensitive, ...
        return r;
    }();
    return registry;
}

void ScriptRegistry::addFunction(const QString& name, int minArgs, int maxArgs, ScriptFunction call)
{
    // A second registration under "FOO" replaces "Foo", since both have the key "foo". Whoever
    // holds the old shared_ptr goes on using the old routine.
    m_functions.insert(name.toLower(),
                       std::make_shared<Function>(Function{name, minArgs, maxArgs, std::move(call)}));
    ++m_generation;
}

void ScriptRegistry::addVariable(const QString& name, ScriptGetter get, ScriptSetter set)
{
    m_variables.insert(name.toLower(), std::make_shared<Variable>(Variable{name, std::move(get), std::move(set)}));
    ++m_generation;
}

void ScriptRegistry::addConstant(const QString& name, const QVariant& value)
{
    m_constants.insert(name.toLower(), {name, value});
    ++m_generation;
}

void ScriptRegistry::setObject(const QString& name, QObject* object)
{
    object = ScriptDataSet::forScript(object); // a dataset is seen through its wrapper
    const QString key = name.toLower();
    auto it = m_objects.find(key);
    if (it != m_objects.end()) {
        // compiled scripts hold this entry: update it in place
        it.value()->object = object;
        return;
    }
    m_objects.insert(key, std::make_shared<Object>(Object{name, object}));
    ++m_generation;
}

void ScriptRegistry::addClass(const QMetaObject& meta)
{
    // Only the address is stored and compared, so the meta-object must outlive the registry.
    // Adding a class twice lists it once but inserts its constants again.
    if (std::find(m_classes.begin(), m_classes.end(), &meta) == m_classes.end())
        m_classes.push_back(&meta);
    // Starting at enumeratorOffset takes the enums the class declares itself and skips the
    // inherited ones.
    for (int e = meta.enumeratorOffset(); e < meta.enumeratorCount(); ++e) {
        const QMetaEnum en = meta.enumerator(e);
        for (int k = 0; k < en.keyCount(); ++k)
            addConstant(QString::fromLatin1(en.key(k)), en.value(k));
    }
    // Needed for a class without enums; with enums, addConstant has already raised the count once
    // per key.
    ++m_generation;
}

QStringList ScriptRegistry::functionNames() const
{
    return sortedNames(m_functions);
}

QStringList ScriptRegistry::variableNames() const
{
    return sortedNames(m_variables);
}

QStringList ScriptRegistry::objectNames() const
{
    return sortedNames(m_objects);
}

QStringList ScriptRegistry::constantNames() const
{
    QStringList names;
    for (const auto& entry : m_constants)
        names.append(entry.first);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList ScriptRegistry::classNames() const
{
    QStringList names;
    for (const QMetaObject* meta : m_classes)
        names.append(QString::fromLatin1(meta->className()).section(QLatin1String("::"), -1));
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList ScriptRegistry::classMembers(const QString& className) const
{
    // Properties come first, and a method with the same name as a property is not listed again.
    QStringList members = classProperties(className);
    for (const QString& method : classMethods(className))
        if (!members.contains(method))
            members.append(method);
    return members;
}

QStringList ScriptRegistry::classProperties(const QString& className) const
{
    QStringList properties;
    for (const QMetaObject* meta : m_classes) {
        if (QString::fromLatin1(meta->className()).section(QLatin1String("::"), -1)
                .compare(className, Qt::CaseInsensitive) != 0)
            continue;
        // Skips what QObject itself declares, but properties inherited from classes between
        // QObject and this one are included.
        for (int p = QObject::staticMetaObject.propertyCount(); p < meta->propertyCount(); ++p)
            properties.append(QString::fromLatin1(meta->property(p).name()));
    }
    return properties;
}

QStringList ScriptRegistry::classMethods(const QString& className) const
{
    QStringList methods;
    for (const QMetaObject* meta : m_classes) {
        if (QString::fromLatin1(meta->className()).section(QLatin1String("::"), -1)
                .compare(className, Qt::CaseInsensitive) != 0)
            continue;
        for (int m = QObject::staticMetaObject.methodCount(); m < meta->methodCount(); ++m) {
            const QMetaMethod method = meta->method(m);
            // Signals and non-public methods are left out, and overloads appear once because only
            // the name is compared.
            if (method.access() == QMetaMethod::Public && method.methodType() != QMetaMethod::Signal
                && !methods.contains(QString::fromLatin1(method.name())))
                methods.append(QString::fromLatin1(method.name()));
        }
    }
    return methods;
}

std::shared_ptr<const ScriptRegistry::Function> ScriptRegistry::function(const QString& name) const
{
    return find(m_functions, name);
}

std::shared_ptr<const ScriptRegistry::Variable> ScriptRegistry::variable(const QString& name) const
{
    return find(m_variables, name);
}

std::shared_ptr<const ScriptRegistry::Object> ScriptRegistry::object(const QString& name) const
{
    return find(m_objects, name);
}

const QVariant* ScriptRegistry::constant(const QString& name) const
{
    // The pointer leads into the hash, so it must not be kept across a later addConstant or
    // addClass.
    auto it = m_constants.constFind(name.toLower());
    return it == m_constants.cend() ? nullptr : &it.value().second;
}

} // namespace vcrm
