#pragma once

#include <QString>

#include <functional>

class QMainWindow;

namespace vcrm {

class StoredValues;

// The bar layout of a window (which bars show, where and in which order),
// kept as one binary value, "State", under a registry key of the user's
// settings. The layout is one arrangement: the bars a user drags or hides
// move the others along, so it is stored whole. It is stored only when the
// user changed it in this window since it was restored (or the store holds
// none): a window left as it was restored keeps the layout another instance
// of the program stored meanwhile; a window whose bars the user arranged
// stores his arrangement, over the other one.
//
// `stored` remembers the layout as restored or saved; it lives as long as
// the window. A missing or damaged value leaves the bars as built.
void RestoreBarLayout(QMainWindow& window, const QString& key, StoredValues& stored);
void SaveBarLayout(const QMainWindow& window, const QString& key, StoredValues& stored);
// Runs a change the program makes to the bars (one it shows or hides by
// itself): a layout the user left as restored stays so, the change not being his.
void ChangeBarsUntouched(QMainWindow& window, const QString& key, StoredValues& stored,
                         const std::function<void()>& change);

} // namespace vcrm
