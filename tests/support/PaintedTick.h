#pragma once

#include <QCheckBox>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <optional>

namespace vcrm::test {

// What a tick was last painted as: once the click's work is through, the
// tick paints the state it holds (a button whose click let an exception out
// holds its refreshes back and goes on showing the state before).
class PaintedTick : public QObject
{
public:
    explicit PaintedTick(QCheckBox* tick)
        : m_tick(tick)
    {
        tick->installEventFilter(this);
    }
    ~PaintedTick() override
    {
        if (m_tick)
            m_tick->removeEventFilter(this);
    }

    // Whether the tick comes to be painted as it is checked now.
    bool showsItsState() const
    {
        return QTest::qWaitFor([this] { return m_tick && m_painted == std::optional(m_tick->isChecked()); }, 5000);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_tick)
            m_painted = m_tick->isChecked();
        return false;
    }

private:
    QPointer<QCheckBox> m_tick;
    std::optional<bool> m_painted;
};

} // namespace vcrm::test
