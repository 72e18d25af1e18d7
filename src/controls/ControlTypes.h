#pragma once

#include "platform/util/Colors.h"

#include <QFont>
#include <QMetaType>
#include <QObject>

namespace vcrm {

// Enumerations the own controls publish under the names the forms store, so a
// form or a script can set them by name ("tlCenter", "taLeftJustify"...).
namespace ControlTypes {
Q_NAMESPACE

enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

// Which parts of a control's ActiveFont take effect while the mouse is over it.
enum TActiveStyleFlag { asFontColor = 1, asFontSize = 2, asFontName = 4, asFontStyle = 8 };
Q_ENUM_NS(TActiveStyleFlag)

} // namespace ControlTypes

using ControlTypes::TAlign;
using ControlTypes::TAlignment;
using ControlTypes::TTextLayout;
using TActiveStyle = int; // a set of TActiveStyleFlag bits

// The modal results a button hands to its dialog; the message box returns them.
namespace ModalResult {
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;
} // namespace ModalResult

// A font together with its colour, as the forms store fonts (Qt keeps the
// colour in the palette instead).
struct WebFont
{
    QFont font;
    WinColor color = WinColors::WindowText;

    bool operator==(const WebFont& other) const = default;
};

// The font shown while the mouse is over a control: the normal font with the
// members of `style` taken from `active`.
WebFont applyActiveStyle(const WebFont& normal, const WebFont& active, TActiveStyle style);

} // namespace vcrm

Q_DECLARE_METATYPE(vcrm::WebFont)
