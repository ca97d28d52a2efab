#pragma once
// Helpers shared by the tests: a private program folder and configuration folder per test.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class QGraphicsScene;

namespace bd::test {

// Points BRINTOVA_HOME and BRINTOVA_CONFIG at fresh folders for one scope; the program folder gets a
// copy of the built resources when withResources is true. Restores the old values afterwards.
class TempHome {
public:
    explicit TempHome(bool withResources = true);
    ~TempHome();
    QString home() const { return home_.path(); }
    QString config() const { return config_.path(); }
    QString path(const QString& rel) const { return home_.path() + '/' + rel; }

private:
    QTemporaryDir home_, config_;
    QByteArray oldHome_, oldConfig_, oldData_;
};

QString sharedDir();   // ../shared of the checkout
QString sourceDir();   // the checkout
QString fixturesDir(); // tests/fixtures
bool writeFile(const QString& path, const QByteArray& data);
// Every text a scene shows (a drawn chart's labels, titles, legend and notes), as a reader sees it:
// zero-width marks removed.
QStringList sceneTexts(const QGraphicsScene* scene);
QByteArray readFile(const QString& path);

// True under BD_TEST_REQUIRE_ALL=1 (CI): a test whose resource is missing fails instead of skipping.
bool requireAll();
::testing::TestPartResult::Type missingResourceResult();

} // namespace bd::test

// Skips a test whose resource is missing (a test server, ../shared's fixtures, an outside program
// or reader the machine should have); under BD_TEST_REQUIRE_ALL=1 the test fails instead, so CI
// cannot pass without them. Streams a reason like GTEST_SKIP(). A skip by design (a sanitizer build,
// a feature this machine lacks on purpose) stays GTEST_SKIP().
#define BD_SKIP_MISSING()                                                                                    \
    return ::testing::internal::AssertHelper(::bd::test::missingResourceResult(), __FILE__, __LINE__,        \
                                             "Required resource missing") = ::testing::Message()
