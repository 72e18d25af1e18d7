#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

namespace vcrm {

class TWebPageControl;

// Per-user page layouts of web page controls: the order and tab visibility of
// the pages, kept under a registry key ending in "\Pages" as one string value
// per page in page order. The value's name is the letter of the page's
// position (A, B, C...) followed by "-Unvisible" for a hidden tab; its data
// is the page's caption.

// The value name of the page at `position`.
QString pageLayoutValueName(int position, bool tabVisible);

// Applies the layout stored under registryKey: each stored caption's page
// moves to the position of its value (sorted by name) and gets its tab
// visibility. A missing key leaves the order alone; captions that match no
// page are skipped. With the general option "ForceOpenAdditionalInfo" the
// profile page then moves to the front and is activated.
void LoadPageControlLayout(TWebPageControl& pageControl, const QString& registryKey);
// A page's place in a layout: its caption, and whether its tab shows.
struct PageLayoutPlace
{
    QString caption;
    bool visible = true;
};
using PageLayout = QList<PageLayoutPlace>;

// The control's pages in order.
PageLayout PageControlLayoutOf(const TWebPageControl& pageControl);
// Stores what the user changed on the control, which had the layout
// `before`, into the layout stored now, and shows the result on the control.
// The order of the pages is one arrangement: when he changed it, his order
// is stored whole; otherwise the stored order stays (pages it lacks go
// after it). A tab's visibility is his where he switched it, otherwise as
// stored. So a layout another instance of the program stored meanwhile
// keeps all the user did not change here. Without `before` the control's
// layout is stored whole.
void SavePageControlLayout(TWebPageControl& pageControl, const PageLayout& before, const QString& registryKey);
void SavePageControlLayout(TWebPageControl& pageControl, const QString& registryKey);

// The right-click menu of a page control's tab strip: one item per page with
// a showing tab, and "Customize".
void ShowPageControlMenu(const QPoint& globalPos, TWebPageControl& pageControl, const QString& registryKey);
// The customize dialog: on OK the new order and visibility are applied and stored.
void CustomizePageControl(TWebPageControl& pageControl, const QString& registryKey);

// Where the layouts read the settings of other parts of the program: the
// general option "ForceOpenAdditionalInfo" and whether the user may
// customize tabs (system setting UserCanCustomizeTabsInHistory or the
// administrator flag). Both answer false until the program sets them.
void setPageLayoutSettingSources(std::function<bool()> forceOpenAdditionalInfo,
                                 std::function<bool()> userCanCustomizeTabs);
bool pageLayoutForceOpenAdditionalInfo();
bool pageLayoutUserCanCustomizeTabs();

} // namespace vcrm
