// A note's window keeps in the notes list where the user put it and how
// large he made it (moved or sized with the window system, as a drag of its
// title or frame does), not where the program or the window system's first
// placing put it.
#include "notes/program/NotesProgram.h"

#include "support/TempDir.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

class NoteWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = std::make_unique<TNotesStore>(m_dir.filePath(QStringLiteral("Notes.nlist")));
        m_store->Load();
        m_id = m_store->Create(QStringLiteral("Call the bank"));
        m_window = std::make_unique<TNoteWindow>(*m_store, m_id);
        m_window->Present();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->repaint();
    }

    QRect stored() const
    {
        return QRect(m_store->Value(m_id, "Left").toInt(), m_store->Value(m_id, "Top").toInt(),
                     m_store->Value(m_id, "Width").toInt(), m_store->Value(m_id, "Height").toInt());
    }

    TempAppDir m_dir;
    std::unique_ptr<TNotesStore> m_store;
    int m_id = 0;
    std::unique_ptr<TNoteWindow> m_window;
};

TEST_F(NoteWindowTest, APlaceTheProgramGaveIsNotStoredNorAtTheClose)
{
    const QRect before = stored();
    m_window->move(m_window->pos() + QPoint(30, 20));
    m_window->resize(m_window->size() + QSize(10, 10));
    m_window->close();
    m_window.reset();
    EXPECT_EQ(stored(), before);
}

TEST_F(NoteWindowTest, WhereTheUserDraggedItIsStoredOnceItStandsStill)
{
    const QRect before = stored();
    QWindow* handle = m_window->windowHandle();
    // a drag: the window system moves it step by step
    QPoint at = handle->position();
    for (int step = 0; step < 5; ++step) {
        at += QPoint(9, 4);
        handle->setPosition(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->geometry().topLeft() == at; }));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().topLeft() == at; }));
    EXPECT_EQ(stored().size(), before.size());

    handle->resize(handle->size() + QSize(40, 30));
    const QSize sized = before.size() + QSize(40, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->size() == sized; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().size() == sized; }));
    EXPECT_EQ(stored().topLeft(), at);
}

TEST_F(NoteWindowTest, ANoteClosedRightAfterItsDragKeepsWhereItWasPut)
{
    QWindow* handle = m_window->windowHandle();
    const QPoint to = handle->position() + QPoint(50, 35);
    handle->setPosition(to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->geometry().topLeft() == to; }));
    m_window->close();
    EXPECT_EQ(stored().topLeft(), to);
    EXPECT_FALSE(m_store->Value(m_id, "visible").toBool());
}

} // namespace
} // namespace vcrm::test
