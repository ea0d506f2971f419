#pragma once
// Widget tests: one QApplication for the whole test program (offscreen under ctest).

#include <QApplication>
#include <gtest/gtest.h>

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "quillo-test";
            static char *argv[] = {name, nullptr};
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
    }
};

inline ::testing::Environment *const g_qtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The child of a window by object name and type; fails the test when missing.
template <typename T>
T *Child(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << "no control " << name;
    return c;
}
