#pragma once

#include <QObject>

namespace vcrm {

// Enumerations of the web page control, published under the names the forms
// store ("dxtsFlat", "dxtpTop").
namespace WebTab {
Q_NAMESPACE

enum TWebTabStyle { dxtsTabs, dxtsButtons, dxtsFlatButtons, dxtsFlat };
Q_ENUM_NS(TWebTabStyle)

enum TWebTabPosition { dxtpTop, dxtpBottom, dxtpLeft, dxtpRight };
Q_ENUM_NS(TWebTabPosition)

} // namespace WebTab

using WebTab::TWebTabPosition;
using WebTab::TWebTabStyle;

} // namespace vcrm
