#include <QApplication>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

// Every test program gets a QApplication, so widget tests and the canvas
// (which needs a screen for its twips per pixel) work on the offscreen platform.
// Listing the tests (CTest's discovery) needs no display, so none is opened then.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
