#pragma once

#include "controls/WebPanelStateStore.h"
#include "platform/store/StoredValues.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vcrm {

class Registry;
class TWebPageControl;
class TWebPanel;

// The per-user store of interface state (window places, panel sizes and open
// states, active pages, a few per-section values) under a root key of the
// registry. One section key, Root + name, is open at a time; the typed reads
// and writes act on it. Without an open section reads give their defaults
// and writes throw Error.
//
// The load and save operations of forms, controls, panels and page controls
// open their own section and afterwards reopen the section that was open
// before (or close theirs when none was), also when they fail.
//
// A web panel that keeps its own state under its registry path (its
// StoreToRegistry) reads and writes it here too, so the value names of panel
// states live in one place.
class TStorage
{
public:
    // \Software\Vantorell\Q&R: the root of the program's per-user settings.
    static QString defaultRoot();

    // The root gets a trailing backslash when it has none.
    explicit TStorage(const QString& root);
    virtual ~TStorage(); // closes the open section
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    const QString& root() const { return m_root; }
    const QString& section() const { return m_section; } // empty when none is open
    Registry& registry() { return *m_registry; }

    // Closes the open section, then opens Root + name, creating it when missing.
    virtual void openSection(const QString& name);
    virtual void closeSection();

    // Runs body with sectionName open, then reopens the section open before
    // (or closes it when none was), also when body or the write fails. The
    // values body writes reach the file as the section closes: a failed or
    // refused write throws, and the values are written again by the next
    // save, as they were never stored.
    void inSection(const QString& sectionName, const std::function<void()>& body);

    // A missing value gives the default; a value of another type throws Error.
    // A write of a value as it was last read (or defaulted) or written here,
    // while the store holds one, writes nothing (see m_stored).
    virtual int readInteger(const QString& name, int defaultValue) const;
    virtual void writeInteger(const QString& name, int value);
    virtual double readFloat(const QString& name, double defaultValue) const;
    virtual void writeFloat(const QString& name, double value);
    virtual QString readString(const QString& name, const QString& defaultValue) const;
    virtual void writeString(const QString& name, const QString& value);
    virtual bool readBool(const QString& name, bool defaultValue) const;
    virtual void writeBool(const QString& name, bool value);
    virtual QDateTime readDateTime(const QString& name, const QDateTime& defaultValue) const;
    virtual void writeDateTime(const QString& name, const QDateTime& value);

    // A window's state ("WindowState": 0 normal, 1 minimized, 2 maximized)
    // and, only for a normal window, its place and size. A window restored
    // by loadForm is saved with only what its user changed of it since (see
    // platform/widgets/WindowPlace.h): its state, its place, its size, the
    // place and size it had last shown normal.
    virtual void loadForm(const QString& sectionName, QWidget& form);
    virtual void saveForm(const QString& sectionName, const QWidget& form);
    // "Height" unless the control is aligned left, right or client, "Width"
    // unless aligned top, bottom or client. The alignment is the control's
    // published Align property (none when it has none). A save writes the
    // size only once the user sized the control (see SizedByUser): the one
    // the layout alone gave it stays as stored.
    virtual void loadControl(const QString& sectionName, QWidget& control);
    virtual void saveControl(const QString& sectionName, const QWidget& control);
    // A web panel's open height and width by the rule of loadControl, then "Opened".
    virtual void loadWebPanel(const QString& sectionName, TWebPanel& panel);
    // Writes "Opened", and once the user sized the panel "Height" (the open
    // height, not the current one) and "Width".
    virtual void saveWebPanel(const QString& sectionName, const TWebPanel& panel);
    // The page layout of Root + sectionName + "\Pages", then the active page
    // from "PageIndex".
    virtual void loadPageControl(const QString& sectionName, TWebPageControl& pageControl);
    virtual void savePageControl(const QString& sectionName, const TWebPageControl& pageControl);

    // The state a web panel keeps under its own registry path (a full key
    // such as \Software\Vantorell\Q&R\Contacts\Filters): "Opened" and
    // "OpenHeight", each absent when never stored. A value of another type
    // counts as absent: the panel keeps the state it was built with rather
    // than failing its whole form.
    using WebPanelState = IWebPanelStateStore::State;
    // A value written as it was last read or written, while the store holds
    // one, is left as stored (another instance may have stored its own).
    static WebPanelState readWebPanelState(const QString& registryPath);
    static void writeWebPanelState(const QString& registryPath, std::optional<bool> opened, std::optional<int> openHeight);
    // Makes the web panels keep their state through the two functions above.
    static void installWebPanelStateStore();

private:
    bool hasValue(const QString& name) const; // in the open section
    void restoreSection(const QString& previous);

    QString m_root;
    std::unique_ptr<Registry> m_registry;
    // The values as last read or written here: writing one the program left
    // as it was, while the store holds one, writes nothing, so that what
    // another instance of the program stored meanwhile stays.
    mutable StoredValues m_stored;
    QString m_section;
};

// The store of the logged-in user, created by the main window after login.
extern TStorage* Storage;

} // namespace vcrm
