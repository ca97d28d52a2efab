// The mail relay and the upload command against local servers inside the test, with real curl.
#include "general/GeneralWeb.h"
#include "common/LocalHttpServer.h"
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "general/General.h"
#include "platform/os/AppPath.h"
#include "platform/os/Process.h"
#include "platform/os/Settings.h"
#include "platform/osui/Prompter.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace bd;
using test::FakeRelay;
using test::HttpRequest;
using test::HttpResponse;
using test::LocalHttpServer;

// Success is a 2xx answer whose text holds "OK" anywhere, also inside a word, but not in a tag.
TEST(MailRelay, SuccessIsA2xxAnswerWhoseTextHoldsOK) {
    test::TempHome home(false);
    FakeRelay relay;
    struct Case {
        int status;
        const char* text;
        bool sent;
    };
    const Case cases[] = {{200, "OK", true},
                          {201, "<html><body><p>BOOKED for delivery</p></body></html>", true},
                          {200, "<html><body>Mail queued</body></html>", false},
                          {200, "<html><head><title>OK</title></head><body>Refused</body></html>", false},
                          {500, "OK", false},
                          {404, "", false}};
    for (const Case& c : cases) {
        relay.answer = [&](const QHash<QString, QString>&) {
            return HttpResponse{c.status, "text/html", c.text, false};
        };
        QString error;
        EXPECT_EQ(General::EnviarMailWeb("a", "b", "c", "d", "", ".", &error), c.sent)
            << c.status << " " << c.text;
        EXPECT_EQ(error.isEmpty(), c.sent) << error.toStdString();
    }
    relay.answer = nullptr;
    os::SaveSetting("OE", "Web", "MailRelay", "http://127.0.0.1:1");
    QString error;
    EXPECT_FALSE(General::EnviarMailWeb("a", "b", "c", "d", "", ".", &error));
    EXPECT_TRUE(error.startsWith("The mail relay failed: ")) << error.toStdString();
}

TEST(WebSettings, DefaultsAndOverrides) {
    test::TempHome home(false);
    EXPECT_EQ(General::MailRelayPage(), "https://relay.brintova-deridoro.example/desktop/Send.html");
    EXPECT_EQ(General::MailSender(), "alerts@brintova-deridoro.example");
    EXPECT_EQ(General::HomePage(), "https://www.brintova-deridoro.example/");
    EXPECT_EQ(General::ViewsBase(), "https://views.brintova-deridoro.example/");
    os::SaveSetting("OE", "Web", "MailRelay", "http://relay.test:8080/");
    os::SaveSetting("OE", "Web", "ViewsBase", "http://views.test/v");
    os::SaveSetting("OE", "Web", "MailSender", "me@test");
    EXPECT_EQ(General::MailRelayPage(), "http://relay.test:8080/desktop/Send.html");
    EXPECT_EQ(General::ViewsBase(), "http://views.test/v/");
    EXPECT_EQ(General::MailSender(), "me@test");
}

TEST(Upload, AddressValuesArePercentEncodedAndTheCommandLineReads) {
    test::TempHome home(false);
    os::SaveSetting("OE", "Web", "ViewsBase", "http://views.test/");
    EXPECT_EQ(General::UploadAddress("1000_2026115_3", 123456789, "Sales & Co=1 --config ñ"),
              "http://views.test/post_dump.php?vIdexportCube=1000_2026115_3&hd=123456789"
              "&cube=Sales%20%26%20Co%3D1%20--config%20%C3%B1");
    EXPECT_EQ(General::UploadCommandLine("http://views.test/post_dump.php?x=1", "/tmp/w/my file.html"),
              "curl \"http://views.test/post_dump.php?x=1\" -F myfile=@\"/tmp/w/my file.html\"");
}

// curl's arguments one by one: the address after --url and the file as a quoted -F word, so no text
// of a cube or a file name can become an option or a form parameter. An upload is bounded by its
// connection and by nothing moving, not by its total time.
TEST(Upload, CurlGetsItsArgumentsOneByOneAndItsLimits) {
    bd::test::RecordingProcessRunner rec;
    bd::test::Scoped<bd::test::ProcessRunnerSeam> runnerSeam(&rec);
    EXPECT_TRUE(General::SubirArchivo("-K/etc/passwd", "/w/a \"b\";type=x\\.html"));
    rec.handler = [](const os::ProcessRequest&) {
        os::ProcessResult r;
        r.started = r.finished = true;
        r.exitCode = 28;
        r.standardError = "curl: (28) Operation too slow. Less than 1 bytes/sec transferred the last 60 "
                          "seconds\n";
        return r;
    };
    QString error;
    EXPECT_FALSE(General::SubirArchivo("http://x/", "/w/f.html", &error));
    runnerSeam.restore();
    ASSERT_EQ(rec.requests.size(), 2);
    EXPECT_TRUE(rec.requests[0].program.endsWith("/curl"));
    EXPECT_EQ(rec.requests[0].arguments,
              QStringList({"-q", "--silent", "--show-error", "--fail", "--connect-timeout", "30",
                           "--speed-limit", "1", "--speed-time", "60", "--url", "-K/etc/passwd", "-F",
                           "myfile=@\"/w/a \\\"b\\\";type=x\\\\.html\""}));
    EXPECT_EQ(rec.requests[0].timeoutMs, 0);
    EXPECT_EQ(error, "The upload failed: curl: (28) Operation too slow. Less than 1 bytes/sec transferred "
                     "the last 60 seconds (curl \"http://x/\" -F myfile=@\"/w/f.html\")");
}

TEST(Upload, RealCurlPostsTheFileAsMyfileAndFailsOnAnErrorAnswer) {
    test::TempHome home(false);
    const QByteArray content("first line\r\nsecond \0 line\n", 26);
    const QString name = "my report; final.html";
    ASSERT_TRUE(test::writeFile(home.path(name), content));
    LocalHttpServer server;
    int status = 200;
    server.handler = [&](const HttpRequest&) { return HttpResponse{status, "text/plain", "stored", false}; };
    os::SaveSetting("OE", "Web", "ViewsBase", server.base() + "/views/");
    const QString address = General::UploadAddress("1000_1_2", 42, "Sales & Co");
    QString error;
    ASSERT_TRUE(General::SubirArchivo(address, home.path(name), &error)) << error.toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    const HttpRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path(), "/views/post_dump.php");
    EXPECT_EQ(LocalHttpServer::urlFields(r.query()),
              (QVector<QPair<QString, QString>>{
                  {"vIdexportCube", "1000_1_2"}, {"hd", "42"}, {"cube", "Sales & Co"}}));
    const auto parts = LocalHttpServer::multipartParts(r);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "myfile");
    EXPECT_EQ(parts[0].filename, name);
    EXPECT_EQ(parts[0].data, content);

    status = 500;
    EXPECT_FALSE(General::SubirArchivo(address, home.path(name), &error));
    EXPECT_TRUE(error.startsWith("The upload failed: curl: (22) The requested URL returned error: 500"))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(General::UploadCommandLine(address, home.path(name)) + ")"));
    EXPECT_FALSE(General::SubirArchivo(address, home.path("missing.html"), &error));
}

TEST(WaitForProgram, EndsAProgramPastItsLimit) {
    QElapsedTimer t;
    t.start();
    os::ProcessResult r;
    EXPECT_FALSE(General::EjecutarYEsperar("/bin/sleep", {"20"}, 1, &r));
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(General::EjecutarYEsperar("/bin/true", {}, 0, &r));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(General::EjecutarYEsperar("/no/such/program", {}, 0, &r));
}

TEST(Failures, OneSummaryBoxWithAPersonOneLineEachWithout) {
    bd::test::ScopedPrompter prompts;
    General::ReportFailures("Email Alerts", {}, false);
    EXPECT_TRUE(prompts->prompts.isEmpty());
    General::ReportFailures("Email Alerts", {"first failed.", "second failed."}, false);
    ASSERT_EQ(prompts->prompts.size(), 1);
    EXPECT_EQ(prompts->prompts[0].text, "first failed.\nsecond failed.");
    EXPECT_EQ(prompts->prompts[0].title, "Email Alerts");
    testing::internal::CaptureStderr();
    General::ReportFailures("Email Alerts", {"first\nfailed.", "second failed."}, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Email Alerts: first failed.\nEmail Alerts: second failed.\n");
    EXPECT_EQ(prompts->prompts.size(), 1);
}
