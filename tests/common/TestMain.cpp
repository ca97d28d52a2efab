// One main for every test executable: a QApplication on the offscreen platform, settings and registry
// kept in a throw-away folder so no test touches the user's own, and a check that fails a test which
// leaves a seam, a General global or the program's environment changed.
#include "common/StateWatch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LeakCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        checks_.clear();
        for (const auto& w : bd::test::watches())
            checks_.emplace_back(w.name, w.begin());
    }
    // Runs before the result printer's (end events go in reverse order), so the test shows as failed.
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const auto& [name, changed] : checks_)
            if (changed())
                ADD_FAILURE() << "The test left " << name
                              << " changed (put back now); install through bd::test::Scoped or a guard.";
        checks_.clear();
    }
    std::vector<std::pair<const char*, bd::test::StateCheck>> checks_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir config;
    qputenv("BRINTOVA_CONFIG", config.path().toLocal8Bit());
    qputenv("BRINTOVA_DATA", (config.path() + "/data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("BRINTOVA_HOME")) qputenv("BRINTOVA_HOME", BD_APP_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    bd::test::watchSeams();
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return RUN_ALL_TESTS();
}
