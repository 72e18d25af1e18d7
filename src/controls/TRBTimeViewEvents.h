/*
 * Gathers the planner view's callbacks as std::function members, so the code that fills the struct
 * decides what happens at each stage of a drag, selection, edit or paint. A member left unset is
 * empty and calling it would throw, so the input code tests a member before it calls it. Calls are
 * synchronous: a handler may delete the item it was given, and the view has to look again before
 * it goes on using that item.
 */
#pragma once

#include "controls/TRBTimeViewTypes.h"

#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace vcrm {

class TRBTimeView;
class TRBTimeViewItem;
class TRBTimeviewDay;

// The view's events: one handler each, called directly, with the view as the
// sender. Parameters passed by reference are answers the handler may change
// (hint texts and widths, permissions, the edited text, the editor's place).
struct TRBTimeViewEvents
{
    using SelectionEvent = std::function<void(TRBTimeView&, double start, double end)>;
    using SelectionHintEvent =
        std::function<void(TRBTimeView&, double start, double end, QString& hint, int& hintWidth)>;
    using ItemDragEvent = std::function<void(TRBTimeView&, TRBTimeViewItem&, TRBTVDragMode)>;
    using ItemHintEvent = std::function<void(TRBTimeView&, TRBTimeViewItem&, double start, double end,
                                             QString& hint, int& hintWidth)>;
    using WorkDragEvent = std::function<void(TRBTimeView&, TRBTimeviewDay&, TRBTVDragMode)>;
    using WorkHintEvent = std::function<void(TRBTimeView&, double startWork, double endWork, TRBTimeviewDay&,
                                             QString& hint, int& hintWidth)>;
    using DayEvent = std::function<void(TRBTimeView&, TRBTimeviewDay&)>;
    using ItemEvent = std::function<void(TRBTimeView&, TRBTimeViewItem&)>;
    using ItemPermitEvent = std::function<void(TRBTimeView&, TRBTimeViewItem&, bool& allowed)>;
    using EditedEvent = std::function<void(TRBTimeView&, TRBTimeViewItem&, QString& newText)>;
    using EditRectEvent = std::function<void(TRBTimeView&, TRBTimeviewDay*, TRBTimeViewItem&, QRect& editRect)>;
    using CreateOnTypeEvent =
        std::function<void(TRBTimeView&, double start, double end, bool allDayItem, bool& allowCreation)>;
    using DrawCaptionEvent = std::function<void(TRBTimeView&, QPainter&, const QRect&, TRBTimeviewDay&)>;
    using DrawItemEvent = std::function<void(TRBTimeView&, QPainter&, TRBTimeViewItem&, const QRect&)>;
    using DrawRulerEvent = std::function<void(TRBTimeView&, QPainter&, const QRect&, int scrollOffset)>;
    using DrawDayEvent =
        std::function<void(TRBTimeView&, QPainter&, TRBTimeviewDay&, const QRect&, int scrollOffset)>;
    using DrawTopSpaceEvent = std::function<void(TRBTimeView&, QPainter&, TRBTimeviewDay&, const QRect&)>;
    using NotifyEvent = std::function<void(TRBTimeView&)>;

    SelectionEvent OnSelectionChanged;
    SelectionEvent OnAllDaySelectionChanged;
    // The handler gets an empty hint and a width of 100 pixels; what it leaves there is what the
    // hint window is asked to show.
    SelectionHintEvent OnSelectionHint;
    SelectionHintEvent OnAllDaySelectionHint;
    // The mode tells the stage: dmBegin at the press, dmMove after each change of the edge, dmEnd
    // at the release.
    ItemDragEvent OnDragItemStart;
    ItemDragEvent OnDragItemEnd;
    // dmBegin already comes with the press on an item's body, so a plain click sends it too,
    // without any movement.
    ItemDragEvent OnDragItem;
    ItemHintEvent OnItemStartDragHint;
    ItemHintEvent OnItemEndDragHint;
    ItemHintEvent OnItemDragHint;
    WorkDragEvent OnDragBeginWork;
    WorkDragEvent OnDragEndWork;
    WorkHintEvent OnBeginWorkDragHint;
    WorkHintEvent OnEndWorkDragHint;
    DayEvent OnChangeBeginWork;
    DayEvent OnChangeEndWork;
    DayEvent OnNewDay;
    // Sent at the release of the button, not at the press.
    ItemEvent OnItemClick;
    ItemEvent OnItemDblClick;
    ItemPermitEvent OnDragItemToAllDay;
    ItemPermitEvent OnDragItemFromAllDay;
    ItemPermitEvent OnEditingItem;
    EditedEvent OnEditedItem;
    EditRectEvent OnGetEditRect;
    // For an all-day item, end is the day after the last selected one.
    CreateOnTypeEvent OnCreateOnType;
    // Runs before the editor opens; if the handler deletes the item, no editor follows.
    ItemEvent OnCreatedOnType;
    ItemEvent OnDeletion;
    DrawCaptionEvent OnDrawCaption;
    DrawItemEvent OnDrawItem;
    DrawRulerEvent OnDrawRuler;
    DrawDayEvent OnDrawDay;
    DrawTopSpaceEvent OnDrawTopSpace;
    NotifyEvent OnTimeScaleChanged;
    NotifyEvent OnDblClick; // a double click away from any item body
};

} // namespace vcrm
