#pragma once

#include <QAbstractButton>
#include <QSignalBlocker>

namespace vcrm {

// A choice the user's click stores at once (a tick beside a list, a scale
// picked from a box): `store` writes it. Should the write fail or be refused
// (the settings file held by another program and the wait cancelled), the
// control shows the stored value again through `showStored`, with its
// signals held so that nothing acts on the choice a second time, and the
// failure goes on to be told where it is caught: in the control's handler
// (runCommand), as an exception let out of a button's or a box's own code
// leaves the control half updated, no longer painting its state.
template <class Control, class Store, class ShowStored>
void StoreShownChoice(Control* control, Store&& store, ShowStored&& showStored)
{
    try {
        store();
    } catch (...) {
        const QSignalBlocker quiet(control);
        showStored();
        throw;
    }
}

// A tick clicked to `on`: what it stored before is the other state. The
// button refreshes itself only once its click is through, after the box
// telling the refusal is closed: it is painted at once.
template <class Store>
void StoreTick(QAbstractButton* tick, bool on, Store&& store)
{
    StoreShownChoice(tick, std::forward<Store>(store), [tick, on] {
        tick->setChecked(!on);
        tick->update();
    });
}

} // namespace vcrm
