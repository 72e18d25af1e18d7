#pragma once

#include "reports/TCustomFilterPage.h"

#include <QDate>

class QLabel;
class QListWidget;

namespace vcrm {

class TNullableDateEdit;

// The period presets of a date page, in list order.
inline constexpr int kDatePresetCount = 16;
// The From and To of preset `index` on the day `today` (an invalid date is an
// empty edit). Weeks run Monday to Sunday; quarters start in January, April,
// July and October.
void DatePresetRange(int index, const QDate& today, QDate& from, QDate& to);

// A page that limits a date column (FieldSQLName) to a day range: From, To
// or both, typed, picked or set by a preset. Whole days count: the range is
// From 00:00 up to, not including, the day after To.
class TDateFilterPage : public TCustomFilterPage
{
    Q_OBJECT
public:
    explicit TDateFilterPage(QWidget* owner = nullptr);

    TNullableDateEdit* edtFrom() const { return m_from; }
    TNullableDateEdit* edtTo() const { return m_to; }
    QListWidget* lbPresets() const { return m_presets; }

    // Sets the edits from preset `index` and marks the page in use.
    void ApplyPreset(int index, const QDate& today = QDate::currentDate());
    // An edit holds text that is no date: such a page is not set, and the
    // dialog asks for a date instead of running.
    bool HasUnreadableDate() const;
    // The first edit (From, then To) holding text that is no date, or null.
    TNullableDateEdit* UnreadableDateEdit() const;

    bool IsSet() const override;
    void GetSQL(QString& Text, TFilterValues& values) const override;
    void GetText(QString& Text) const override;
    void Init() override;

private:
    void edited();

    TNullableDateEdit* m_from;
    TNullableDateEdit* m_to;
    QLabel* m_hint;
    QListWidget* m_presets;
};

} // namespace vcrm
