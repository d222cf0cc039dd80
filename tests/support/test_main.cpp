#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

// Every test program gets a QApplication, so widget tests and the canvas
// (which needs a screen for its twips per pixel) work on the offscreen platform.
// Listing the tests (CTest's discovery) needs no display, so none is opened then.
// The platform and its 96 dpi are set here rather than by CTest, so a test
// program started by hand sees the same screen; a value already in the
// environment is kept (QT_QPA_PLATFORM=xcb to watch a widget test).
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_FONT_DPI", "96", 0);
    ::setenv("QT_SCALE_FACTOR", "1", 0);

    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
