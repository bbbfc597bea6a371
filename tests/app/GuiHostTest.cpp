// Message boxes asked for by the analysis code: shown on the GUI thread whichever thread asks,
// and the asking thread waits for the answer.
#include <QEventLoop>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AppTestSupport.h"
#include "app/GuiHost.h"

using qm::apptest::BoxWatcher;

TEST(GuiUserHost, ErrorsFromAnyThreadAreShownOnTheGuiThreadWhileTheCallerWaits) {
  qm::apptest::App();
  qm::app::ScopedGuiUserHost installed;
  BoxWatcher boxes;
  qm::UserHost().ShowError(u"from the GUI thread");
  ASSERT_EQ(boxes.seen().size(), 1u);

  std::atomic<bool> returned{false};
  std::atomic<size_t> seenWhenReturned{0};
  std::thread job([&] {
    qm::UserHost().ShowError(u"from the job thread: 页面");
    seenWhenReturned = boxes.seen().size();
    returned = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (returned) loop.quit();
  });
  poll.start(10);
  loop.exec();
  job.join();
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(seenWhenReturned.load(), 2u);  // the call returned only once the box had been answered
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("from the job thread: 页面"));
  EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical);
}
