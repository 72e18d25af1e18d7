// The published settings of the day planner: each lays out again, rescales
// or only repaints, as its effect needs.
#include "controls/TRBTimeView.h"

#include "controls/TImageList.h"

#include <algorithm>

namespace vcrm {

// Writes straight into the field passed by reference, so that field must be one the painter reads;
// an equal value costs no repaint.
void TRBTimeView::setLook(WinColor& member, WinColor value)
{
    if (member == value)
        return;
    member = value;
    viewport()->update();
}

// The caption height moves the top of the time area, so a repaint alone would not do.
void TRBTimeView::setCaptionHeight(int height)
{
    if (height == m_geometry.captionHeight())
        return;
    m_geometry.setCaptionHeight(height);
    relayout();
}

void TRBTimeView::setRulerMarkHeight(int height)
{
    // Clamped before the comparison, so that 0 counts as no change when the height is already 1.
    height = std::max(1, height);
    if (height == m_geometry.rulerMarkHeight())
        return;
    m_geometry.setRulerMarkHeight(height);
    updateScrollBar();
}

void TRBTimeView::setRulerMarkMinutes(TRBTVRulerMarkMinutes marks)
{
    if (marks == m_rulerMarkMinutes)
        return;
    m_rulerMarkMinutes = marks;
    const int minutes = rulerMarkMinutesValue(marks);
    m_geometry.setMarkMinutes(minutes);
    // With this option the four limits follow the ruler, replacing values set earlier. They go
    // through their setters, whose bounds let any step from 5 to 60 minutes pass unchanged.
    if (m_options.testFlag(tvoAutoTimeScaleAdjust)) {
        setSelectResolution(minutes);
        setItemDragResolution(minutes);
        setMinItemLength(minutes);
        setMinWorkingHours(minutes);
    }
    updateScrollBar();
    // Reported last, so the handler finds the new scale and limits in place.
    if (m_events.OnTimeScaleChanged)
        m_events.OnTimeScaleChanged(*this);
}

void TRBTimeView::setShowRuler(bool show)
{
    if (show == m_geometry.showRuler())
        return;
    m_geometry.setShowRuler(show);
    relayout();
}

// The ruler's width decides where the day columns begin, so they are laid out again.
void TRBTimeView::setRulerWidth(int width)
{
    if (width == m_geometry.rulerWidth())
        return;
    m_geometry.setRulerWidth(width);
    relayout();
}

// The font does not alter the ruler's width, which is set separately, so repainting is enough.
void TRBTimeView::setRulerFont(const QFont& font)
{
    m_rulerFont = font;
    viewport()->update();
}

void TRBTimeView::setRulerTimeFormat(TRBTVTimeFormat format)
{
    m_rulerTimeFormat = format;
    viewport()->update();
}

void TRBTimeView::setShowTopSpace(bool show)
{
    if (show == m_geometry.showTopSpace())
        return;
    m_geometry.setShowTopSpace(show);
    relayout();
}

void TRBTimeView::setDaysGapWidth(int width)
{
    if (width == m_geometry.daysGapWidth())
        return;
    m_geometry.setDaysGapWidth(width);
    relayout();
}

void TRBTimeView::setShowTimeLines(bool show)
{
    m_showTimeLines = show;
    viewport()->update();
}

// The painter chooses among the three formats by column width each time it draws, so nothing is
// measured here.
void TRBTimeView::setLongCaptionFormat(const QString& format)
{
    m_longCaptionFormat = format;
    viewport()->update();
}

void TRBTimeView::setMediumCaptionFormat(const QString& format)
{
    m_mediumCaptionFormat = format;
    viewport()->update();
}

void TRBTimeView::setShortCaptionFormat(const QString& format)
{
    m_shortCaptionFormat = format;
    viewport()->update();
}

void TRBTimeView::setOptions(TRBTVOptions options)
{
    // Setting tvoAutoTimeScaleAdjust does not touch the limits at once; they follow at the next
    // change of the ruler's minutes.
    m_options = options;
    // the gap cover moves the items' left edges
    m_geometry.setDaysGapCover(options.testFlag(tvoShowDaysGapCover));
    viewport()->update();
}

void TRBTimeView::setCustomDrawOptions(TRBTVCustomDrawOptions options)
{
    m_customDrawOptions = options;
    viewport()->update();
}

// Held at 1 minute or more, so 0 becomes 1.
void TRBTimeView::setSelectResolution(int minutes)
{
    m_selectResolution = std::max(1, minutes);
}

void TRBTimeView::setItemDragResolution(int minutes)
{
    // Kept from 1 minute to an hour: 0 becomes 1 and 90 becomes 60.
    m_itemDragResolution = std::clamp(minutes, 1, 60);
}

void TRBTimeView::setMinItemLength(int minutes)
{
    // Anything under 5 minutes is raised to 5.
    m_minItemLength = std::max(5, minutes);
}

void TRBTimeView::setMinWorkingHours(int minutes)
{
    m_minWorkingHours = std::max(5, minutes);
}

void TRBTimeView::setItemsSnap(int minutes)
{
    m_itemsSnap = std::max(1, minutes);
}

TImageList* TRBTimeView::images() const
{
    return m_images;
}

void TRBTimeView::setImages(TImageList* images)
{
    if (images == m_images)
        return;
    // The old list must be disconnected first, or its changes would go on repainting this view.
    // Null is allowed: no new connection is made and the painter then draws no item images.
    disconnect(m_imagesChanged);
    m_images = images;
    if (images)
        m_imagesChanged = connect(images, &TImageList::changed, viewport(), qOverload<>(&QWidget::update));
    viewport()->update();
}

// The index is not checked here, as the list may change later; the painter tests it at each
// drawing.
void TRBTimeView::setReminderImageIndex(int index)
{
    m_reminderImageIndex = index;
    viewport()->update();
}

void TRBTimeView::setPrivateImageIndex(int index)
{
    m_privateImageIndex = index;
    viewport()->update();
}

// A null pixmap hides this mark even while its option is set.
void TRBTimeView::setItemsAboveMark(const QPixmap& mark)
{
    m_itemsAboveMark = mark;
    viewport()->update();
}

void TRBTimeView::setItemsBelowMark(const QPixmap& mark)
{
    m_itemsBelowMark = mark;
    viewport()->update();
}

void TRBTimeView::setBorderStyle(TRBTVBorderStyle style)
{
    // The style is applied through the frame of the base class, so the painter draws no border.
    m_borderStyle = style;
    if (style == TRBTVBorderStyle::bsSingle)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::NoFrame);
}

} // namespace vcrm
