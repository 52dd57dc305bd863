#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>

namespace support {

// Lets the event loop run until `done` holds, up to `limit`: a success as
// soon as it does, else a failure that says how long it waited. Meant for
// ASSERT_TRUE or EXPECT_TRUE, so that a condition never met fails the test
// (QtTest's QTRY_ macros report to QtTest, which a GoogleTest body never
// hears from).
template <typename Condition>
testing::AssertionResult eventually(Condition done, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return testing::AssertionFailure() << "still not so after " << limit.count() << " ms";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return testing::AssertionSuccess();
}

} // namespace support
