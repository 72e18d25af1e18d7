/*
 * Checks that PostFree puts off freeing an object until posted events are delivered, for a widget
 * freed inside its own signal handler and for a plain struct. Each test posts, checks that the
 * object is still there, then calls deliverPosted and checks that it is gone.
 */
#include "core/TDestroyer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vcrm {
namespace {

void deliverPosted()
{
    // Deferred deletes are sent explicitly because processEvents alone leaves them waiting when no
    // event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(PostFree, FrameFreedFromItsOwnHandlerStaysUsableUntilTheHandlerReturns)
{
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    auto* close = new QPushButton(QStringLiteral("Close"), frame);
    layout->addWidget(close);
    QPointer<QWidget> watch(frame);
    bool usableAfterPost = false;
    QObject::connect(close, &QPushButton::clicked, frame, [&] {
        PostFree(frame);
        frame->setWindowTitle(QStringLiteral("still here")); // the handler goes on
        usableAfterPost = !watch.isNull() && frame->windowTitle() == QLatin1String("still here");
    });
    close->click();
    EXPECT_TRUE(usableAfterPost);
    EXPECT_FALSE(watch.isNull());
    deliverPosted();
    EXPECT_TRUE(watch.isNull());
}

struct Tracked
{
    explicit Tracked(int* counter, bool fail = false) : m_counter(counter), m_fail(fail) {}
    // Destructors are noexcept by default, so without noexcept(false) the throw would end the
    // process.
    ~Tracked() noexcept(false)
    {
        ++*m_counter;
        if (m_fail)
            throw std::runtime_error("failed while freeing");
    }
    int* m_counter;
    bool m_fail;
};

TEST(PostFree, PlainObjectsAreFreedByTheDestroyerAndErrorsAreSwallowed)
{
    int freed = 0;
    PostFree(new Tracked(&freed));
    PostFree(new Tracked(&freed, true));
    PostFree(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(freed, 0);
    EXPECT_NO_THROW(deliverPosted());
    // The count rises before the throw, so both objects count and the null pointer adds nothing.
    EXPECT_EQ(freed, 2);
}

} // namespace
} // namespace vcrm
