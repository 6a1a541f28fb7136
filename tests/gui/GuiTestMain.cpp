// A QApplication on the offscreen platform for every test, and a settings folder of its own;
// for the scaled suite, on a screen scaled by QUILLBOX_TEST_SCALE.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QSettings fixes its folders on first use: point them here before anything opens one.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

#ifdef QUILLBOX_TEST_SCALE
    // The suite that draws on a scaled screen; Qt reads the factor once, when it starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(QUILLBOX_TEST_SCALE));
#endif
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
